#include "ftpengine/FTPEngine.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/TraceLog.h"
#include "ftpengine/FTPTaskRunner.h"

CFTPEngine::CFTPEngine(std::shared_ptr<CMessagePump> pump) : m_runner(std::make_unique<CFTPTaskRunner>(std::move(pump)))
{
}

namespace {

// The runners of engines destroyed from inside a report. Each finishes
// stopping on a thread of its own once the handler has returned; the count
// lets the program wait for them before it exits.
class CRetiredRunners
{
public:
    void Retire(std::unique_ptr<CFTPTaskRunner> runner)
    {
        {
            std::lock_guard lock(m_lock);
            ++m_count;
        }
        CFTPTaskRunner* retired = runner.release();
        try
        {
            std::thread([this, retired] {
                delete retired;
                Done();
            }).detach();
        }
        catch (const std::system_error&)
        {
            // Destroying it here would wait for the thread that runs this
            // code; without a thread the runner is left as it is.
            Trace(L"CFTPEngine: no thread to stop a retired runner");
            Done();
        }
    }

    void WaitUntilNone()
    {
        std::unique_lock lock(m_lock);
        m_none.wait(lock, [this] { return m_count == 0; });
    }

private:
    void Done()
    {
        std::lock_guard lock(m_lock);
        if (--m_count == 0) m_none.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_none;
    int m_count = 0;
};

// Never destroyed: a retired runner may still be stopping while the
// program's statics go.
CRetiredRunners& RetiredRunners()
{
    static CRetiredRunners* const retired = new CRetiredRunners;
    return *retired;
}

} // namespace

CFTPEngine::~CFTPEngine()
{
    if (!CFTPNotifyWindow::IsReportingOnThisThread()) return;
    // Inside a report the worker that runs the handler (or another engine's
    // report) cannot be waited for: the running task is aborted now, and the
    // runner is stopped and freed once the handler has returned.
    Trace(L"CFTPEngine destroyed from inside a report: it stops after the handler");
    m_runner->AbortCurrentTask();
    RetiredRunners().Retire(std::move(m_runner));
}

void CFTPEngine::WaitForRetiredEngines() { RetiredRunners().WaitUntilNone(); }

void CFTPEngine::TestConnection(const CFTPConnectionSettings& settings, std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    m_runner->PostTestConnection(settings, std::move(notifyWindow));
}

void CFTPEngine::GetDirectoryContent(const CFTPConnectionSettings& settings,
                                     std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    m_runner->PostGetDirectoryContent(settings, std::move(notifyWindow));
}

void CFTPEngine::Upload(const CFTPConnectionSettings& settings, const CString& taskName, const CFTPUploadList& items,
                        std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    m_runner->PostUpload(settings, taskName, items, std::move(notifyWindow));
}

void CFTPEngine::CreateDirectory(const CFTPConnectionSettings& settings, const CString& path,
                                 std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    m_runner->PostCreateDirectory(settings, path, std::move(notifyWindow));
}

void CFTPEngine::RenameDirectory(const CFTPConnectionSettings& settings, const CString& oldName,
                                 const CString& newName, std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    m_runner->PostRenameDirectory(settings, oldName, newName, std::move(notifyWindow));
}

CTaskResult CFTPEngine::CreateDirectorySync(const CFTPConnectionSettings& settings, const CString& path,
                                            unsigned timeoutMs)
{
    return m_runner->CreateDirectoryAndWait(settings, path, timeoutMs);
}

CTaskResult CFTPEngine::RenameDirectorySync(const CFTPConnectionSettings& settings, const CString& oldName,
                                            const CString& newName, unsigned timeoutMs)
{
    return m_runner->RenameDirectoryAndWait(settings, oldName, newName, timeoutMs);
}

void CFTPEngine::Abort() { m_runner->AbortCurrentTask(); }
