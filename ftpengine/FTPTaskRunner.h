#pragma once
// The engine's worker: a thread driver whose jobs are FTP tasks, run one
// after another in posting order, each reporting to the window its request
// named. Two requests can instead be waited for (create or rename a folder):
// the caller's thread waits for that task's result, up to a time-out, while
// its own messages keep flowing through the message pump it gave.
//
// Every operation except ThreadProc is called on the thread that made the
// runner (the user-interface thread). The runner owns its tasks from posting
// to their end; tasks still queued when it is destroyed are freed unrun.

#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "ftpengine/ConnectionSettings.h"
#include "ftpengine/NotifyWindow.h"
#include "ftpengine/TaskResult.h"
#include "ftpengine/ThreadDriver.h"
#include "ftpengine/UploadItem.h"
#include "platform/EventHandle.h"
#include "platform/Wait.h"

class CFTPTask;

// The calling thread's message loop as a waiting FTP call sees it. The
// desktop program gives one, so that its windows (buttons, timers, other
// engines' reports, a Cancel) keep working while a call waits; without one
// the call only waits.
class CMessagePump
{
public:
    virtual ~CMessagePump() = default;
    // Dispatches every message waiting for the calling thread, one after
    // another, until none is left. True when there was any.
    virtual bool DispatchPending() = 0;
};

// The report window of one waited-for task: keeps its result and sets the
// done event when the task's done message arrives.
class CWindowTaskWaiter : public CFTPNotifyWindow
{
public:
    CWindowTaskWaiter();

    const CEventHandle& GetDoneEvent() const { return m_done; }
    // The default result (reply 200) until the task has reported.
    CTaskResult GetResult() const;

protected:
    void OnCreateDirDone(std::unique_ptr<CTaskResult> result) override { Keep(std::move(result)); }
    void OnRenameDirDone(std::unique_ptr<CTaskResult> result) override { Keep(std::move(result)); }

private:
    void Keep(std::unique_ptr<CTaskResult> result);

    CEventHandle m_done;
    mutable std::mutex m_lock;
    CTaskResult m_result;
};

class CFTPTaskRunner : public CThreadDriver
{
public:
    // `pump` may be null. The worker's stop time-out is GetFTPTimeouts().stopMs
    // (60000 ms).
    explicit CFTPTaskRunner(std::shared_ptr<CMessagePump> pump = nullptr);
    // Aborts the running task, waits for the worker (at most the stop
    // time-out, then cancels its waits) and frees the tasks still queued.
    ~CFTPTaskRunner() override;

    // Each makes its task with a copy of the settings and queues it; the
    // window (may be null) receives the task's messages.
    void PostUpload(const CFTPConnectionSettings& settings, const CString& taskName, const CFTPUploadList& items,
                    std::shared_ptr<CFTPNotifyWindow> notifyWindow);
    void PostRenameDirectory(const CFTPConnectionSettings& settings, const CString& oldName, const CString& newName,
                             std::shared_ptr<CFTPNotifyWindow> notifyWindow);
    void PostCreateDirectory(const CFTPConnectionSettings& settings, const CString& path,
                             std::shared_ptr<CFTPNotifyWindow> notifyWindow);
    void PostGetDirectoryContent(const CFTPConnectionSettings& settings,
                                 std::shared_ptr<CFTPNotifyWindow> notifyWindow);
    void PostTestConnection(const CFTPConnectionSettings& settings, std::shared_ptr<CFTPNotifyWindow> notifyWindow);

    // Queue the task and wait for its result (after the tasks queued before
    // it). When none came within the time-out: CTaskResult(10060); the task
    // goes on, and its late result is dropped, so it never answers another
    // call. kInfiniteWait waits as long as it takes. Called from inside a
    // report handler: CTaskResult(1131) at once, and no task is queued.
    CTaskResult CreateDirectoryAndWait(const CFTPConnectionSettings& settings, const CString& path,
                                       unsigned timeoutMs);
    CTaskResult RenameDirectoryAndWait(const CFTPConnectionSettings& settings, const CString& oldName,
                                       const CString& newName, unsigned timeoutMs);

    // Ends the running task (it reports 995) and lets the worker end after
    // it; the tasks still queued run when the next task is posted, before it.
    // A task posted but not yet started counts as running: it ends with 995
    // as soon as it starts. Without any task nothing changes.
    void AbortCurrentTask();

    // Dispatches the pump's messages and waits until an item is ready (true)
    // or the time-out passed (false). Whenever messages were dispatched the
    // time-out starts again, so a steady stream of them keeps the wait going.
    bool PumpMessagesAndWait(std::initializer_list<CWaitItem> handles, unsigned timeoutMs);

protected:
    // The job is a CFTPTask of this runner.
    void ThreadProc(void* job) override;

private:
    void Post(std::unique_ptr<CFTPTask> task);
    // True (and traced) when called from inside a report handler.
    static bool RefuseWaitInsideReport();
    CTaskResult AwaitResult(CWindowTaskWaiter& waiter, unsigned timeoutMs);

    std::shared_ptr<CMessagePump> m_pump;
    // Guards the three below, which the worker and the caller's thread share.
    std::mutex m_lock;
    CFTPTask* m_runningTask = nullptr;
    bool m_closing = false;  // the runner is being destroyed: no task starts
    std::vector<std::unique_ptr<CFTPTask>> m_tasks;  // posted and not finished
};
