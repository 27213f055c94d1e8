/*
 * Builds the wizard's seven pages and the sheet over them. Members are constructed in declaration
 * order, so the error page exists before the deploy pages take a reference to it, and every page
 * exists before the sheet attaches them.
 */
#include "views/WizardPropSheetDeploy.h"

CWizardPropSheetDeploy::CWizardPropSheetDeploy(CDeployRun& run, CWizardDialogs& dialogs,
                                               std::shared_ptr<CUiThreadPoster> poster,
                                               const CFTPEngineFactory& engineFactory)
    : m_deployError(run), m_destination(run, dialogs), m_deployToFolder(run, dialogs, poster, m_deployError),
      m_selectFolder(run, dialogs), m_editFTP(run, dialogs, poster, engineFactory),
      m_deployToFTP(run, dialogs, poster, engineFactory, m_deployError), m_selectFTPFolder(run, dialogs),
      m_sheet({&m_destination, &m_selectFolder, &m_deployToFolder, &m_editFTP, &m_selectFTPFolder, &m_deployToFTP,
               &m_deployError})
{
}
