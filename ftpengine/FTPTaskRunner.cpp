#include "ftpengine/FTPTaskRunner.h"

#include <algorithm>

#include "core/TraceLog.h"
#include "ftpengine/ExceptionError.h"
#include "ftpengine/FTPTask.h"
#include "ftpengine/FTPTimeouts.h"
#include "platform/ErrorNumbers.h"

namespace {

// How often a wait with a message pump looks for new messages.
constexpr unsigned kPumpIntervalMs = 10;

} // namespace

CWindowTaskWaiter::CWindowTaskWaiter() : m_done(CEventHandle::Create()) {}

CTaskResult CWindowTaskWaiter::GetResult() const
{
    std::lock_guard lock(m_lock);
    return m_result;
}

void CWindowTaskWaiter::Keep(std::unique_ptr<CTaskResult> result)
{
    {
        std::lock_guard lock(m_lock);
        m_result = *result;
    }
    m_done.Set();
}

CFTPTaskRunner::CFTPTaskRunner(std::shared_ptr<CMessagePump> pump)
    : CThreadDriver(GetFTPTimeouts().stopMs), m_pump(std::move(pump))
{
}

CFTPTaskRunner::~CFTPTaskRunner()
{
    {
        // Under the lock the worker can neither finish the running task nor
        // start the next one: it ends after this task, and runs no other.
        std::lock_guard lock(m_lock);
        m_closing = true;
        if (m_runningTask) m_runningTask->Abort();
        RequestStop();
    }
    // ThreadProc uses the members below: the worker must be gone first.
    Stop();
    std::lock_guard lock(m_lock);
    m_tasks.clear();
}

void CFTPTaskRunner::ThreadProc(void* job)
{
    auto* task = static_cast<CFTPTask*>(job);
    if (!task) return;
    {
        std::lock_guard lock(m_lock);
        if (m_closing) return;
        m_runningTask = task;
    }
    try
    {
        task->Run();
    }
    catch (...)
    {
        // Run reports every failure itself; this only keeps the worker alive.
        ErrorNumberOfCurrentException(L"CFTPTaskRunner::ThreadProc");
    }
    std::unique_ptr<CFTPTask> finished;
    {
        std::lock_guard lock(m_lock);
        m_runningTask = nullptr;
        const auto it = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const auto& t) { return t.get() == task; });
        if (it != m_tasks.end())
        {
            finished = std::move(*it);
            m_tasks.erase(it);
        }
    }
}

void CFTPTaskRunner::Post(std::unique_ptr<CFTPTask> task)
{
    CFTPTask* job = task.get();
    {
        std::lock_guard lock(m_lock);
        m_tasks.push_back(std::move(task));
    }
    // When no thread can be started the task stays unrun in m_tasks and is
    // freed with the runner; a waiting call then ends with its time-out.
    PostJob(job, true);
}

void CFTPTaskRunner::PostUpload(const CFTPConnectionSettings& settings, const CString& taskName,
                                const CFTPUploadList& items, std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    Post(std::make_unique<CFTPTaskUpload>(settings, taskName, items, std::move(notifyWindow)));
}

void CFTPTaskRunner::PostRenameDirectory(const CFTPConnectionSettings& settings, const CString& oldName,
                                         const CString& newName, std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    Post(std::make_unique<CFTPTaskRenameDirectory>(settings, oldName, newName, std::move(notifyWindow)));
}

void CFTPTaskRunner::PostCreateDirectory(const CFTPConnectionSettings& settings, const CString& path,
                                         std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    Post(std::make_unique<CFTPTaskCreateDirectory>(settings, path, std::move(notifyWindow)));
}

void CFTPTaskRunner::PostGetDirectoryContent(const CFTPConnectionSettings& settings,
                                             std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    Post(std::make_unique<CFTPTaskGetDirectoryContent>(settings, std::move(notifyWindow)));
}

void CFTPTaskRunner::PostTestConnection(const CFTPConnectionSettings& settings,
                                        std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    Post(std::make_unique<CFTPTaskTestConnection>(settings, std::move(notifyWindow)));
}

bool CFTPTaskRunner::RefuseWaitInsideReport()
{
    if (!CFTPNotifyWindow::IsReportingOnThisThread()) return false;
    // The waited-for task could only run after the task whose report this
    // is, which waits for the handler: the wait would never end in time.
    Trace(L"CFTPTaskRunner refuses a waiting call from inside a report");
    return true;
}

CTaskResult CFTPTaskRunner::CreateDirectoryAndWait(const CFTPConnectionSettings& settings, const CString& path,
                                                   unsigned timeoutMs)
{
    if (RefuseWaitInsideReport()) return CTaskResult(kErrorPossibleDeadlock);
    const auto waiter = std::make_shared<CWindowTaskWaiter>();
    PostCreateDirectory(settings, path, waiter);
    return AwaitResult(*waiter, timeoutMs);
}

CTaskResult CFTPTaskRunner::RenameDirectoryAndWait(const CFTPConnectionSettings& settings, const CString& oldName,
                                                   const CString& newName, unsigned timeoutMs)
{
    if (RefuseWaitInsideReport()) return CTaskResult(kErrorPossibleDeadlock);
    const auto waiter = std::make_shared<CWindowTaskWaiter>();
    PostRenameDirectory(settings, oldName, newName, waiter);
    return AwaitResult(*waiter, timeoutMs);
}

CTaskResult CFTPTaskRunner::AwaitResult(CWindowTaskWaiter& waiter, unsigned timeoutMs)
{
    PumpMessagesAndWait({waiter.GetDoneEvent()}, timeoutMs);
    // Each call has a waiter of its own, closed here: a result that comes
    // after the time-out is freed by its task and never answers a later call.
    waiter.Close();
    if (!waiter.GetDoneEvent().IsSet()) return CTaskResult(kErrorTimedOut);
    return waiter.GetResult();
}

void CFTPTaskRunner::AbortCurrentTask()
{
    std::lock_guard lock(m_lock);
    if (!m_runningTask)
    {
        // A task just posted may not have reached the worker yet: the caller
        // sees it as the one running, so it is the one that ends (995 as soon
        // as it starts). The worker goes on to run it and report.
        if (!m_tasks.empty()) m_tasks.front()->Abort();
        return;
    }
    m_runningTask->Abort();
    RequestStop();
}

bool CFTPTaskRunner::PumpMessagesAndWait(std::initializer_list<CWaitItem> handles, unsigned timeoutMs)
{
    const bool infinite = timeoutMs == kInfiniteWait;
    unsigned long long deadline = GetTickCountMs() + timeoutMs;
    for (;;)
    {
        // The time-out counts only while no messages come: it is checked
        // right after a look that found none, so a thread that was held up
        // between two looks does not give up while messages keep coming.
        const bool dispatched = m_pump && m_pump->DispatchPending();
        const unsigned long long now = GetTickCountMs();
        if (dispatched) deadline = now + timeoutMs;
        else if (!infinite && now >= deadline) return false;
        unsigned slice = infinite ? kInfiniteWait : static_cast<unsigned>(deadline - now);
        if (m_pump) slice = std::min(slice, kPumpIntervalMs);
        if (WaitForAny(handles, slice) != kWaitTimedOut) return true;
    }
}
