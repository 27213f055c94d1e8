#pragma once
// The one class through which the program uses the FTP engine. An engine
// queues FTP jobs on a worker thread of its own and runs them one after
// another: a reporting call returns at once and its job reports to the
// window given (NotifyWindow.h); a waiting call returns the job's result, or
// CTaskResult(10060) when the time-out passed first. The owners (the FTP
// connection page, the FTP deploy page, the remote folder browser) each hold
// one engine and call it on their user-interface thread.
//
// Settings are copied at the call: the caller may change them at once.
// Failures come only as a job's CTaskResult, never as exceptions.

#include <memory>

#include "ftpengine/ConnectionSettings.h"
#include "ftpengine/NotifyWindow.h"
#include "ftpengine/TaskResult.h"
#include "ftpengine/UploadItem.h"

class CFTPTaskRunner;
class CMessagePump;

class CFTPEngine
{
public:
    // `pump` keeps the caller's messages flowing during the waiting calls.
    explicit CFTPEngine(std::shared_ptr<CMessagePump> pump = nullptr);
    // Ends a running job through its abort event, waits for the worker (at
    // most 60000 ms, then cancels its waits); queued jobs do not run. From
    // inside a report handler (NotifyWindow.h) it cannot wait for the worker
    // that runs the handler: it aborts the running job and returns at once,
    // and the worker is stopped and freed after the handler has returned.
    virtual ~CFTPEngine();
    CFTPEngine(const CFTPEngine&) = delete;
    CFTPEngine& operator=(const CFTPEngine&) = delete;

    // Logs in and changes to the settings' folder: 0x800, then 0x801.
    void TestConnection(const CFTPConnectionSettings& settings, std::shared_ptr<CFTPNotifyWindow> notifyWindow);
    // Lists the settings' folder (or the nearest existing one above it):
    // 0x802, then 0x803 with the listing.
    void GetDirectoryContent(const CFTPConnectionSettings& settings, std::shared_ptr<CFTPNotifyWindow> notifyWindow);
    // Uploads the list (copied now) below the settings' folder: 0x808, per
    // file 0x809, 0x80A per block and 0x80B, then 0x80C.
    void Upload(const CFTPConnectionSettings& settings, const CString& taskName, const CFTPUploadList& items,
                std::shared_ptr<CFTPNotifyWindow> notifyWindow);
    // The same jobs as the waiting calls below, reporting 0x804/0x805 and
    // 0x806/0x807 to the window instead.
    void CreateDirectory(const CFTPConnectionSettings& settings, const CString& path,
                         std::shared_ptr<CFTPNotifyWindow> notifyWindow);
    void RenameDirectory(const CFTPConnectionSettings& settings, const CString& oldName, const CString& newName,
                         std::shared_ptr<CFTPNotifyWindow> notifyWindow);

    // Makes the folder path (parts separated by "/") below the settings'
    // folder, or from the server's root when it starts with "/". The waiting
    // calls refuse to run inside a report handler: their job could only run
    // after the job that reports, so they return CTaskResult(1131) at once.
    CTaskResult CreateDirectorySync(const CFTPConnectionSettings& settings, const CString& path, unsigned timeoutMs);
    CTaskResult RenameDirectorySync(const CFTPConnectionSettings& settings, const CString& oldName,
                                    const CString& newName, unsigned timeoutMs);

    // Ends the job running now (socket error 995); jobs queued behind it run
    // when the next job is posted, before it. Returns at once; from inside a
    // report handler the job ends at its next wait, after the handler.
    void Abort();

    // Waits until every engine destroyed from inside a report has stopped;
    // the program calls it before it exits.
    static void WaitForRetiredEngines();

private:
    std::unique_ptr<CFTPTaskRunner> m_runner;
};
