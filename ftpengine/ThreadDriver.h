#pragma once
// The worker-thread mechanism of the FTP engine: at most one thread at a
// time runs the queued jobs of a driver, one after another. The first job
// posted to an idle driver starts the thread; the thread ends by itself when
// the queue is empty or a stop was requested.
//
// A job is an untyped pointer that the driver never looks into and never
// frees; the subclass's ThreadProc knows what it is.
//
// A subclass whose ThreadProc uses its own members must call Stop in its own
// destructor, before those members go.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/EventHandle.h"

class CThreadDriver
{
public:
    // kInfiniteWait (Wait.h) as the time-out: Stop waits as long as the job runs.
    explicit CThreadDriver(unsigned stopTimeoutMs);
    virtual ~CThreadDriver();
    CThreadDriver(const CThreadDriver&) = delete;
    CThreadDriver& operator=(const CThreadDriver&) = delete;

    // True while a thread runs and no stop was requested.
    bool IsRunning() const;

    // Hands a job to the driver. True when the job will run on a thread that
    // this call started (or revived after a stop request); false when it was
    // queued behind the running job, refused (busy and !queueIfBusy) or the
    // thread could not be started (the job is then not kept).
    bool PostJob(void* job, bool queueIfBusy);

    // Asks the thread to end after its current job and returns at once. Jobs
    // still queued stay queued: a later PostJob runs them first. A PostJob
    // made before the thread has ended lets the same thread go on with the
    // queue, so two threads never run one driver's jobs.
    void RequestStop();

    // Asks the thread to end after its current job and waits up to the stop
    // time-out. When that passes, cancels the thread (every wait of the thread
    // ends with kErrorAborted) and waits until it has ended. Returns true when
    // the time-out passed, false otherwise (also when no thread ran). Returns
    // only when no thread uses the driver. From the driver's own thread it
    // only requests the stop.
    bool Stop();

protected:
    // Runs one job on the driver's thread. The base does nothing.
    virtual void ThreadProc(void* job);

private:
    void ThreadEntry();
    void* PopJob();
    bool ContinueWithNextJob();
    void JoinEndedThread();

    const unsigned m_stopTimeoutMs;
    // Serialises PostJob and Stop; the driver's own thread never takes it.
    std::mutex m_stateLock;
    // Guards the queue and the thread's state below.
    mutable std::mutex m_queueLock;
    std::condition_variable m_finished;
    std::deque<void*> m_queue;
    bool m_threadActive = false;  // a thread runs or finishes its current job
    bool m_stopRequested = false;
    std::thread m_thread;
    // Set when a stop ran out of patience; every wait of the thread watches it.
    CEventHandle m_cancel;
};
