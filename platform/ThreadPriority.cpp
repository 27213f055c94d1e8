#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/String.h"
#include "core/TraceLog.h"

namespace {

// Far enough below the UI thread that it wins a core at once, not so far
// that the work starves under other programs of normal priority.
constexpr int kBackgroundNice = 10;

} // namespace

void LowerCurrentThreadToBackground()
{
    const id_t thread = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current == -1 && errno != 0) return;
    if (current >= kBackgroundNice) return;
    if (setpriority(PRIO_PROCESS, thread, kBackgroundNice) != 0)
        Trace(CString(L"A background thread keeps its priority: ") + CString::FromUtf8(std::strerror(errno)));
}

int GetCurrentThreadNice()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}
