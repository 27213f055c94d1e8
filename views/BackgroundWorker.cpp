#include "views/BackgroundWorker.h"

// Standard headers
#include <exception>

// Ours
#include "core/Exceptions.h"
#include "core/TraceLog.h"

CBackgroundWorker::~CBackgroundWorker()
{
    Stop();
}

void CBackgroundWorker::Start()
{
    std::lock_guard threadLock(m_threadLock);
    {
        std::lock_guard lock(m_lock);
        if (m_threadRunning || m_thread.joinable() || m_state == EState::Stop)
            return;
        m_threadRunning = true;
    }
    try {
        m_thread = std::thread(&CBackgroundWorker::Loop, this);
    } catch (...) {
        // No thread: a later Stop must not wait for one.
        std::lock_guard lock(m_lock);
        m_threadRunning = false;
        throw;
    }
}

void CBackgroundWorker::RequestWork()
{
    std::unique_lock lock(m_lock);
    if (m_state == EState::Requested)
        m_state = EState::Idle;
    WaitNotBusy(lock);
    if (m_state != EState::Idle)
        return;
    m_state = EState::Requested;
    m_wake.notify_one();
}

void CBackgroundWorker::WaitIdle()
{
    std::unique_lock lock(m_lock);
    if (m_state == EState::Requested)
        m_state = EState::Idle;
    // Waiting on "busy" rather than on a wake-up of the thread: a request
    // cancelled before the thread read it never made the thread busy, so
    // the waiter is released at once and the thread finds nothing to run.
    WaitNotBusy(lock);
}

void CBackgroundWorker::Stop()
{
    std::lock_guard threadLock(m_threadLock);
    {
        std::unique_lock lock(m_lock);
        if (m_state == EState::Requested)
            m_state = EState::Idle;
        WaitNotBusy(lock);
        // No request can come between the wait and this change: both happen
        // under the lock, and the lock was only given up while busy.
        m_state = EState::Stop;
        m_wake.notify_one();
        m_changed.wait(lock, [this] { return !m_threadRunning; });
    }
    if (m_thread.joinable())
        m_thread.join();
}

bool CBackgroundWorker::IsRequested() const
{
    std::lock_guard lock(m_lock);
    return m_state == EState::Requested;
}

void CBackgroundWorker::WaitNotBusy(std::unique_lock<std::mutex>& lock)
{
    m_changed.wait(lock, [this] { return !m_busy; });
}

void CBackgroundWorker::Loop()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        lock.unlock();
        Trace(L"Cycle");
        lock.lock();
        if (m_state == EState::Stop)
            break;
        if (m_state == EState::Idle) {
            m_wake.wait(lock, [this] { return m_state != EState::Idle; });
            continue;
        }
        m_busy = true;
        lock.unlock();
        RunJob();
        lock.lock();
        // The owner may have cancelled meanwhile; then the state is idle already.
        if (m_state == EState::Requested)
            m_state = EState::Idle;
        m_busy = false;
        m_changed.notify_all();
    }
    m_threadRunning = false;
    m_changed.notify_all();
}

void CBackgroundWorker::RunJob()
{
    // An exception leaving the thread would end the process; the job is
    // bound to catch its own, and one that slips through is traced.
    try {
        DoWork();
    } catch (const CExceptionBase& e) {
        Trace(CString(L"CBackgroundWorker: a job failed: ") + CGenericException::Describe(e));
    } catch (const std::exception& e) {
        Trace(CString(L"CBackgroundWorker: a job failed: ") + CString(e.what()));
    }
}
