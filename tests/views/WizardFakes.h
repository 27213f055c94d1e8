#pragma once
// Fakes for the deployment wizard's logic: a user-interface thread that
// runs posted calls when the test says so, scripted dialogs, an FTP engine
// that records its calls and lets the test report, and a deployment run
// whose reports the test sends.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ftpengine/DirectoryListing.h"
#include "ftpengine/TaskResult.h"
#include "generation/GenerationNotify.h"
#include "views/WizardServices.h"

// Posted calls wait here until Drain runs them, as the event loop would.
// A real run posts from its own thread.
class CQueuedPoster : public CUiThreadPoster
{
public:
    void Post(std::function<void()> call) override
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back(std::move(call));
    }
    // Runs every posted call, also those posted meanwhile.
    void Drain()
    {
        while (std::function<void()> call = Next()) call();
    }

private:
    std::function<void()> Next()
    {
        std::lock_guard lock(m_lock);
        if (m_calls.empty()) return {};
        std::function<void()> call = std::move(m_calls.front());
        m_calls.pop_front();
        return call;
    }

    std::mutex m_lock;
    std::deque<std::function<void()>> m_calls;
};

// Named apart from the pages view's fake dialogs (support/ViewPagesFakes.h):
// both are linked into one test program, where one name would be one class.
class CFakeWizardDialogs : public CWizardDialogs
{
public:
    bool AskYesNo(const CString& text, const CString&) override
    {
        questions.push_back(text);
        return answerYes;
    }
    bool AskToDeployDespiteMissing(const CString& text, const CString&) override
    {
        missingQuestions.push_back(text);
        return deployDespiteMissing;
    }
    void ShowWarning(const CString& text, const CString&) override { warnings.push_back(text); }
    bool ChooseLocalFolder(CString& folder) override
    {
        if (chosenFolder.IsEmpty()) return false;
        folder = chosenFolder;
        return true;
    }
    bool BrowseRemoteFolder(CFTPConnectionSettings& settings) override
    {
        browsedFrom.push_back(settings);
        if (remoteFolder.IsEmpty()) return false;
        settings.SetDirectory(remoteFolder);
        return true;
    }
    void ShowTaskResult(const CTaskResult& result) override { results.push_back(result); }
    bool OpenInBrowser(const CString& file, const CString& folder) override
    {
        opened.push_back(folder + L"/" + file);
        return browserAvailable;
    }
    bool browserAvailable = true;

    bool answerYes = true;
    bool deployDespiteMissing = true;
    std::vector<CString> missingQuestions;
    CString chosenFolder;
    CString remoteFolder;
    std::vector<CString> questions;
    std::vector<CString> warnings;
    std::vector<CFTPConnectionSettings> browsedFrom;
    std::vector<CTaskResult> results;
    std::vector<CString> opened;
};

// Records every call; the test reports through the window of the last call.
class CFakeEngine : public CFTPEngineCalls
{
public:
    struct CCall
    {
        explicit CCall(std::string k, CFTPConnectionSettings s = {}, CString p = {}, CString n = {}, size_t i = 0)
            : kind(std::move(k)), settings(std::move(s)), path(std::move(p)), newName(std::move(n)), items(i)
        {
        }
        std::string kind;
        CFTPConnectionSettings settings;
        CString path;
        CString newName;
        size_t items = 0;
    };

    void TestConnection(const CFTPConnectionSettings& s, std::shared_ptr<CFTPNotifyWindow> w) override
    {
        Add(CCall("test", s), w);
    }
    void GetDirectoryContent(const CFTPConnectionSettings& s, std::shared_ptr<CFTPNotifyWindow> w) override
    {
        Add(CCall("list", s), w);
    }
    void Upload(const CFTPConnectionSettings& s, const CString&, const CFTPUploadList& items,
                std::shared_ptr<CFTPNotifyWindow> w) override
    {
        Add(CCall("upload", s, {}, {}, items.size()), w);
    }
    void CreateDirectory(const CFTPConnectionSettings& s, const CString& path,
                         std::shared_ptr<CFTPNotifyWindow> w) override
    {
        Add(CCall("mkdir", s, path), w);
    }
    void RenameDirectory(const CFTPConnectionSettings& s, const CString& oldName, const CString& newName,
                         std::shared_ptr<CFTPNotifyWindow> w) override
    {
        Add(CCall("rename", s, oldName, newName), w);
    }
    void Abort() override { calls->push_back(CCall("abort")); }

    std::shared_ptr<std::vector<CCall>> calls = std::make_shared<std::vector<CCall>>();
    std::shared_ptr<std::shared_ptr<CFTPNotifyWindow>> window = std::make_shared<std::shared_ptr<CFTPNotifyWindow>>();

private:
    void Add(CCall call, std::shared_ptr<CFTPNotifyWindow> w)
    {
        calls->push_back(std::move(call));
        *window = std::move(w);
    }
};

// An engine factory whose engines share their records with the test.
struct CFakeEngines
{
    std::vector<CFakeEngine*> made;
    CFTPEngineFactory Factory()
    {
        return [this]() {
            auto engine = std::make_unique<CFakeEngine>();
            made.push_back(engine.get());
            return engine;
        };
    }
};

inline std::unique_ptr<CTaskResult> Success()
{
    return std::make_unique<CTaskResult>(0, FTPReply(226, L"226 Done\r\n"), std::vector<CString>{});
}
inline std::unique_ptr<CTaskResult> Refusal(int code, const CString& text)
{
    return std::make_unique<CTaskResult>(0, FTPReply(code, text), std::vector<CString>{L"USER x\r\n", text});
}
inline std::unique_ptr<CTaskResult> SocketError(int error)
{
    return std::make_unique<CTaskResult>(error);
}
// A server that greets with "120 <text>": the login ends with error 6 and
// the greeting last in the transcript, after the greeting's empty command.
inline std::unique_ptr<CTaskResult> BusyGreeting(const CString& text)
{
    return std::make_unique<CTaskResult>(6, FTPReply(200, CString()), std::vector<CString>{CString(), text});
}

class CFakeRun : public CDeployRun
{
public:
    CDeploySettings& GetSettings() override { return settings; }
    void CommitSettings() override
    {
        ++commits;
        committed = settings;
    }
    void Start(std::shared_ptr<CGenerationNotifyWindow> w) override
    {
        ++starts;
        error.reset();
        window = std::move(w);
        running = true;
    }
    void RequestCancel() override { cancelRequested = true; }
    bool IsRunning() const override { return running; }
    const CExceptionBase* GetError() const override { return error.get(); }
    void SetError(std::unique_ptr<CGenericException> e) override { error = std::move(e); }
    void SetWorkFolder(const CString& folder) override { workFolder = folder; }
    const CFTPUploadList& GetUploadItems() const override { return uploadItems; }
    bool IsConnectionPageShown() const override { return connectionPageShown; }
    void SetConnectionPageShown(bool shown) override { connectionPageShown = shown; }
    CString GetStartPageFile() const override { return L"index.html"; }
    CMissingContent GetMissingContent() const override { return missing; }
    CString GetFolderTidyNote() const override { return folderTidyNote; }
    void AddMadeFolders(CMadeFolders folders) override { madeFolders.Add(std::move(folders)); }
    bool HasMadeFolders() const override { return !madeFolders.IsEmpty(); }
    void RemoveMadeFolders() override { madeFoldersRemoval = madeFolders.Remove(); }
    const CMadeFoldersRemoval& GetMadeFoldersRemoval() const override { return madeFoldersRemoval; }

    // The run's end, as its thread would report it: a run that did not put
    // its site in place (stopped or failed) takes the folders made for it
    // away again.
    void End(bool aborted, std::unique_ptr<CGenericException> failure = nullptr)
    {
        if (aborted || failure)
            madeFoldersRemoval = madeFolders.Remove();
        else
            madeFolders.Forget();
        error = std::move(failure);
        running = false;
        window->PostGenerationDone(aborted);
    }

    CDeploySettings settings;
    CDeploySettings committed;
    int commits = 0;
    int starts = 0;
    bool running = false;
    bool cancelRequested = false;
    bool connectionPageShown = false;
    std::unique_ptr<CGenericException> error;
    CString workFolder;
    CFTPUploadList uploadItems;
    CMissingContent missing;
    CString folderTidyNote;
    CMadeFolders madeFolders;
    CMadeFoldersRemoval madeFoldersRemoval;
    std::shared_ptr<CGenerationNotifyWindow> window;
};
