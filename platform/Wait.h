#pragma once
// The one wait of the FTP engine's worker threads: a poll over events and
// sockets with a time-out, which also watches the calling thread's cancel
// event. There is no forced thread end on this platform; a stop that runs
// out of patience sets the thread's cancel event instead, and every wait of
// that thread then ends.

#include <initializer_list>

class CEventHandle;
class CSocket;

inline constexpr unsigned kInfiniteWait = 0xFFFFFFFFu;
inline constexpr int kWaitTimedOut = -1;

// One thing a wait can end on: an event that is set, or a socket that can be
// read (data, end of stream or an error) or written. A null event or an
// invalid socket never ends a wait.
class CWaitItem
{
public:
    CWaitItem(const CEventHandle& event);
    static CWaitItem Readable(const CSocket& socket);
    static CWaitItem Writable(const CSocket& socket);

    int GetDescriptor() const { return m_fd; }
    short GetEvents() const { return m_events; }

private:
    CWaitItem(int fd, short events) : m_fd(fd), m_events(events) {}

    int m_fd;
    short m_events;
};

// Waits until one of the items is ready or `timeoutMs` passed (kInfiniteWait:
// no limit). Returns the index of the first ready item in the order given, so
// that data listed before an abort event wins when both are ready, or
// kWaitTimedOut. Throws kErrorAborted (int) when the calling thread's cancel
// event is set, and the Windows error number when the wait itself fails.
int WaitForAny(std::initializer_list<CWaitItem> items, unsigned timeoutMs);

// Makes `cancel` the calling thread's cancel event while the scope lives:
// each WaitForAny on this thread ends with kErrorAborted once it is set.
// The event must outlive the scope.
class CThreadCancelScope
{
public:
    explicit CThreadCancelScope(const CEventHandle& cancel);
    ~CThreadCancelScope();
    CThreadCancelScope(const CThreadCancelScope&) = delete;
    CThreadCancelScope& operator=(const CThreadCancelScope&) = delete;

private:
    const CEventHandle* m_previous;
};

// Milliseconds of a monotonic clock, for deadlines.
unsigned long long GetTickCountMs();

// A time-out that runs from construction over several waits: each wait gets
// what is left of it. kInfiniteWait never runs out.
class CWaitDeadline
{
public:
    explicit CWaitDeadline(unsigned timeoutMs)
        : m_infinite(timeoutMs == kInfiniteWait), m_end(GetTickCountMs() + timeoutMs)
    {
    }
    // What is left, 0 once it has passed: a wait then only takes what is
    // ready already.
    unsigned Remaining() const
    {
        if (m_infinite) return kInfiniteWait;
        const unsigned long long now = GetTickCountMs();
        return now >= m_end ? 0 : static_cast<unsigned>(m_end - now);
    }

private:
    bool m_infinite;
    unsigned long long m_end;
};
