#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/String.h"
#include "core/TraceLog.h"

namespace {

// Far enough below the thread that started the background thread that it
// wins a core at once, not so far that the work starves under other
// programs of its priority.
constexpr int kBackgroundSteps = 10;
// The lowest priority there is.
constexpr int kLowestNice = 19;

// Once a thread, or each call would lower it further.
thread_local bool t_lowered = false;

} // namespace

void LowerCurrentThreadToBackground()
{
    // Counted from the value the thread started with (its starter's): a
    // program started below the normal priority keeps its UI thread ahead
    // of its background work all the same.
    if (t_lowered) return;
    t_lowered = true;
    const id_t thread = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current == -1 && errno != 0) return;
    const int background = std::min(kLowestNice, current + kBackgroundSteps);
    if (background <= current) return;
    if (setpriority(PRIO_PROCESS, thread, background) != 0)
        Trace(CString(L"A background thread keeps its priority: ") + CString::FromUtf8(std::strerror(errno)));
}

bool IsCurrentThreadLowered()
{
    return t_lowered;
}

int GetCurrentThreadNice()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}
