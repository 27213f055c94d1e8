#include "app/SessionEnd.h"

// Standard headers
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <unistd.h>

// Third-party
#include <X11/Xlib.h>
#include <glib-unix.h>

// Ours
#include "views/MainFrameLogic.h"

namespace {

CSessionEndWatch::Handler* g_onDisplayLost = nullptr;

int OnXConnectionLost(Display*)
{
    if (g_onDisplayLost)
        (*g_onDisplayLost)();
    // GDK's own handler ends the process the same way: nothing of the
    // windows can be used any more, and exit's clean-up would run under
    // threads that are still working.
    std::fflush(nullptr);
    _exit(kExitFailure);
}

} // namespace

CSessionEndWatch::CSessionEndWatch(Handler onSignal, Handler onDisplayLost)
    : m_onSignal(std::move(onSignal)), m_onDisplayLost(std::move(onDisplayLost))
{
    const auto received = [](gpointer data) -> gboolean {
        auto* watch = static_cast<CSessionEndWatch*>(data);
        if (!watch->m_signalled) {
            watch->m_signalled = true;
            watch->m_onSignal();
        }
        return G_SOURCE_CONTINUE;
    };
    const int watched[] = {SIGTERM, SIGHUP};
    for (std::size_t i = 0; i < std::size(watched); ++i) {
        // A signal ignored at the start stays ignored: whoever started the
        // program so (nohup, for one) wants it to outlive the terminal.
        struct sigaction current = {};
        if (sigaction(watched[i], nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        m_sources[i] = g_unix_signal_add(watched[i], received, this);
    }
    g_onDisplayLost = &m_onDisplayLost;
    m_previousIOErrorHandler = reinterpret_cast<void*>(XSetIOErrorHandler(&OnXConnectionLost));
}

CSessionEndWatch::~CSessionEndWatch()
{
    XSetIOErrorHandler(reinterpret_cast<XIOErrorHandler>(m_previousIOErrorHandler));
    g_onDisplayLost = nullptr;
    for (unsigned source : m_sources)
        if (source != 0)
            g_source_remove(source);
}

bool CSessionEndWatch::CalledInsideAWait()
{
    // One level is the program's own loop; every further one was started by
    // a call that waits below (a dialog of wx's or GTK's own, a yield).
    return g_main_depth() > 1;
}
