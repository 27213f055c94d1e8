// The worker's request, cancel, wait and stop; these tests also run under
// ThreadSanitizer (tools/test.d/20-tsan.sh).

// Standard headers
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <thread>

// Third-party
#include <gtest/gtest.h>

// Ours
#include "core/Exceptions.h"
#include "views/BackgroundWorker.h"

namespace {

// A job that counts its runs, can hold until it is cancelled, and can fail.
class CCountingWorker : public CBackgroundWorker
{
public:
    // Stops the thread here, while this class's atomics, mutex and condition variable still exist.
    // Leaving it to the base destructor would let DoWork touch members that are already destroyed.
    ~CCountingWorker() override { Stop(); }

    // When set, the job spins until its request is withdrawn, so a test can cancel a job that is
    // known to be running.
    std::atomic<bool> holdUntilCancelled{false};
    std::atomic<bool> fail{false};
    // How many yields the job makes before ending; the random test sets this each round so jobs
    // last different lengths of time.
    std::atomic<int> spinSteps{0};
    // Set for the whole of a job. DoWork expects it false on entry, which catches two jobs running
    // at once.
    std::atomic<bool> inside{false};
    std::atomic<int> finished{0};
    // Counts jobs that ended with their request withdrawn, whether by a new request or by Stop.
    std::atomic<int> sawCancel{0};

    // Locked because DoWork increments the counter on the worker thread.
    int Started() const
    {
        std::lock_guard lock(m_countLock);
        return m_started;
    }
    // Blocks until the n-th job has begun.
    void WaitStarted(int n)
    {
        std::unique_lock lock(m_countLock);
        // The predicate covers a start that happened before the wait began, and also spurious
        // wakeups.
        m_startedChanged.wait(lock, [&] { return m_started >= n; });
    }

protected:
    void DoWork() override
    {
        EXPECT_FALSE(inside.exchange(true)) << "two jobs at once";
        {
            std::lock_guard lock(m_countLock);
            ++m_started;
        }
        m_startedChanged.notify_all();
        // Ends early once the request is withdrawn, so a cancelled job doesn't finish its spin.
        for (int step = spinSteps; step > 0 && IsRequested(); --step)
            std::this_thread::yield();
        while (holdUntilCancelled && IsRequested())
            std::this_thread::yield();
        // A job that ran to its own end still sees its request, so only a cancelled job is counted
        // here.
        if (!IsRequested())
            ++sawCancel;
        // Cleared before the possible throw, so a failing job leaves no stale flag for the next
        // job's check.
        inside = false;
        ++finished;
        // Throws after all counters are updated, which tests that the worker thread outlives an
        // exception from DoWork.
        if (fail)
            throw CGenericException(L"job", L"failed on purpose", L"nothing");
    }

private:
    mutable std::mutex m_countLock;
    std::condition_variable m_startedChanged;
    int m_started = 0;
};

// A hang is a failure of its own: rather than wait for the test runner's
// time-out, name it and end the program.
void WithinWatchdog(const char* what, const std::function<void()>& body)
{
    // done.get() rethrows anything the body threw.
    std::packaged_task<void()> task(body);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        std::fprintf(stderr, "%s: the worker hangs\n", what);
        // _Exit skips destructors and the join, both of which would block on the hung runner
        // thread.
        std::_Exit(3);
    }
    runner.join();
    done.get();
}

TEST(BackgroundWorkerTest, JobEndsIdleAndAFailingJobLeavesTheThreadUsable)
{
    WithinWatchdog("a job's own end", [] {
        CCountingWorker worker;
        worker.Start();
        worker.fail = true;
        worker.RequestWork();
        worker.WaitStarted(1);
        // The end of the job, even a failed one, sets the state back to idle.
        while (worker.IsRequested())
            std::this_thread::yield();
        // A job that fails is not counted as cancelled.
        EXPECT_EQ(worker.sawCancel, 0);

        worker.fail = false;
        worker.RequestWork();
        worker.WaitStarted(2);
        // Two starts show the thread ran another job after the first one threw.
        worker.Stop();
        EXPECT_EQ(worker.Started(), 2);
    });
}

TEST(BackgroundWorkerTest, SecondRequestCancelsTheRunningJobAndRunsAnother)
{
    CCountingWorker worker;
    worker.holdUntilCancelled = true;
    worker.Start();
    worker.RequestWork();
    worker.WaitStarted(1);
    // Checked right after this call: the held job has already ended, so RequestWork waits for a
    // cancelled job before returning.
    worker.RequestWork();
    // The first job has ended before the second request was made.
    EXPECT_EQ(worker.finished, 1);
    EXPECT_EQ(worker.sawCancel, 1);
    worker.WaitStarted(2);
    EXPECT_TRUE(worker.IsRequested());
    // The second job also holds until cancelled, so this Stop cancels it, bringing sawCancel to 2.
    worker.Stop();
    EXPECT_EQ(worker.Started(), 2);
    EXPECT_EQ(worker.sawCancel, 2);
}

TEST(BackgroundWorkerTest, RequestCancelledBeforeTheThreadReadItNeverRuns)
{
    WithinWatchdog("cancel before the thread read the request", [] {
        // Deterministic: the thread starts only after the cancellation.
        CCountingWorker worker;
        // This request is made before Start. WaitIdle withdraws it, so the later Start finds
        // nothing to run.
        worker.RequestWork();
        worker.WaitIdle();
        worker.Start();
        worker.Stop();
        EXPECT_EQ(worker.Started(), 0);

        // Racing a running thread: whether or not it woke, once WaitIdle has
        // returned no job runs and none starts.
        CCountingWorker racing;
        racing.Start();
        for (int round = 0; round < 2000; ++round) {
            racing.RequestWork();
            racing.WaitIdle();
            EXPECT_FALSE(racing.inside);
            const int started = racing.Started();
            // Gives the thread time to start a stray job, which the next check would catch.
            std::this_thread::yield();
            EXPECT_EQ(racing.Started(), started) << "round " << round;
        }
        racing.Stop();
    });
}

TEST(BackgroundWorkerTest, StopCancelsTheRunningJobAndASecondStopReturns)
{
    WithinWatchdog("stop mid-job", [] {
        CCountingWorker worker;
        worker.holdUntilCancelled = true;
        worker.Start();
        worker.RequestWork();
        worker.WaitStarted(1);
        worker.Stop();
        EXPECT_FALSE(worker.inside);
        EXPECT_EQ(worker.sawCancel, 1);
        // A second Stop on a stopped worker must return.
        worker.Stop();
    });
}

TEST(BackgroundWorkerTest, NothingRunsAfterStop)
{
    WithinWatchdog("request after stop", [] {
        CCountingWorker worker;
        worker.Start();
        worker.Stop();
        // Nothing is requested after Stop, and a Start after Stop does not bring the thread back,
        // so no job ever starts.
        worker.RequestWork();
        EXPECT_FALSE(worker.IsRequested());
        worker.WaitIdle();
        worker.Start();
        worker.RequestWork();
        worker.Stop();
        EXPECT_EQ(worker.Started(), 0);

        CCountingWorker neverStarted;
        // Stop on a worker that never started must also return.
        neverStarted.Stop();
        neverStarted.RequestWork();
        EXPECT_FALSE(neverStarted.IsRequested());
    });
}

TEST(BackgroundWorkerTest, RandomRequestsAndCancellationsNeverHang)
{
    WithinWatchdog("random rounds", [] {
        // The fixed seed makes each failing round repeat on every run.
        std::mt19937 random(20261214);
        CCountingWorker worker;
        worker.Start();
        for (int round = 0; round < 4000; ++round) {
            worker.spinSteps = static_cast<int>(random() % 64);
            switch (random() % 4) {
            case 0:
                worker.RequestWork();
                break;
            case 1: {
                worker.WaitIdle();
                EXPECT_FALSE(worker.inside) << "round " << round;
                const int started = worker.Started();
                for (unsigned spin = random() % 8; spin > 0; --spin)
                    std::this_thread::yield();
                EXPECT_EQ(worker.Started(), started) << "a job started after WaitIdle, round " << round;
                break;
            }
            case 2:
                worker.RequestWork();
                worker.WaitIdle();
                EXPECT_FALSE(worker.inside) << "round " << round;
                break;
            default:
                for (unsigned spin = random() % 16; spin > 0; --spin)
                    std::this_thread::yield();
                break;
            }
        }
        worker.Stop();
        EXPECT_FALSE(worker.inside);
        // Every job that started also ran to its end.
        EXPECT_EQ(worker.finished, worker.Started());
    });
}

} // namespace
