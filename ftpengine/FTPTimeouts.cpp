/*
 * Keeps one process-wide set of time-outs, read and replaced whole under a mutex, so callers on
 * any thread get a consistent copy.
 */
#include "ftpengine/FTPTimeouts.h"

#include <mutex>

namespace {

std::mutex g_lock;
CFTPTimeouts g_timeouts;

} // namespace

CFTPTimeouts GetFTPTimeouts()
{
    std::lock_guard lock(g_lock);
    return g_timeouts;
}

void SetFTPTimeouts(const CFTPTimeouts& timeouts)
{
    std::lock_guard lock(g_lock);
    g_timeouts = timeouts;
}
