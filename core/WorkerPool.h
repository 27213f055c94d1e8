#pragma once
// A fixed set of worker threads that run jobs in the order they were handed
// in. The owner numbers nothing itself: Submit gives each job its number (1,
// 2, ...), and the owner asks whether every job up to a number has finished,
// which is what lets it report work in order while the jobs overlap.
//
// At most a bounded number of jobs wait: Submit blocks the caller while the
// queue is full, so the work in flight, and with it the memory, stays
// bounded however far ahead the caller runs. Once the stop test (given by
// the caller, may be empty; called on any thread) answers true, waiting jobs
// are dropped unrun, Submit drops its job at once, and every wait returns
// within a few tens of milliseconds of the running jobs' ends.
//
// A job's failure is kept with its number. The owner sees the failure of the
// lowest-numbered failed job, and only once every job before it has
// finished: until then an earlier job may still fail, and the owner would
// report a later failure than one thread running the jobs in order does.
// The jobs after a failed one are of no use to the owner: once a job has
// failed, the later ones waiting are dropped unrun, and Submit waits until
// the failure is the owner's to see and then drops its job at once.
// Jobs run on the workers and must not touch what the owner changes
// meanwhile. Submit, the waits and the destructor belong to one owner
// thread.

// Standard headers
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CWorkerPool
{
public:
    // workers threads (at least 1); at most queueLimit jobs (at least 1) wait.
    CWorkerPool(int workers, int queueLimit, std::function<bool()> isStopped = {});
    // Drops the waiting jobs, lets the running ones end and joins.
    ~CWorkerPool();
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    // Queues the job and returns its number; blocks while the queue is full.
    std::uint64_t Submit(std::function<void()> job);
    // The highest n such that every job up to n has finished (run, failed or
    // dropped).
    std::uint64_t GetFinishedThrough() const;
    // Waits until every job up to n has finished.
    void WaitThrough(std::uint64_t n);
    // Waits until every job handed in so far has finished.
    void WaitAll();
    // The failure of the lowest-numbered job that failed, once every job
    // before it has finished (no earlier failure can come any more); null
    // before that or when none failed.
    std::exception_ptr GetFirstFailure() const;
    // The number of the job whose failure GetFirstFailure gives, or 0.
    std::uint64_t GetFirstFailedNumber() const;
    int GetWorkerCount() const { return static_cast<int>(m_threads.size()); }

    // The CPUs this process may use (at least 1): its affinity, lowered to
    // its control group's CPU quota.
    static int GetCoreCount();

private:
    struct CJob
    {
        std::uint64_t number;
        std::function<void()> run;
    };

    void Loop();
    bool IsStopping() const;
    // Whether the failure is the owner's to see. Under m_lock.
    bool IsFailureSettledLocked() const;
    // Marks the job finished and moves m_finishedThrough over the numbers
    // that are now all finished. Under m_lock.
    void FinishLocked(std::uint64_t number);

    const std::function<bool()> m_isStopped;
    const std::size_t m_queueLimit;
    mutable std::mutex m_lock;
    std::condition_variable m_changed; // a job queued or finished, or the pool ends
    std::deque<CJob> m_queue;
    std::vector<std::uint64_t> m_finishedAhead; // finished numbers above m_finishedThrough + 1
    std::uint64_t m_submitted = 0;
    std::uint64_t m_finishedThrough = 0;
    std::uint64_t m_failedNumber = 0;
    std::exception_ptr m_failure;
    bool m_ending = false;
    std::vector<std::thread> m_threads;
};
