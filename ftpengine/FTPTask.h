#pragma once
// The FTP jobs of the engine. A task is made on the user-interface thread,
// queued in the engine's runner and run once on its worker thread: it opens
// its own control connection, logs in, changes to the settings' folder, does
// its operation, sends QUIT (unless an error number ended it) and reports its
// outcome as a CTaskResult to its notify window, after a start message
// (NotifyWindow.h has the messages).
//
// Failures never leave Run: an error number (int: 995 abort, 10060 time-out,
// 10061 refused, ...) becomes the result's socket error and ends the task
// without QUIT; a refusal by the server (FTPReply of class 4 or 5) becomes
// the result's reply; anything else thrown, by a report handler too, ends it
// like an error number (8 out of memory, 1359 otherwise). Every task ends
// with its done report. Only the abort and cancel events are touched from
// other threads.

#include <functional>
#include <memory>
#include <vector>

#include "core/String.h"
#include "ftpengine/ConnectionSettings.h"
#include "ftpengine/DirectoryListing.h"
#include "ftpengine/FTPReply.h"
#include "ftpengine/UploadItem.h"
#include "platform/EventHandle.h"

class CFTPNotifyWindow;
class CSocketStream;
class CTaskResult;

class CFTPTask
{
public:
    // Keeps a copy of the settings; `notifyWindow` may be null (nobody listens).
    CFTPTask(const CFTPConnectionSettings& settings, std::shared_ptr<CFTPNotifyWindow> notifyWindow);
    virtual ~CFTPTask() = default;
    CFTPTask(const CFTPTask&) = delete;
    CFTPTask& operator=(const CFTPTask&) = delete;

    // Runs the task to its end on the calling thread and reports it.
    virtual void Run() = 0;
    // The user's cancel: ends the task's waits, and no command goes to the
    // server after it; the running task reports 995. Any thread.
    void Abort() const
    {
        m_cancel.Set();
        m_abort.Set();
    }

    const CFTPConnectionSettings& GetSettings() const { return m_settings; }

protected:
    // What a task holds while its connection is open.
    struct CSession
    {
        CSocketStream& stream;
        std::vector<CString>& transcript;
        FTPReply& reply;  // the result's reply so far
    };

    // The common course: connect, log in, ChangeToDirectory, Operate, QUIT.
    // Never throws: whatever was thrown becomes the result's error number.
    std::unique_ptr<CTaskResult> Execute();
    // The start report, Execute, the done report. A start report that throws
    // ends the task before it connects, with the exception's error number
    // (ErrorNumberOfCurrentException) as its result; one that the done
    // report throws is traced and dropped. Never throws.
    void RunReporting(const std::function<void()>& postStarted,
                      const std::function<void(std::unique_ptr<CTaskResult>)>& postDone);
    // Changes to the settings' folder when it is set.
    virtual void ChangeToDirectory(CSession& session);
    virtual void Operate(CSession&) {}

    std::shared_ptr<CFTPNotifyWindow> m_notifyWindow;
    CFTPConnectionSettings m_settings;
    // Ends every wait of the task: set by Abort, and by a transfer whose
    // data connection ends early (a refused STOR), after which the task
    // still says goodbye.
    CEventHandle m_abort;
    // Set by Abort only: the task asks nothing more of the server.
    CEventHandle m_cancel;
};

class CFTPTaskTestConnection : public CFTPTask
{
public:
    using CFTPTask::CFTPTask;
    void Run() override;
};

// Lists the settings' folder, or the nearest folder above it that exists.
class CFTPTaskGetDirectoryContent : public CFTPTask
{
public:
    using CFTPTask::CFTPTask;
    void Run() override;

protected:
    // A folder that answers 550 is cut before its last "/" (a name without
    // "/" becomes empty, which is tried once as the login folder) until one
    // is reached; the settings' folder then names it.
    void ChangeToDirectory(CSession& session) override;
    void Operate(CSession& session) override;

private:
    std::unique_ptr<CFTPDirectoryListing> m_listing;
};

// Makes a folder path below the settings' folder, part by part ("/"); a
// path that starts with "/" from the server's root instead.
class CFTPTaskCreateDirectory : public CFTPTask
{
public:
    CFTPTaskCreateDirectory(const CFTPConnectionSettings& settings, const CString& path,
                            std::shared_ptr<CFTPNotifyWindow> notifyWindow);
    void Run() override;

protected:
    void Operate(CSession& session) override;

private:
    CString m_path;
};

class CFTPTaskRenameDirectory : public CFTPTask
{
public:
    CFTPTaskRenameDirectory(const CFTPConnectionSettings& settings, const CString& oldName, const CString& newName,
                            std::shared_ptr<CFTPNotifyWindow> notifyWindow);
    void Run() override;

protected:
    void Operate(CSession& session) override;

private:
    CString m_oldName;
    CString m_newName;
};

// Sends the files of the list, in key order, each into its remote folder
// below the settings' folder (the base folder), made where missing. The first
// failure ends the upload; files sent before it stay on the server.
class CFTPTaskUpload : public CFTPTask
{
public:
    CFTPTaskUpload(const CFTPConnectionSettings& settings, const CString& taskName, const CFTPUploadList& items,
                   std::shared_ptr<CFTPNotifyWindow> notifyWindow);
    void Run() override;

protected:
    void Operate(CSession& session) override;

private:
    CString m_taskName;
    CFTPUploadList m_items;
};

// The relative path from a remote folder (parts separated by "/", relative
// to the base folder) back to the base folder: one ".." for each level the
// folder lies below it, joined by "/"; empty for the base folder. Empty and
// "." parts descend no level, ".." climbs one.
CString WayBackToBase(const CString& folder);
