#pragma once
// A UI thread for the benchmarks: the queue that worker threads post to,
// run in order, and a 10 ms timer beside it whose lateness tells how long
// the thread was kept from its events.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

class CEventQueue
{
public:
    void Post(std::function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
        m_changed.notify_one();
    }
    // Runs queued work until the deadline.
    void RunUntil(Clock::time_point deadline)
    {
        for (;;)
        {
            std::function<void()> work;
            {
                std::unique_lock lock(m_mutex);
                if (!m_changed.wait_until(lock, deadline, [&] { return !m_queue.empty(); })) return;
                work = std::move(m_queue.front());
                m_queue.pop_front();
            }
            work();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
};

// How late the timer fired, in milliseconds.
struct CLateness
{
    double p50 = 0, p99 = 0, worst = 0;
    std::size_t ticks = 0;
};

// Runs the queue with a 10 ms timer, counted from start, until done says
// so (asked after each tick and each piece of work's end).
inline CLateness RunWithTimer(CEventQueue& queue, Clock::time_point start, const std::function<bool()>& done)
{
    std::vector<double> lateness;
    auto tick = start + std::chrono::milliseconds(10);
    while (!done())
    {
        queue.RunUntil(tick);
        const auto now = Clock::now();
        if (now < tick) continue;
        lateness.push_back(std::chrono::duration<double, std::milli>(now - tick).count());
        tick += std::chrono::milliseconds(10);
        // A timer that fell behind fires once, as a toolkit's does.
        if (tick < now) tick = now + std::chrono::milliseconds(10);
    }
    CLateness result;
    std::sort(lateness.begin(), lateness.end());
    result.ticks = lateness.size();
    if (!lateness.empty())
    {
        result.p50 = lateness[lateness.size() / 2];
        result.p99 = lateness[std::min(lateness.size() - 1, lateness.size() * 99 / 100)];
        result.worst = lateness.back();
    }
    return result;
}

} // namespace bench
