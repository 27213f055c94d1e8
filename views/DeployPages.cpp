#include "views/DeployPages.h"

#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "ftpengine/FTPDestination.h"
#include "ftpengine/TaskResult.h"
#include "platform/ErrorNumbers.h"
#include "views/DeployStrings.h"
#include "views/FTPTaskResultText.h"
#include "views/MissingContentNotice.h"
#include "views/WizardPageIds.h"

namespace {

CString PagesText(int done, int total)
{
    return CFormattedString(LoadStringText(IDS_DEPLOYED_PAGES), done, total);
}

// The progress of a generation that has begun but has not yet reported how
// many pages it makes: it reports 0 of them as soon as it has counted them.
CDeployProgress FirstPagesProgress()
{
    return CDeployProgress{LoadStringText(IDS_MAKING_FIRST_PAGES), 0, 0, true};
}

// What the error page says of the folder after a deployment that stopped:
// as it was, or, when it was made for the deployment, what went again.
CString FolderLeft(const CString& folder, const CMadeFoldersRemoval& removal)
{
    if (!removal.made) return CFormattedString(IDS_FOLDER_UNCHANGED, folder.GetString());
    if (removal.outermost.IsEmpty()) return CFormattedString(IDS_MADE_FOLDER_KEPT, folder.GetString());
    CString destination = folder;
    if (destination.GetLength() > 1) destination.TrimRight(L'/');
    if (removal.outermost == destination) return CFormattedString(IDS_MADE_FOLDER_REMOVED, folder.GetString());
    return CFormattedString(IDS_MADE_FOLDERS_REMOVED, folder.GetString(), removal.outermost.GetString());
}

// A failure to start the run, with its texts for the error page.
std::unique_ptr<CGenericException> StartFailure(const CExceptionBase& e)
{
    return std::make_unique<CGenericException>(e);
}

} // namespace

CPropPageDeployToFolder::CPropPageDeployToFolder(CDeployRun& run, CWizardDialogs& dialogs,
                                                 std::shared_ptr<CUiThreadPoster> poster,
                                                 CPropPageDeployError& errorPage)
    : CWizardPage(IDD_DEPLOY_TO_FOLDER), m_run(run), m_dialogs(dialogs), m_errorPage(errorPage),
      m_reports(std::make_shared<CGenerationReportForwarder>(std::move(poster), static_cast<CGenerationReportHandler&>(*this)))
{
}

CPropPageDeployToFolder::~CPropPageDeployToFolder()
{
    m_reports->Detach();
}

bool CPropPageDeployToFolder::OnSetActive()
{
    if (!m_initialised)
    {
        m_initialised = true;
        m_openBrowser = m_run.GetSettings().GetOpenBrowserAfterDeploy();
    }
    // The folder may have changed since the last visit.
    m_folder = m_run.GetSettings().GetFolder();
    m_progress = CDeployProgress();
    m_folderTidyNote.Empty();
    m_started = false;
    m_cancelled = false;
    Sheet().SetWizardButtons(kWizardBack | kWizardNext);
    m_run.CommitSettings();
    Changed();
    return true;
}

int CPropPageDeployToFolder::OnWizardNext()
{
    if (m_running) return kWizardStay;
    // Stopped here, the page stays as it was: Back, Next and Cancel.
    if (!CMissingContentNotice::ConfirmDeploy(m_run, m_dialogs, CMissingContentNotice::EDestination::Folder))
        return kWizardStay;
    Sheet().SetWizardButtons(kWizardDisabledFinish);
    m_folderMade = m_run.HasMadeFolders();
    try
    {
        m_run.Start(m_reports);
    }
    catch (const CExceptionBase& e)
    {
        m_run.RemoveMadeFolders();
        m_run.SetError(StartFailure(e));
        m_errorPage.SetNote(FolderLeft(m_folder, m_run.GetMadeFoldersRemoval()));
        return IDD_DEPLOY_ERROR;
    }
    m_running = true;
    m_started = true;
    m_folderTidyNote.Empty();
    m_progress = FirstPagesProgress();
    Changed();
    return kWizardStay;
}

CString CPropPageDeployToFolder::GetInstruction() const
{
    return m_started ? CString() : LoadStringText(IDS_DEPLOY_FOLDER_INSTRUCTION);
}

void CPropPageDeployToFolder::SetOpenBrowser(bool checked)
{
    m_openBrowser = checked;
    m_run.GetSettings().SetOpenBrowserAfterDeploy(checked);
    // While a run goes, the settings reach the project when it ends.
    if (!m_running) m_run.CommitSettings();
}

void CPropPageDeployToFolder::OnGenerationProgress(int done, int total)
{
    if (!m_running) return;
    m_progress = CDeployProgress{PagesText(done, total), done, total, false};
    Changed();
}

void CPropPageDeployToFolder::OnGenerationDone(bool aborted)
{
    if (!m_running) return;
    m_running = false;
    // A cancel that came too late to stop the run ends on the page of the
    // site it wrote: the user must learn that the folder has it.
    if (m_cancelled && (aborted || m_run.GetError()))
    {
        Sheet().EndWizard(false);
        return;
    }
    if (m_cancelled) Sheet().CancelOvertaken();
    m_folderTidyNote = m_run.GetFolderTidyNote();
    if (m_run.GetError())
    {
        // The folder as it was is the folder as it was put in order.
        const CString left = FolderLeft(m_folder, m_run.GetMadeFoldersRemoval());
        m_errorPage.SetNote(m_folderTidyNote.IsEmpty() ? left : left + L" " + m_folderTidyNote);
        Sheet().ShowPage(IDD_DEPLOY_ERROR);
        return;
    }
    CDeploySettings& settings = m_run.GetSettings();
    settings.SetOpenBrowserAfterDeploy(m_openBrowser);
    // The wizard may now be closed instead of finished.
    m_run.CommitSettings();
    if (!aborted)
        m_progress.text = LoadStringText(IDS_DEPLOY_SUCCEEDED);
    else if (m_run.GetMadeFoldersRemoval().made)
        m_progress.text = LoadStringText(IDS_DEPLOYMENT_CANCELLED) + L" " +
                          FolderLeft(m_folder, m_run.GetMadeFoldersRemoval());
    else
        m_progress.text = CFormattedString(IDS_CANCELLED_FOLDER_UNCHANGED, m_folder.GetString());
    m_progress.pulsing = false;
    Sheet().SetWizardButtons(kWizardFinish);
    Changed();
    if (m_openBrowser && !aborted && !m_cancelled)
    {
        const CString start = m_run.GetStartPageFile();
        // The run is over either way; the user learns why no browser came.
        if (!start.IsEmpty() && !m_dialogs.OpenInBrowser(start, settings.GetFolder()))
        {
            CString page = settings.GetFolder();
            AddTrailingBackslash(page);
            m_dialogs.ShowWarning(CFormattedString(IDS_NO_BROWSER, (page + start).GetString()),
                                  LoadStringText(IDS_WIZARD_CAPTION));
        }
    }
}

bool CPropPageDeployToFolder::OnWizardFinish()
{
    m_run.GetSettings().SetOpenBrowserAfterDeploy(m_openBrowser);
    m_run.CommitSettings();
    return true;
}

int CPropPageDeployToFolder::OnWizardBack()
{
    // Another folder may be chosen now: the one made for this deployment
    // goes (and is asked for again when it is chosen again).
    m_run.RemoveMadeFolders();
    return kWizardNeighbour;
}

CWizardPage::ECancel CPropPageDeployToFolder::OnQueryCancel()
{
    m_cancelled = true;
    if (!m_running)
    {
        // After a deployment that finished there is none to take away.
        m_run.RemoveMadeFolders();
        return ECancel::Close;
    }
    m_run.RequestCancel();
    m_progress.text =
        LoadStringText(m_folderMade ? IDS_CANCELLING_MADE_FOLDER_REMOVED : IDS_CANCELLING_FOLDER_UNCHANGED);
    Changed();
    return ECancel::Later;
}

CPropPageDeployToFTP::CPropPageDeployToFTP(CDeployRun& run, CWizardDialogs& dialogs,
                                           std::shared_ptr<CUiThreadPoster> poster,
                                           const CFTPEngineFactory& engineFactory, CPropPageDeployError& errorPage)
    : CWizardPage(IDD_DEPLOY_TO_FTP), m_run(run), m_dialogs(dialogs), m_errorPage(errorPage),
      m_engine(engineFactory()),
      m_generationReports(std::make_shared<CGenerationReportForwarder>(poster, static_cast<CGenerationReportHandler&>(*this))),
      m_ftpReports(std::make_shared<CFTPReportForwarder>(std::move(poster), static_cast<CFTPReportHandler&>(*this)))
{
}

CPropPageDeployToFTP::~CPropPageDeployToFTP()
{
    m_generationReports->Detach();
    m_ftpReports->Detach();
    // The engine goes next (its destructor ends a running upload); the
    // staging folder after it, when nothing reads it any more.
    m_engine.reset();
}

bool CPropPageDeployToFTP::OnSetActive()
{
    // Filled on every visit: after Back the user may have chosen another
    // connection or folder, and this page confirms what will be deployed.
    const CDeploySettings& settings = m_run.GetSettings();
    m_server = CFTPDestinationStore().Load(settings.GetFtpDestination()).GetServer();
    m_subfolder = settings.GetFtpDirectory();
    m_step.Empty();
    m_progress = CDeployProgress();
    m_phase = EPhase::Idle;
    Sheet().SetWizardButtons(kWizardBack | kWizardNext);
    m_run.CommitSettings();
    Changed();
    return true;
}

int CPropPageDeployToFTP::OnWizardNext()
{
    if (m_phase != EPhase::Idle) return kWizardStay;
    // Asked before the staging folder is made: a stop leaves nothing behind.
    if (!CMissingContentNotice::ConfirmDeploy(m_run, m_dialogs, CMissingContentNotice::EDestination::Ftp))
        return kWizardStay;
    Sheet().SetWizardButtons(kWizardDisabledFinish);
    try
    {
        m_staging = std::make_unique<CTempFolder>();
        m_run.SetWorkFolder(m_staging->GetPath());
        m_run.Start(m_generationReports);
    }
    catch (const CExceptionBase& e)
    {
        RemoveStaging();
        m_run.SetError(StartFailure(e));
        m_errorPage.SetNote(LoadStringText(IDS_NOTHING_UPLOADED));
        return IDD_DEPLOY_ERROR;
    }
    m_step = LoadStringText(IDS_STEP_GENERATING);
    m_progress = FirstPagesProgress();
    m_phase = EPhase::Generating;
    Changed();
    return kWizardStay;
}

CString CPropPageDeployToFTP::GetInstruction() const
{
    return m_phase == EPhase::Idle ? LoadStringText(IDS_DEPLOY_FTP_INSTRUCTION) : CString();
}

void CPropPageDeployToFTP::OnGenerationProgress(int done, int total)
{
    if (m_phase != EPhase::Generating || m_cancelling) return;
    m_progress = CDeployProgress{PagesText(done, total), done, total, false};
    Changed();
}

void CPropPageDeployToFTP::OnGenerationPreparingUpload()
{
    if (m_phase != EPhase::Generating || m_cancelling) return;
    m_step = LoadStringText(IDS_STEP_PREPARING);
    Changed();
}

void CPropPageDeployToFTP::OnGenerationDone(bool aborted)
{
    if (m_phase != EPhase::Generating) return;
    // A cancelled or failed run may have left a partial site: it is never
    // published.
    if (m_cancelling || aborted)
    {
        EndCancelled();
        return;
    }
    if (m_run.GetError())
    {
        RemoveStaging();
        m_phase = EPhase::Idle;
        ShowError(true);
        return;
    }
    const CFTPDestination entry = CFTPDestinationStore().Load(m_run.GetSettings().GetFtpDestination());
    if (entry.GetServer().IsEmpty())
    {
        Fail(std::make_unique<CGenericException>(LoadStringText(IDS_UPLOAD_FAILED), LoadStringText(IDS_CONNECTION_GONE),
                                                 LoadStringText(IDS_CHECK_FTP_PARAMETERS)),
             true);
        return;
    }
    m_connection = entry;
    const CString folder = m_run.GetSettings().GetFtpDirectory();
    if (folder.IsEmpty())
    {
        StartUpload();
        return;
    }
    // The folder is made from the login folder, where the upload then
    // starts too. Whether it existed already is no matter: a folder that
    // cannot be entered fails the upload with the server's reply.
    CFTPConnectionSettings createSettings = m_connection;
    createSettings.SetDirectory(CString());
    m_phase = EPhase::CreatingFolder;
    m_step = LoadStringText(IDS_STEP_PREPARING);
    Changed();
    m_engine->CreateDirectory(createSettings, folder, m_ftpReports);
}

void CPropPageDeployToFTP::OnCreateDirDone(std::shared_ptr<CTaskResult>)
{
    if (m_phase != EPhase::CreatingFolder) return;
    if (m_cancelling)
    {
        EndCancelled();
        return;
    }
    StartUpload();
}

void CPropPageDeployToFTP::StartUpload()
{
    CFTPConnectionSettings uploadSettings = m_connection;
    uploadSettings.SetDirectory(m_run.GetSettings().GetFtpDirectory());
    const CFTPUploadList& items = m_run.GetUploadItems();
    m_phase = EPhase::Uploading;
    m_filesDone = 0;
    m_filesStarted = 0;
    m_step = LoadStringText(IDS_STEP_UPLOADING);
    m_progress = CDeployProgress{CString(), 0, static_cast<int>(items.size()), false};
    Changed();
    m_engine->Upload(uploadSettings, L"1", items, m_ftpReports);
}

void CPropPageDeployToFTP::OnUploadStarted()
{
    if (m_phase != EPhase::Uploading) return;
    m_filesDone = 0;
    m_filesStarted = 0;
}

void CPropPageDeployToFTP::OnFileStarted(const CString& localPath)
{
    if (m_phase != EPhase::Uploading) return;
    ++m_filesStarted;
    if (m_cancelling) return;
    m_progress.text = CFormattedString(LoadStringText(IDS_UPLOADING_FILE), ExtractLastName(localPath));
    Changed();
}

void CPropPageDeployToFTP::OnFileDone(const CString&)
{
    if (m_phase != EPhase::Uploading) return;
    ++m_filesDone;
    m_progress.position = m_filesDone;
    Changed();
}

void CPropPageDeployToFTP::OnUploadDone(std::shared_ptr<CTaskResult> result)
{
    if (m_phase != EPhase::Uploading) return;
    RemoveStaging();
    const CTaskResult outcome = result ? *result : CTaskResult(kErrorAborted);
    m_uploadOutcome = outcome;
    if (m_cancelling)
    {
        // A cancel cannot take back what reached the server: the user has to
        // know that the site there is not whole before the wizard closes.
        if (!outcome.IsSuccess() && m_filesStarted > 0)
            m_dialogs.ShowWarning(CFormattedString(IDS_SITE_INCOMPLETE, m_filesDone,
                                                   static_cast<int>(m_run.GetUploadItems().size())),
                                  LoadStringText(IDS_WIZARD_CAPTION));
        EndCancelled();
        return;
    }
    switch (outcome.GetStatus())
    {
    case 0:
        m_phase = EPhase::Done;
        m_step.Empty();
        m_progress.text = LoadStringText(IDS_UPLOAD_SUCCEEDED);
        Sheet().SetWizardButtons(kWizardFinish);
        Changed();
        return;
    case 1:
        Fail(std::make_unique<CGenericException>(
            LoadStringText(IDS_UPLOAD_FAILED),
            IsServerNotReady(outcome)
                ? CString(CFormattedString(IDS_SERVER_NOT_READY_WHY,
                                           ReplyAsLine(outcome.GetTranscript().back()).GetString()))
            : UploadBegun()
                // In the system's words: a number in hexadecimal told nobody
                // that the server had reset the connection.
                ? CString(CFormattedString(IDS_CONNECTION_LOST, FormatUploadFailureReason(outcome).GetString()))
                : CString(CFormattedString(LoadStringText(IDS_CANNOT_CONNECT),
                                           static_cast<unsigned>(outcome.GetSocketError()))),
            LoadStringText(IDS_UPLOAD_LATER)),
             false);
        return;
    default:
    {
        // The sentence ends with its own full stop, not a second one after
        // the server's.
        CString reply = ReplyForSentence(outcome.GetLastReply());
        reply.TrimRight(L".");
        Fail(std::make_unique<CGenericException>(LoadStringText(IDS_UPLOAD_FAILED),
                                                 CFormattedString(LoadStringText(IDS_SERVER_ERROR), reply),
                                                 LoadStringText(IDS_CHECK_FTP_PARAMETERS)),
             false);
        return;
    }
    }
}

void CPropPageDeployToFTP::Fail(std::unique_ptr<CGenericException> error, bool nothingUploaded)
{
    RemoveStaging();
    m_phase = EPhase::Idle;
    m_run.SetError(std::move(error));
    ShowError(nothingUploaded);
}

void CPropPageDeployToFTP::ShowError(bool nothingUploaded)
{
    // Once files went up, the server holds part of the new site over the
    // old one, and the user must learn how much.
    CString note;
    if (nothingUploaded)
        note = LoadStringText(IDS_NOTHING_UPLOADED);
    else if (UploadBegun())
        note = CFormattedString(IDS_SITE_PART_OLD_PART_NEW, m_filesDone,
                                static_cast<int>(m_run.GetUploadItems().size()));
    m_errorPage.SetNote(note);
    Sheet().ShowPage(IDD_DEPLOY_ERROR);
}

bool CPropPageDeployToFTP::UploadBegun() const
{
    // Both counts start again with every upload.
    return m_filesStarted > 0 || m_filesDone > 0;
}

void CPropPageDeployToFTP::EndCancelled()
{
    RemoveStaging();
    m_phase = EPhase::Idle;
    m_step = LoadStringText(IDS_DEPLOYMENT_CANCELLED);
    Changed();
    Sheet().EndWizard(false);
}

void CPropPageDeployToFTP::RemoveStaging()
{
    m_staging.reset();
    m_run.SetWorkFolder(CString());
}

bool CPropPageDeployToFTP::OnWizardFinish()
{
    m_run.CommitSettings();
    return true;
}

CWizardPage::ECancel CPropPageDeployToFTP::OnQueryCancel()
{
    switch (m_phase)
    {
    case EPhase::Generating:
        m_run.RequestCancel();
        break;
    case EPhase::CreatingFolder:
    case EPhase::Uploading:
        m_engine->Abort();
        break;
    default:
        RemoveStaging();
        return ECancel::Close;
    }
    m_cancelling = true;
    m_step = LoadStringText(IDS_CANCELLING);
    Changed();
    return ECancel::Later;
}

CPropPageDeployError::CPropPageDeployError(CDeployRun& run) : CWizardPage(IDD_DEPLOY_ERROR), m_run(run)
{
}

bool CPropPageDeployError::OnSetActive()
{
    const CExceptionBase* error = m_run.GetError();
    m_what = error ? error->GetWhat() : L"";
    m_why = error ? error->GetWhy() : L"";
    m_todo = error ? error->GetTodo() : L"";
    Sheet().SetWizardButtons(kWizardBack | kWizardFinish);
    Changed();
    return true;
}

int CPropPageDeployError::OnWizardBack()
{
    return IDD_DEPLOY_DESTINATION;
}
