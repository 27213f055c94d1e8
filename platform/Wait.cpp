/*
 * Implements the engine's waits on poll. Each WaitForAny turns its items into pollfd entries and
 * appends the calling thread's cancel event as the last entry; CThreadCancelScope sets that event
 * for each thread. The loop works out the time left before each poll, so a call interrupted by a
 * signal resumes with what remains of the original deadline.
 */
#include "platform/Wait.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <vector>

#include "platform/ErrorNumbers.h"
#include "platform/EventHandle.h"
#include "platform/Socket.h"

namespace {

// Kept per thread, so a scope on one worker never cancels another worker's waits; nested scopes
// restore the previous pointer.
thread_local const CEventHandle* t_cancelEvent = nullptr;

} // namespace

CWaitItem::CWaitItem(const CEventHandle& event) : m_fd(event.GetDescriptor()), m_events(POLLIN) {}

CWaitItem CWaitItem::Readable(const CSocket& socket) { return CWaitItem(socket.GetDescriptor(), POLLIN); }

CWaitItem CWaitItem::Writable(const CSocket& socket) { return CWaitItem(socket.GetDescriptor(), POLLOUT); }

unsigned long long GetTickCountMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned long long>(now.tv_sec) * 1000ull + static_cast<unsigned long long>(now.tv_nsec) / 1000000ull;
}

int WaitForAny(std::initializer_list<CWaitItem> items, unsigned timeoutMs)
{
    std::vector<pollfd> fds;
    fds.reserve(items.size() + 1);
    for (const CWaitItem& item : items) fds.push_back(pollfd{item.GetDescriptor(), item.GetEvents(), 0});
    // poll ignores a negative descriptor, so with no scope active the last entry never fires.
    const int cancelFd = t_cancelEvent ? t_cancelEvent->GetDescriptor() : -1;
    fds.push_back(pollfd{cancelFd, POLLIN, 0});

    const unsigned long long deadline = timeoutMs == kInfiniteWait ? 0 : GetTickCountMs() + timeoutMs;
    for (;;)
    {
        int waitMs = -1;
        if (timeoutMs != kInfiniteWait)
        {
            const unsigned long long now = GetTickCountMs();
            // Clamped to INT_MAX so that poll's int timeout cannot turn negative, which would mean
            // no limit.
            waitMs = now >= deadline ? 0 : static_cast<int>(std::min<unsigned long long>(deadline - now, 0x7FFFFFFF));
        }
        const int rc = poll(fds.data(), fds.size(), waitMs);
        if (rc < 0)
        {
            if (errno == EINTR) continue;
            throw SocketErrorFromErrno(errno);
        }
        // Cancellation is the last resort of a stop, so it wins even over data
        // that keeps arriving.
        if (fds.back().revents != 0) throw kErrorAborted;
        for (size_t i = 0; i + 1 < fds.size(); ++i)
        {
            if (fds[i].revents != 0) return static_cast<int>(i);
        }
        if (rc == 0 && waitMs >= 0 && GetTickCountMs() >= deadline) return kWaitTimedOut;
    }
}

CThreadCancelScope::CThreadCancelScope(const CEventHandle& cancel) : m_previous(t_cancelEvent)
{
    t_cancelEvent = &cancel;
}

CThreadCancelScope::~CThreadCancelScope() { t_cancelEvent = m_previous; }
