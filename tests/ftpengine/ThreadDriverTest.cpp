#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ftpengine/ThreadDriver.h"
#include "platform/ErrorNumbers.h"
#include "platform/Wait.h"

namespace {

using namespace std::chrono_literals;

// A job of the test driver: a function to run.
struct CJob
{
    std::function<void()> run;
};

class CTestDriver : public CThreadDriver
{
public:
    explicit CTestDriver(unsigned stopTimeoutMs) : CThreadDriver(stopTimeoutMs) {}
    ~CTestDriver() override { Stop(); }

    std::atomic<int> concurrent{0};
    std::atomic<int> maxConcurrent{0};

protected:
    void ThreadProc(void* job) override
    {
        const int now = ++concurrent;
        int seen = maxConcurrent.load();
        while (now > seen && !maxConcurrent.compare_exchange_weak(seen, now)) {}
        if (job) static_cast<CJob*>(job)->run();
        --concurrent;
    }
};

// A gate a job waits at until the test opens it.
class CGate
{
public:
    void Open()
    {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Records the order in which jobs ran and on which thread.
class CRecord
{
public:
    void Add(int id)
    {
        std::lock_guard lock(m_lock);
        m_ids.push_back(id);
        m_threads.push_back(std::this_thread::get_id());
    }
    std::vector<int> Ids()
    {
        std::lock_guard lock(m_lock);
        return m_ids;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard lock(m_lock);
        return m_threads;
    }

private:
    std::mutex m_lock;
    std::vector<int> m_ids;
    std::vector<std::thread::id> m_threads;
};

// Waits until the driver runs no more: its queue is done or, while a job is
// held, a stop was asked for.
void WaitIdle(const CThreadDriver& driver)
{
    for (int i = 0; i < 2000 && driver.IsRunning(); ++i) std::this_thread::sleep_for(10ms);
}

} // namespace

TEST(ThreadDriver, QueuesBehindTheRunningJobOrRefuses)
{
    CTestDriver driver(5000);
    CGate gate;
    CRecord record;
    CJob first{[&] { gate.Wait(); record.Add(1); }};
    CJob second{[&] { record.Add(2); }};
    CJob refused{[&] { record.Add(3); }};

    EXPECT_TRUE(driver.PostJob(&first, true));
    EXPECT_TRUE(driver.IsRunning());
    EXPECT_FALSE(driver.PostJob(&second, true));
    EXPECT_FALSE(driver.PostJob(&refused, false));
    gate.Open();
    WaitIdle(driver);

    EXPECT_EQ(record.Ids(), (std::vector<int>{1, 2}));
    const auto threads = record.Threads();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0], threads[1]);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_FALSE(driver.IsRunning());
    EXPECT_FALSE(driver.Stop());
}

TEST(ThreadDriver, StopThatTimesOutCancelsTheJobsWaits)
{
    CTestDriver driver(200);
    const CEventHandle never = CEventHandle::Create();
    std::atomic<int> caught{0};
    CJob job{[&] {
        try
        {
            WaitForAny({never}, kInfiniteWait);
        }
        catch (int error)
        {
            caught = error;
        }
    }};
    driver.PostJob(&job, true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(driver.Stop());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms);
    EXPECT_EQ(caught.load(), kErrorAborted);
    EXPECT_FALSE(driver.IsRunning());

    // The cancellation is over: the next job's waits run normally. The job
    // ends before the stop: on a busy machine its thread may start later
    // than the stop's limit, and a stop that cancelled its wait would prove
    // nothing.
    std::atomic<int> result{-2};
    CJob next{[&] {
        try
        {
            result = WaitForAny({never}, 10);
        }
        catch (int error)
        {
            result = error;
        }
    }};
    driver.PostJob(&next, true);
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (result.load() == -2 && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(result.load(), kWaitTimedOut);
    EXPECT_FALSE(driver.Stop());
}

TEST(ThreadDriver, StopWithoutLimitWaitsForTheJob)
{
    CTestDriver driver(kInfiniteWait);
    std::atomic<bool> done{false};
    CJob job{[&] {
        std::this_thread::sleep_for(300ms);
        done = true;
    }};
    driver.PostJob(&job, true);
    EXPECT_FALSE(driver.Stop());
    EXPECT_TRUE(done.load());
}

TEST(ThreadDriver, StopLeavesQueuedJobsForTheNextThread)
{
    CTestDriver driver(5000);
    CGate started;
    CGate release;
    CRecord record;
    CJob running{[&] { started.Open(); release.Wait(); record.Add(1); }};
    CJob queued2{[&] { record.Add(2); }};
    CJob queued3{[&] { record.Add(3); }};
    CJob later{[&] { record.Add(4); }};

    driver.PostJob(&running, true);
    driver.PostJob(&queued2, true);
    driver.PostJob(&queued3, true);
    started.Wait();
    // The job ends only once the stop was asked for.
    std::thread releaser([&] {
        WaitIdle(driver);
        release.Open();
    });
    EXPECT_FALSE(driver.Stop());
    releaser.join();
    EXPECT_EQ(record.Ids(), (std::vector<int>{1}));

    EXPECT_TRUE(driver.PostJob(&later, true));
    WaitIdle(driver);
    EXPECT_EQ(record.Ids(), (std::vector<int>{1, 2, 3, 4}));
}

TEST(ThreadDriver, DestroyingADriverLeavesQueuedJobsAlone)
{
    std::atomic<int> runs{0};
    CGate started;
    CGate release;
    CJob running{[&] { started.Open(); release.Wait(); ++runs; }};
    CJob queued{[&] { ++runs; }};
    std::thread releaser;
    {
        CTestDriver driver(5000);
        driver.PostJob(&running, true);
        driver.PostJob(&queued, true);
        started.Wait();
        // The job ends only while the destructor is already stopping.
        releaser = std::thread([&] {
            WaitIdle(driver);
            release.Open();
        });
    }
    releaser.join();
    EXPECT_EQ(runs.load(), 1);
}

TEST(ThreadDriver, RequestStopThenPostKeepsOneThread)
{
    CTestDriver driver(5000);
    CGate started;
    CGate release;
    CRecord record;
    CJob aborting{[&] { started.Open(); release.Wait(); record.Add(1); }};
    CJob waiting{[&] { record.Add(2); }};
    CJob posted{[&] { record.Add(3); }};

    driver.PostJob(&aborting, true);
    driver.PostJob(&waiting, true);
    started.Wait();
    driver.RequestStop();
    EXPECT_FALSE(driver.IsRunning());
    // Posted while the stopping thread still runs its job: the same thread
    // goes on, the queued job first.
    EXPECT_TRUE(driver.PostJob(&posted, true));
    release.Open();
    WaitIdle(driver);
    driver.Stop();

    EXPECT_EQ(record.Ids(), (std::vector<int>{1, 2, 3}));
    const auto threads = record.Threads();
    EXPECT_EQ(threads[0], threads[2]);
    EXPECT_EQ(driver.maxConcurrent.load(), 1);
}

TEST(ThreadDriver, RequestStopEndsTheThreadAfterItsJob)
{
    CTestDriver driver(5000);
    CGate started;
    CGate release;
    CRecord record;
    CJob aborting{[&] { started.Open(); release.Wait(); record.Add(1); }};
    CJob waiting{[&] { record.Add(2); }};
    driver.PostJob(&aborting, true);
    driver.PostJob(&waiting, true);
    started.Wait();
    driver.RequestStop();
    release.Open();
    EXPECT_FALSE(driver.Stop());
    EXPECT_EQ(record.Ids(), (std::vector<int>{1}));
}

// Posts, stop requests and stops from several threads at once: every job
// runs exactly once, never two at a time. Run under ThreadSanitizer by CI.
TEST(ThreadDriver, PostAndStopRace)
{
    constexpr int kPosters = 3;
    constexpr int kJobsEach = 300;
    CTestDriver driver(5000);
    std::vector<std::atomic<int>> runs(kPosters * kJobsEach);
    std::vector<CJob> jobs;
    jobs.reserve(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) jobs.push_back(CJob{[&runs, i] { ++runs[i]; }});

    std::atomic<bool> posting{true};
    std::thread stopper([&] {
        for (int i = 0; posting; ++i)
        {
            if (i % 3 == 0) driver.Stop();
            else driver.RequestStop();
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
    {
        posters.emplace_back([&, p] {
            for (int k = 0; k < kJobsEach; ++k) driver.PostJob(&jobs[static_cast<size_t>(p * kJobsEach + k)], true);
        });
    }
    for (std::thread& t : posters) t.join();
    posting = false;
    stopper.join();
    // Jobs left queued by the last stop run before this one.
    CJob last{[] {}};
    driver.PostJob(&last, true);
    WaitIdle(driver);
    driver.Stop();

    for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "job " << i;
    EXPECT_EQ(driver.maxConcurrent.load(), 1);
}
