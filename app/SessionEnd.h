#pragma once
// The forms the end of the user's session takes on Linux, turned into one
// call on the UI thread. A logout or a shutdown with no session manager to
// ask first sends SIGTERM; a closed terminal sends SIGHUP; and the X server
// may simply go away. Left alone, each ends the program at once and the
// unsaved changes are lost.
//
// The signals arrive through the GLib main loop that wx runs, so the call
// comes from the loop, never from inside a signal handler. The loss of the
// display cannot wait for the loop (Xlib ends the process once its handler
// returns), so that call comes from inside the X call that noticed it, on
// the UI thread, and the process ends right after it.
//
// A signal ignored when the watch starts (SIGHUP under nohup) is left
// ignored.
//
// During the start the same signals end the process at once, with the
// normal exit code (EndAtOnceWhileStarting), or the failure one once a
// failure ended the run (MarkRunFailed): no project is open yet, and
// nothing can be lost. The start is over once WebKit's processes for the
// web views have come up (CWebProcessesStarted): WebKit reads, from the
// loop, a word each of them sends as it starts, and ends the program with a
// trap when one ended before it had sent it, as one does when the session's
// end reaches every process of the session at once. Only from then on does
// a signal wait for the loop (WatchSignals), and only until the watch goes,
// after the loop's end: from then on the signals end the process at once
// again.

// Standard headers
#include <functional>

// Makes SIGTERM and SIGHUP (unless ignored) end the process at once, with
// SessionEndExitCode. Called first in main; CSessionEndWatch::WatchSignals
// puts the saving path in its place.
void EndAtOnceWhileStarting();

// Ends the process now, without the clean-up of a normal end (the windows,
// the threads it would wait for), but with the program's working folders
// removed. Safe in a signal handler.
[[noreturn]] void EndProcessAtOnce(int exitCode);

// A failure ended the run (its box may still be open): a session's end
// from now on, during the start too, ends the process with the failure exit
// code, not with the normal one. Safe from any thread.
void MarkRunFailed();
// The exit code a session's end ends the process with.
int SessionEndExitCode();

class CSessionEndWatch
{
public:
    using Handler = std::function<void()>;
    // onSignal: SIGTERM or SIGHUP arrived (once; later ones change
    // nothing), from WatchSignals on. onDisplayLost: the connection to the X
    // server broke; the process ends with a failure exit code when it
    // returns. One watch at a time.
    CSessionEndWatch(Handler onSignal, Handler onDisplayLost);
    ~CSessionEndWatch();
    CSessionEndWatch(const CSessionEndWatch&) = delete;
    CSessionEndWatch& operator=(const CSessionEndWatch&) = delete;

    // The start is over: the signals come to onSignal through the loop
    // from now on. Once.
    void WatchSignals();

    // True when the handler runs in an event loop nested in another: a
    // modal dialog (wx's own, or a native one such as GTK's message box)
    // or another wait holds a handler further down, which goes on with its
    // window when the wait returns. The windows must not go then.
    static bool CalledInsideAWait();

private:
    Handler m_onSignal;
    Handler m_onDisplayLost;
    bool m_signalled = false;
    unsigned m_sources[2] = {};
    void* m_previousIOErrorHandler = nullptr;
};
