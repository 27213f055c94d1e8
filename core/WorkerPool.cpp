#include "core/WorkerPool.h"

// Standard headers
#include <algorithm>
#include <chrono>
#include <utility>

// Ours
#include "core/UsableCpus.h"

namespace {
// How often a blocked caller or waiter looks at the stop flag, which the
// owner's other thread sets without telling the pool.
constexpr auto kStopPoll = std::chrono::milliseconds(20);
} // namespace

CWorkerPool::CWorkerPool(int workers, int queueLimit, std::function<bool()> isStopped)
    : m_isStopped(std::move(isStopped)), m_queueLimit(static_cast<std::size_t>(std::max(1, queueLimit)))
{
    const int count = std::max(1, workers);
    m_threads.reserve(static_cast<std::size_t>(count));
    try
    {
        for (int i = 0; i < count; ++i) m_threads.emplace_back(&CWorkerPool::Loop, this);
    }
    catch (...)
    {
        // The system gives no more threads: the ones started must end and be
        // joined before the failure leaves, or their destruction ends the
        // process.
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_ending = true;
        }
        m_changed.notify_all();
        for (std::thread& thread : m_threads) thread.join();
        throw;
    }
}

CWorkerPool::~CWorkerPool()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ending = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

int CWorkerPool::GetCoreCount()
{
    // Not the machine's cores: under `taskset` or a container's quota more
    // workers than CPUs only take turns, each holding its pictures.
    return GetUsableCpuCount();
}

bool CWorkerPool::IsStopping() const
{
    return m_ending || (m_isStopped && m_isStopped());
}

std::uint64_t CWorkerPool::Submit(std::function<void()> job)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const std::uint64_t number = ++m_submitted;
    // After a failure the caller is held only until it can see it, which
    // keeps it from running on far ahead of a long earlier job.
    while (!IsStopping() && (m_failure ? !IsFailureSettledLocked() : m_queue.size() >= m_queueLimit))
        m_changed.wait_for(guard, kStopPoll);
    if (IsStopping() || m_failure)
    {
        FinishLocked(number);
        return number;
    }
    m_queue.push_back({number, std::move(job)});
    guard.unlock();
    m_changed.notify_all();
    return number;
}

void CWorkerPool::Loop()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;)
    {
        if (m_queue.empty())
        {
            if (m_ending) return;
            m_changed.wait(guard);
            continue;
        }
        CJob job = std::move(m_queue.front());
        m_queue.pop_front();
        // A stopped run wants none of what is still queued, nor a failed one
        // what comes after the failure.
        if (!IsStopping() && !(m_failure && job.number > m_failedNumber))
        {
            guard.unlock();
            // Room in the queue for the caller while this job runs.
            m_changed.notify_all();
            std::exception_ptr failure;
            try
            {
                job.run();
            }
            catch (...)
            {
                failure = std::current_exception();
            }
            job.run = nullptr;
            guard.lock();
            if (failure && (!m_failure || job.number < m_failedNumber))
            {
                m_failure = failure;
                m_failedNumber = job.number;
            }
        }
        FinishLocked(job.number);
        m_changed.notify_all();
    }
}

void CWorkerPool::FinishLocked(std::uint64_t number)
{
    if (number != m_finishedThrough + 1)
    {
        m_finishedAhead.push_back(number);
        return;
    }
    m_finishedThrough = number;
    std::sort(m_finishedAhead.begin(), m_finishedAhead.end());
    auto next = m_finishedAhead.begin();
    while (next != m_finishedAhead.end() && *next == m_finishedThrough + 1) m_finishedThrough = *next++;
    m_finishedAhead.erase(m_finishedAhead.begin(), next);
}

std::uint64_t CWorkerPool::GetFinishedThrough() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_finishedThrough;
}

void CWorkerPool::WaitThrough(std::uint64_t n)
{
    std::unique_lock<std::mutex> guard(m_lock);
    n = std::min(n, m_submitted);
    // Jobs dropped by a stop finish at the workers' next look at the queue,
    // so the wait ends even when no job runs any more.
    while (m_finishedThrough < n) m_changed.wait_for(guard, kStopPoll);
}

void CWorkerPool::WaitAll()
{
    std::uint64_t submitted;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        submitted = m_submitted;
    }
    WaitThrough(submitted);
}

bool CWorkerPool::IsFailureSettledLocked() const
{
    return m_failure && m_failedNumber <= m_finishedThrough;
}

std::exception_ptr CWorkerPool::GetFirstFailure() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return IsFailureSettledLocked() ? m_failure : nullptr;
}

std::uint64_t CWorkerPool::GetFirstFailedNumber() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return IsFailureSettledLocked() ? m_failedNumber : 0;
}
