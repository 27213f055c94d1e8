#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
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

// Sets the flag when the last copy of it ends, as a job's function does
// when the pool has run or dropped the job.
class CSignalOnDestruction
{
public:
    explicit CSignalOnDestruction(std::atomic<bool>& flag)
        : m_flag(std::shared_ptr<std::atomic<bool>>(&flag, [](std::atomic<bool>* f) { *f = true; }))
    {
    }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

// The text of a failure, or "" for none.
std::string PoolFailureText(const std::exception_ptr& failure)
{
    if (!failure) return "";
    try
    {
        std::rethrow_exception(failure);
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
}

// The failure that is reported is that of the first job in order, not the
// first to fail in time: a later job's failure is not given while an
// earlier job may still fail, as one worker running them in turn would
// never have reached the later one.
TEST(WorkerPool, TheFirstFailureInOrderIsKept)
{
    enum class EFirst
    {
        Running,
        Succeeds,
        Fails
    };
    const struct
    {
        const char* name;
        EFirst first;
        const char* failure;
        std::uint64_t number;
    } cases[] = {
        {"first still running", EFirst::Running, "", 0},
        {"first ended well", EFirst::Succeeds, "second", 2},
        {"first failed after the second", EFirst::Fails, "first", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CGate gate;
        CGate secondGate;
        std::atomic<bool> thirdGone{false};
        CWorkerPool pool(2, 4);
        pool.Submit([&] {
            gate.Wait();
            if (c.first == EFirst::Fails) throw std::runtime_error("first");
        });
        pool.Submit([&] {
            secondGate.Wait();
            throw std::runtime_error("second");
        });
        // Queued behind the second on the one free worker, which takes it
        // up only once the second's failure is in, and then drops it: its
        // end says the failure is the pool's.
        pool.Submit([gone = CSignalOnDestruction(thirdGone)] {});
        secondGate.Open();
        while (!thirdGone) std::this_thread::sleep_for(1ms);
        if (c.first != EFirst::Running)
        {
            gate.Open();
            pool.WaitAll();
        }
        EXPECT_EQ(PoolFailureText(pool.GetFirstFailure()), c.failure);
        EXPECT_EQ(pool.GetFirstFailedNumber(), c.number);
        gate.Open();
    }
}

// Once a job has failed, the jobs after it are of no use: those waiting are
// dropped unrun, and so is one handed in later, without waiting for room.
TEST(WorkerPool, AFailureDropsTheJobsAfterIt)
{
    CGate gate;
    CWorkerPool pool(1, 1);
    std::atomic<int> ran{0};
    pool.Submit([&] {
        gate.Wait();
        throw std::runtime_error("first");
    });
    pool.Submit([&] { ++ran; });
    gate.Open();
    pool.WaitAll();
    for (int i = 0; i < 3; ++i) pool.Submit([&] { ++ran; });
    pool.WaitAll();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(pool.GetFinishedThrough(), 5u);
    EXPECT_EQ(PoolFailureText(pool.GetFirstFailure()), "first");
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
    // One running, two waiting: the fourth is held however long the
    // caller is given.
    while (handedIn < 3) std::this_thread::sleep_for(1ms);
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
