#include "ftpengine/ThreadDriver.h"

#include <chrono>
#include <system_error>

#include "platform/Wait.h"

namespace {

// The driver whose thread is the calling thread, so that a Stop from inside
// a job does not wait for itself.
thread_local const CThreadDriver* t_currentDriver = nullptr;

} // namespace

CThreadDriver::CThreadDriver(unsigned stopTimeoutMs)
    : m_stopTimeoutMs(stopTimeoutMs), m_cancel(CEventHandle::Create(false))
{
}

CThreadDriver::~CThreadDriver() { Stop(); }

bool CThreadDriver::IsRunning() const
{
    std::lock_guard lock(m_queueLock);
    return m_threadActive && !m_stopRequested;
}

void CThreadDriver::ThreadProc(void*) {}

bool CThreadDriver::PostJob(void* job, bool queueIfBusy)
{
    std::lock_guard state(m_stateLock);
    {
        std::lock_guard lock(m_queueLock);
        if (m_threadActive)
        {
            if (!m_stopRequested)
            {
                if (!queueIfBusy) return false;
                m_queue.push_back(job);
                return false;
            }
            // The thread was asked to stop but has not reached its end yet.
            // Starting a second thread now would run two jobs of this driver at
            // once; instead the same thread goes on, with the queued jobs first.
            m_queue.push_back(job);
            m_stopRequested = false;
            return true;
        }
    }

    // The previous thread, if any, has marked the driver idle and only has to
    // return from its entry function.
    JoinEndedThread();
    m_cancel.Reset();
    {
        std::lock_guard lock(m_queueLock);
        m_queue.push_back(job);
        m_threadActive = true;
        m_stopRequested = false;
    }
    try
    {
        m_thread = std::thread([this] { ThreadEntry(); });
    }
    catch (const std::system_error&)
    {
        std::lock_guard lock(m_queueLock);
        m_queue.pop_back();
        m_threadActive = false;
        m_finished.notify_all();
        return false;
    }
    return true;
}

void CThreadDriver::RequestStop()
{
    std::lock_guard lock(m_queueLock);
    if (m_threadActive) m_stopRequested = true;
}

bool CThreadDriver::Stop()
{
    if (t_currentDriver == this)
    {
        RequestStop();
        return false;
    }
    std::lock_guard state(m_stateLock);
    bool timedOut = false;
    {
        std::unique_lock lock(m_queueLock);
        if (m_threadActive)
        {
            m_stopRequested = true;
            const auto ended = [this] { return !m_threadActive; };
            if (m_stopTimeoutMs == kInfiniteWait)
            {
                m_finished.wait(lock, ended);
            }
            else if (!m_finished.wait_for(lock, std::chrono::milliseconds(m_stopTimeoutMs), ended))
            {
                // No forced end exists here: cancel the thread's waits and wait
                // for it to notice.
                timedOut = true;
                m_cancel.Set();
                m_finished.wait(lock, ended);
            }
        }
    }
    JoinEndedThread();
    m_cancel.Reset();
    return timedOut;
}

void CThreadDriver::JoinEndedThread()
{
    if (m_thread.joinable()) m_thread.join();
}

void CThreadDriver::ThreadEntry()
{
    t_currentDriver = this;
    CThreadCancelScope cancelScope(m_cancel);
    for (;;)
    {
        ThreadProc(PopJob());
        if (!ContinueWithNextJob()) break;
    }
    t_currentDriver = nullptr;
}

void* CThreadDriver::PopJob()
{
    std::lock_guard lock(m_queueLock);
    if (m_queue.empty()) return nullptr;
    void* job = m_queue.front();
    m_queue.pop_front();
    return job;
}

bool CThreadDriver::ContinueWithNextJob()
{
    // Deciding to end and marking the driver idle happen under one lock, so a
    // job posted meanwhile is either taken here or finds the driver idle.
    std::lock_guard lock(m_queueLock);
    if (!m_queue.empty() && !m_stopRequested) return true;
    m_threadActive = false;
    m_stopRequested = false;
    m_finished.notify_all();
    return false;
}
