#pragma once
// What the deployment wizard's pages and the remote folder browser need
// from outside: the user-interface thread, the dialogs they open, the FTP
// engine and the deployment session. The desktop program implements them
// with real windows, a real engine and a real session; tests give fakes.
//
// Reports of the session's thread and the engine's threads reach the
// pages only through CUiThreadPoster: a page never waits for a report in a
// loop of its own, every step that follows a report is taken when the
// report arrives.

#include <functional>
#include <memory>

#include "core/Exceptions.h"
#include "core/String.h"
#include "ftpengine/ConnectionSettings.h"
#include "ftpengine/FTPEngine.h"
#include "ftpengine/NotifyWindow.h"
#include "ftpengine/UploadItem.h"
#include "gallery/DeploySettings.h"
#include "gallery/MissingContent.h"
#include "generation/MadeFolders.h"

class CDeploySession;
class CGenerationNotifyWindow;
class CTaskResult;

// Moves a call to the user-interface thread. Post may be called on any
// thread; the call runs later on the user-interface thread, or never when
// the window that posts belong to is gone.
class CUiThreadPoster
{
public:
    virtual ~CUiThreadPoster() = default;
    virtual void Post(std::function<void()> call) = 0;
};

// The modal dialogs and the desktop hand-offs of the wizard's pages.
class CWizardDialogs
{
public:
    virtual ~CWizardDialogs() = default;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const CString& text, const CString& caption) = 0;
    // Tells that the project misses pictures, layouts or styles (text: what,
    // and the question) before a deployment; true to deploy all the same,
    // false to stop.
    virtual bool AskToDeployDespiteMissing(const CString& text, const CString& caption) = 0;
    // A message with an exclamation icon and OK.
    virtual void ShowWarning(const CString& text, const CString& caption) = 0;
    // The folder chooser, starting at `folder`; true with the chosen folder in it.
    virtual bool ChooseLocalFolder(CString& folder) = 0;
    // The remote folder browser on `settings` (with its troubleshooting
    // button); true on OK, with the chosen folder in the settings' directory.
    virtual bool BrowseRemoteFolder(CFTPConnectionSettings& settings) = 0;
    // The task-result dialog.
    virtual void ShowTaskResult(const CTaskResult& result) = 0;
    // Opens a deployed page in the web browser (a file name in `folder`);
    // false when the desktop has no program for it.
    virtual bool OpenInBrowser(const CString& file, const CString& folder) = 0;
};

// The FTP engine's reporting calls, as the pages and the browser use them.
class CFTPEngineCalls
{
public:
    virtual ~CFTPEngineCalls() = default;
    virtual void TestConnection(const CFTPConnectionSettings& settings, std::shared_ptr<CFTPNotifyWindow> window) = 0;
    virtual void GetDirectoryContent(const CFTPConnectionSettings& settings,
                                     std::shared_ptr<CFTPNotifyWindow> window) = 0;
    virtual void Upload(const CFTPConnectionSettings& settings, const CString& taskName, const CFTPUploadList& items,
                        std::shared_ptr<CFTPNotifyWindow> window) = 0;
    virtual void CreateDirectory(const CFTPConnectionSettings& settings, const CString& path,
                                 std::shared_ptr<CFTPNotifyWindow> window) = 0;
    virtual void RenameDirectory(const CFTPConnectionSettings& settings, const CString& oldName,
                                 const CString& newName, std::shared_ptr<CFTPNotifyWindow> window) = 0;
    virtual void Abort() = 0;
};

// The real engine behind those calls.
class CFTPEngineCallsReal : public CFTPEngineCalls
{
public:
    void TestConnection(const CFTPConnectionSettings& settings, std::shared_ptr<CFTPNotifyWindow> window) override
    {
        m_engine.TestConnection(settings, std::move(window));
    }
    void GetDirectoryContent(const CFTPConnectionSettings& settings, std::shared_ptr<CFTPNotifyWindow> window) override
    {
        m_engine.GetDirectoryContent(settings, std::move(window));
    }
    void Upload(const CFTPConnectionSettings& settings, const CString& taskName, const CFTPUploadList& items,
                std::shared_ptr<CFTPNotifyWindow> window) override
    {
        m_engine.Upload(settings, taskName, items, std::move(window));
    }
    void CreateDirectory(const CFTPConnectionSettings& settings, const CString& path,
                         std::shared_ptr<CFTPNotifyWindow> window) override
    {
        m_engine.CreateDirectory(settings, path, std::move(window));
    }
    void RenameDirectory(const CFTPConnectionSettings& settings, const CString& oldName, const CString& newName,
                         std::shared_ptr<CFTPNotifyWindow> window) override
    {
        m_engine.RenameDirectory(settings, oldName, newName, std::move(window));
    }
    void Abort() override { m_engine.Abort(); }

private:
    CFTPEngine m_engine;
};

// Makes the engine of one page or dialog (each owns its own).
using CFTPEngineFactory = std::function<std::unique_ptr<CFTPEngineCalls>()>;

// A deployment session as the pages use it: the settings they edit, the
// generation run they start and cancel, and what the run leaves behind.
class CDeployRun
{
public:
    virtual ~CDeployRun() = default;
    virtual CDeploySettings& GetSettings() = 0;
    // Writes the settings back into the project.
    virtual void CommitSettings() = 0;
    // Starts a run that reports to `window`; throws CExceptionBase when it
    // cannot start (no report follows then).
    virtual void Start(std::shared_ptr<CGenerationNotifyWindow> window) = 0;
    // Asks a running run to stop and returns at once; its end report follows.
    virtual void RequestCancel() = 0;
    virtual bool IsRunning() const = 0;
    virtual const CExceptionBase* GetError() const = 0;
    virtual void SetError(std::unique_ptr<CGenericException> error) = 0;
    virtual void SetWorkFolder(const CString& folder) = 0;
    virtual const CFTPUploadList& GetUploadItems() const = 0;
    virtual bool IsConnectionPageShown() const = 0;
    virtual void SetConnectionPageShown(bool shown) = 0;
    // The file name of the site's start page (the first page of the root
    // gallery's layout); empty when there is none.
    virtual CString GetStartPageFile() const = 0;
    // What the project names that is not there now.
    virtual CMissingContent GetMissingContent() const = 0;
    // What the last run put in order in its folder before it began (after
    // an earlier deployment that was cut off); empty when nothing.
    virtual CString GetFolderTidyNote() const { return CString(); }
    // The folders made for the deployment's destination before its run
    // (see CDeploySession); not while a run goes.
    virtual void AddMadeFolders(CMadeFolders folders) = 0;
    virtual bool HasMadeFolders() const = 0;
    virtual void RemoveMadeFolders() = 0;
    virtual const CMadeFoldersRemoval& GetMadeFoldersRemoval() const = 0;
};

// The real session behind CDeployRun. The session is not owned.
class CDeploySessionRun : public CDeployRun
{
public:
    explicit CDeploySessionRun(CDeploySession& session) : m_session(session) {}

    CDeploySettings& GetSettings() override;
    void CommitSettings() override;
    void Start(std::shared_ptr<CGenerationNotifyWindow> window) override;
    void RequestCancel() override;
    bool IsRunning() const override;
    const CExceptionBase* GetError() const override;
    void SetError(std::unique_ptr<CGenericException> error) override;
    void SetWorkFolder(const CString& folder) override;
    const CFTPUploadList& GetUploadItems() const override;
    bool IsConnectionPageShown() const override;
    void SetConnectionPageShown(bool shown) override;
    CString GetStartPageFile() const override;
    CMissingContent GetMissingContent() const override;
    CString GetFolderTidyNote() const override;
    void AddMadeFolders(CMadeFolders folders) override;
    bool HasMadeFolders() const override;
    void RemoveMadeFolders() override;
    const CMadeFoldersRemoval& GetMadeFoldersRemoval() const override;

private:
    CDeploySession& m_session;
};
