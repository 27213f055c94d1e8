#pragma once
// The wizard pages that carry out a deployment and show its outcome.
//
// The folder page generates the site into the chosen folder and may open
// it in the web browser. The FTP page generates the site into a staging
// folder of its own, creates the remote folder, uploads every generated
// file and shows the three steps with progress; the staging folder goes
// after every upload and on Cancel. A generation that failed or was
// cancelled never leads to a connection or an upload.
//
// Both run as steps driven by reports: Next starts the generation, each
// report of the session or the engine takes the next step. Cancel while a
// step runs stops it (the session's or the engine's abort) and ends the
// wizard when the stopped step has reported its end.

#include <memory>
#include <optional>

#include "core/String.h"
#include "core/TempFolder.h"
#include "ftpengine/ConnectionSettings.h"
#include "views/WizardReports.h"
#include "views/WizardServices.h"
#include "views/WizardSheet.h"

// The progress shown by both deploy pages.
struct CDeployProgress
{
    CString text;
    int position = 0;
    int range = 0;
    // Work is under way but nothing can be counted yet: the bar moves
    // without a position.
    bool pulsing = false;
};

class CPropPageDeployError;

// A deployment to a folder that stops, for a failure or a Cancel, leaves
// the folder as it was (the run puts its site in place only when it is
// whole), and the page that tells of it says so. A folder made for the
// deployment goes again, also when the page is left by Back or Cancel
// before the run, and the page says that instead.
class CPropPageDeployToFolder : public CWizardPage, private CGenerationReportHandler
{
public:
    // The error page (not owned) is told what the failure left unchanged.
    CPropPageDeployToFolder(CDeployRun& run, CWizardDialogs& dialogs, std::shared_ptr<CUiThreadPoster> poster,
                            CPropPageDeployError& errorPage);
    ~CPropPageDeployToFolder() override;

    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    bool OnWizardFinish() override;
    ECancel OnQueryCancel() override;

    const CString& GetFolder() const { return m_folder; }
    // What to do before Next; empty once the deployment has begun.
    CString GetInstruction() const;
    bool IsOpenBrowserChecked() const { return m_openBrowser; }
    // The choice is the project's at once, for the next deployment too:
    // the wizard may be closed without Finish.
    void SetOpenBrowser(bool checked);
    const CDeployProgress& GetProgress() const { return m_progress; }
    bool IsRunning() const { return m_running; }
    // Once the run has ended: what it put in order in the folder before it
    // began, after an earlier deployment that was cut off; else empty.
    const CString& GetFolderTidyNote() const { return m_folderTidyNote; }

private:
    void OnGenerationProgress(int done, int total) override;
    void OnGenerationDone(bool aborted) override;

    CDeployRun& m_run;
    CWizardDialogs& m_dialogs;
    CPropPageDeployError& m_errorPage;
    std::shared_ptr<CGenerationReportForwarder> m_reports;
    bool m_initialised = false;
    CString m_folder;
    bool m_openBrowser = true;
    CDeployProgress m_progress;
    CString m_folderTidyNote;
    bool m_running = false;
    bool m_started = false; // Next was clicked since the page was shown
    bool m_cancelled = false;
    bool m_folderMade = false; // the run started goes into a folder made for it
};

class CPropPageDeployToFTP : public CWizardPage, private CGenerationReportHandler, private CFTPReportHandler
{
public:
    enum class EPhase { Idle, Generating, CreatingFolder, Uploading, Done };

    CPropPageDeployToFTP(CDeployRun& run, CWizardDialogs& dialogs, std::shared_ptr<CUiThreadPoster> poster,
                         const CFTPEngineFactory& engineFactory, CPropPageDeployError& errorPage);
    ~CPropPageDeployToFTP() override;

    // Shows the destination chosen now (the server and the remote folder).
    bool OnSetActive() override;
    int OnWizardNext() override;
    bool OnWizardFinish() override;
    ECancel OnQueryCancel() override;

    // What to do before Next; empty once the deployment has begun.
    CString GetInstruction() const;
    const CString& GetServer() const { return m_server; }
    const CString& GetSubfolder() const { return m_subfolder; }
    const CString& GetStep() const { return m_step; }
    const CDeployProgress& GetProgress() const { return m_progress; }
    EPhase GetPhase() const { return m_phase; }
    bool IsCancelling() const { return m_cancelling; }
    // The staging folder of the run under way; empty when there is none.
    CString GetStagingFolder() const { return m_staging ? m_staging->GetPath() : CString(); }
    // How the last upload ended (an abort by Cancel included); nothing
    // before an upload has ended.
    const std::optional<CTaskResult>& GetUploadOutcome() const { return m_uploadOutcome; }

private:
    void OnGenerationProgress(int done, int total) override;
    void OnGenerationPreparingUpload() override;
    void OnGenerationDone(bool aborted) override;
    void OnCreateDirDone(std::shared_ptr<CTaskResult> result) override;
    void OnUploadStarted() override;
    void OnFileStarted(const CString& localPath) override;
    void OnFileDone(const CString& localPath) override;
    void OnUploadDone(std::shared_ptr<CTaskResult> result) override;

    void StartUpload();
    // Shows the error page; nothingUploaded when the server was not reached.
    void Fail(std::unique_ptr<CGenericException> error, bool nothingUploaded);
    void ShowError(bool nothingUploaded);
    // Files of the current upload were begun: the server may hold them.
    bool UploadBegun() const;
    void EndCancelled();
    void RemoveStaging();

    CDeployRun& m_run;
    CWizardDialogs& m_dialogs;
    CPropPageDeployError& m_errorPage;
    std::unique_ptr<CFTPEngineCalls> m_engine;
    std::shared_ptr<CGenerationReportForwarder> m_generationReports;
    std::shared_ptr<CFTPReportForwarder> m_ftpReports;
    std::unique_ptr<CTempFolder> m_staging;
    CFTPConnectionSettings m_connection;
    CString m_server;
    CString m_subfolder;
    CString m_step;
    CDeployProgress m_progress;
    EPhase m_phase = EPhase::Idle;
    bool m_cancelling = false;
    int m_filesDone = 0;
    // Files of the current upload that were begun: the server may hold them.
    int m_filesStarted = 0;
    std::optional<CTaskResult> m_uploadOutcome;
};

class CPropPageDeployError : public CWizardPage
{
public:
    explicit CPropPageDeployError(CDeployRun& run);

    bool OnSetActive() override;
    int OnWizardBack() override;

    const CString& GetWhat() const { return m_what; }
    const CString& GetWhy() const { return m_why; }
    const CString& GetTodo() const { return m_todo; }
    // What the failure left as it was, below the three texts (the deploy
    // page that shows this page sets it); empty when that is not known.
    const CString& GetNote() const { return m_note; }
    void SetNote(const CString& note) { m_note = note; }

private:
    CDeployRun& m_run;
    CString m_what;
    CString m_why;
    CString m_todo;
    CString m_note;
};
