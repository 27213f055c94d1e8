#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/WorkerPool.h"

namespace {

using namespace std::chrono_literals;

// A gate that jobs wait at until the test opens it.
class CGate
{
public:
    void Wait()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_open; });
    }
    void Open()
    {
        {
            std::lock_guard lock(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Jobs that end out of order: "finished through" counts only an unbroken
// run from the first, which is what lets the site run report pages in order.
TEST(WorkerPool, FinishedThroughWaitsForTheEarliestJob)
{
    CGate first;
    CWorkerPool pool(3, 8);
    pool.Submit([&] { first.Wait(); });
    std::atomic<int> laterDone{0};
    for (int i = 0; i < 4; ++i) pool.Submit([&] { ++laterDone; });
    while (laterDone < 4) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(pool.GetFinishedThrough(), 0u);
    first.Open();
    pool.WaitAll();
    EXPECT_EQ(pool.GetFinishedThrough(), 5u);
}

// The failure that is reported is that of the first job in order, not the
// first to fail in time.
TEST(WorkerPool, TheFirstFailureInOrderIsKept)
{
    CGate gate;
    CWorkerPool pool(2, 4);
    pool.Submit([] {});
    pool.Submit([&] {
        gate.Wait();
        throw std::runtime_error("second");
    });
    pool.Submit([] { throw std::runtime_error("third"); });
    while (!pool.GetFirstFailure()) std::this_thread::sleep_for(1ms);
    gate.Open();
    pool.WaitAll();
    try
    {
        std::rethrow_exception(pool.GetFirstFailure());
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "second");
    }
}

// The queue is bounded: a caller far ahead of the workers waits, so the
// work in flight stays within workers + limit.
TEST(WorkerPool, SubmitWaitsWhileTheQueueIsFull)
{
    CGate gate;
    CWorkerPool pool(1, 2);
    std::atomic<int> handedIn{0};
    std::thread caller([&] {
        for (int i = 0; i < 5; ++i)
        {
            pool.Submit([&] { gate.Wait(); });
            ++handedIn;
        }
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(handedIn.load(), 3) << "one running, two waiting";
    gate.Open();
    caller.join();
    pool.WaitAll();
    EXPECT_EQ(pool.GetFinishedThrough(), 5u);
}

// A stop drops what waits, releases a blocked caller and every wait.
TEST(WorkerPool, AStopDropsTheWaitingJobs)
{
    std::atomic<bool> stop{false};
    CGate gate;
    CWorkerPool pool(1, 2, [&] { return stop.load(); });
    std::atomic<int> ran{0};
    std::thread caller([&] {
        for (int i = 0; i < 6; ++i)
            pool.Submit([&] {
                ++ran;
                gate.Wait();
            });
    });
    while (ran == 0) std::this_thread::sleep_for(1ms);
    stop = true;
    caller.join();
    gate.Open();
    pool.WaitAll();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(pool.GetFinishedThrough(), 6u);
}

} // namespace
