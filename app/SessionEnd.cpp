#include "app/SessionEnd.h"

// Standard headers
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <unistd.h>

// Third-party
#include <X11/Xlib.h>
#include <glib-unix.h>

// Ours
#include "core/TempFolder.h"
#include "views/MainFrameLogic.h"

namespace {

CSessionEndWatch::Handler* g_onDisplayLost = nullptr;

// Read from a signal handler, on whichever thread the signal reaches.
std::atomic<bool> g_runFailed = false;
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kSessionEndSignals[] = {SIGTERM, SIGHUP};

// A signal ignored at the start stays ignored: whoever started the program
// so (nohup, for one) wants it to outlive the terminal.
bool IsIgnored(int signal)
{
    struct sigaction current = {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Whichever thread the signal reaches: _exit ends them all, and is safe in
// a signal handler.
void EndNow(int)
{
    EndProcessAtOnce(SessionEndExitCode());
}

int OnXConnectionLost(Display*)
{
    if (g_onDisplayLost)
        (*g_onDisplayLost)();
    // GDK's own handler ends the process the same way: nothing of the
    // windows can be used any more, and exit's clean-up would run under
    // threads that are still working.
    std::fflush(nullptr);
    EndProcessAtOnce(kExitFailure);
}

} // namespace

void EndProcessAtOnce(int exitCode)
{
    RemoveTempFoldersAtOnce();
    _exit(exitCode);
}

void MarkRunFailed()
{
    g_runFailed = true;
}

int SessionEndExitCode()
{
    return g_runFailed ? kExitFailure : kExitNormal;
}

void EndAtOnceWhileStarting()
{
    struct sigaction endNow = {};
    endNow.sa_handler = &EndNow;
    sigfillset(&endNow.sa_mask);
    for (int signal : kSessionEndSignals)
        if (!IsIgnored(signal))
            sigaction(signal, &endNow, nullptr);
}

CSessionEndWatch::CSessionEndWatch(Handler onSignal, Handler onDisplayLost)
    : m_onSignal(std::move(onSignal)), m_onDisplayLost(std::move(onDisplayLost))
{
    g_onDisplayLost = &m_onDisplayLost;
    m_previousIOErrorHandler = reinterpret_cast<void*>(XSetIOErrorHandler(&OnXConnectionLost));
}

void CSessionEndWatch::WatchSignals()
{
    const auto received = [](gpointer data) -> gboolean {
        auto* watch = static_cast<CSessionEndWatch*>(data);
        if (!watch->m_signalled) {
            watch->m_signalled = true;
            watch->m_onSignal();
        }
        return G_SOURCE_CONTINUE;
    };
    for (std::size_t i = 0; i < std::size(kSessionEndSignals); ++i)
        // GLib's handler takes the place of the start's.
        if (!IsIgnored(kSessionEndSignals[i]))
            m_sources[i] = g_unix_signal_add(kSessionEndSignals[i], received, this);
}

CSessionEndWatch::~CSessionEndWatch()
{
    XSetIOErrorHandler(reinterpret_cast<XIOErrorHandler>(m_previousIOErrorHandler));
    g_onDisplayLost = nullptr;
    for (unsigned source : m_sources)
        if (source != 0)
            g_source_remove(source);
    // The loop that took the signals is over (GLib gave them back their
    // default action): what is left is the program's own clean-up, with
    // nothing to save, and a session's end ends it at once, as in the start.
    EndAtOnceWhileStarting();
}

bool CSessionEndWatch::CalledInsideAWait()
{
    // One level is the program's own loop; every further one was started by
    // a call that waits below (a dialog of wx's or GTK's own, a yield).
    return g_main_depth() > 1;
}
