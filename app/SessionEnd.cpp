#include "app/SessionEnd.h"

// Standard headers
#include <csignal>
#include <cstdio>
#include <cstdlib>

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
    m_sources[0] = g_unix_signal_add(SIGTERM, received, this);
    m_sources[1] = g_unix_signal_add(SIGHUP, received, this);
    g_onDisplayLost = &m_onDisplayLost;
    m_previousIOErrorHandler = reinterpret_cast<void*>(XSetIOErrorHandler(&OnXConnectionLost));
}

CSessionEndWatch::~CSessionEndWatch()
{
    XSetIOErrorHandler(reinterpret_cast<XIOErrorHandler>(m_previousIOErrorHandler));
    g_onDisplayLost = nullptr;
    for (unsigned source : m_sources)
        g_source_remove(source);
}
