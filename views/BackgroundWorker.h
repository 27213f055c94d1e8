#pragma once
// One long-lived worker thread that runs one job, DoWork, whenever its owner
// asks. The owner (UI thread) requests a job, cancels a pending or running
// one and waits until the thread is idle, or stops the thread for good. A job
// learns of a cancellation by asking IsRequested between its steps; nothing
// interrupts it.
//
// The state (idle, requested, stop), whether DoWork runs ("busy") and whether
// the thread runs are kept under one mutex, so a request, a cancellation and
// the end of a job are each one step: once WaitIdle returns, DoWork is not
// running and does not start until the next RequestWork. A request cancelled
// before the thread read it releases the waiter at once, since the thread
// never became busy for it.
//
// The derived class's destructor must call Stop before anything DoWork uses
// is destroyed; this class's destructor calls it again, harmlessly.

// Standard headers
#include <condition_variable>
#include <mutex>
#include <thread>

class CBackgroundWorker
{
public:
    CBackgroundWorker() = default;
    virtual ~CBackgroundWorker();
    CBackgroundWorker(const CBackgroundWorker&) = delete;
    CBackgroundWorker& operator=(const CBackgroundWorker&) = delete;

    // Starts the worker thread. Once only; does nothing when the thread runs
    // already or the worker was stopped.
    void Start();
    // Cancels any job and waits until the thread is idle, then requests a new
    // job. Does nothing after Stop.
    void RequestWork();
    // Cancels a pending or running job and waits, without a time limit, until
    // DoWork is not running. Returns at once when no job runs.
    void WaitIdle();
    // Cancels any job (also one requested meanwhile), ends the thread and
    // waits for it. A second call returns at once.
    void Stop();
    // Whether the current job is still wanted; DoWork asks it between steps
    // and before it publishes its result.
    bool IsRequested() const;

protected:
    // The job, run on the worker thread. It must catch its own failures; one
    // that escapes is written to the trace and dropped.
    virtual void DoWork() = 0;

private:
    enum class EState { Idle, Requested, Stop };

    void Loop();
    void RunJob();
    // With m_lock held: waits until DoWork is not running.
    void WaitNotBusy(std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_lock;
    EState m_state = EState::Idle;      // guarded by m_lock
    bool m_busy = false;                // DoWork runs; guarded by m_lock
    bool m_threadRunning = false;       // guarded by m_lock
    std::condition_variable m_wake;     // the thread waits here for work or stop
    std::condition_variable m_changed;  // owners wait here for "not busy" and "thread ended"
    std::mutex m_threadLock;            // serialises Start and the join in Stop
    std::thread m_thread;               // guarded by m_threadLock
};
