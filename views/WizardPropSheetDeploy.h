#pragma once
// The deployment wizard without its windows: the seven pages in the
// sheet's order and the sheet that moves between them. The desktop
// program's dialog builds one over a deployment session and shows it.

#include <memory>

#include "views/DeployPages.h"
#include "views/FTPConnectionPages.h"
#include "views/WizardDestinationPages.h"
#include "views/WizardPageIds.h"
#include "views/WizardServices.h"
#include "views/WizardSheet.h"

class CWizardPropSheetDeploy
{
public:
    CWizardPropSheetDeploy(CDeployRun& run, CWizardDialogs& dialogs, std::shared_ptr<CUiThreadPoster> poster,
                           const CFTPEngineFactory& engineFactory);

    CWizardSheetLogic& Sheet() { return m_sheet; }
    CPropPageDeployDestination& Destination() { return m_destination; }
    CPropPageDeployToFolder& DeployToFolder() { return m_deployToFolder; }
    CPropPageDeployError& DeployError() { return m_deployError; }
    CPropPageSelectFolder& SelectFolder() { return m_selectFolder; }
    CPropPageEditFTP& EditFTP() { return m_editFTP; }
    CPropPageDeployToFTP& DeployToFTP() { return m_deployToFTP; }
    CPropPageSelectFTPFolder& SelectFTPFolder() { return m_selectFTPFolder; }

private:
    // First: the deploy pages hold it.
    CPropPageDeployError m_deployError;
    CPropPageDeployDestination m_destination;
    CPropPageDeployToFolder m_deployToFolder;
    CPropPageSelectFolder m_selectFolder;
    CPropPageEditFTP m_editFTP;
    CPropPageDeployToFTP m_deployToFTP;
    CPropPageSelectFTPFolder m_selectFTPFolder;
    CWizardSheetLogic m_sheet;
};
