// The window tests' own helpers, where a fault of theirs would show as a
// window test that fails now and then for no fault of the program.

// Standard headers
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

// POSIX
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Third-party
#include <glib.h>
#include <gtest/gtest.h>

// wx
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

// Ours
#include "WindowTestSupport.h"
#include "core/TempFolder.h"

TEST(WindowTestSupportTest, ModalDialogsAreAnsweredThroughTheTestingHook)
{
    int answer = 0;
    wxTEST_DIALOG(answer = wxMessageBox("Delete the picture?", "Question", wxYES_NO),
                  wxExpectModal<wxMessageDialog>(wxID_YES).Describe("the delete question"));
    EXPECT_EQ(answer, wxYES);
}

// A test that reads the display waits for a program that reads it; the
// repaint it looks for needs the events to go on meanwhile. The child here
// ends only once an event has been handled during the wait, and gives up
// after a while, failing, when that never happens. The events keep coming,
// as they do from a page at work, so that the child's end is seen between
// two of them.
TEST(WindowTestSupportTest, EventsGoOnWhileAChildProcessIsWaitedFor)
{
    const std::string flag = GetProcessTempFolder().GetPath().ToUtf8() + "events-went-on";
    std::remove(flag.c_str());
    const char* const script = "for i in $(seq 200); do [ -e \"$1\" ] && exit 0; sleep 0.05; done; exit 1";
    const char* argv[] = {"sh", "-c", script, "sh", flag.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    // What the display's loop has to do never ends while the wait lasts.
    struct SWork
    {
        std::string flag;
        int handled = 0;
    } work{flag};
    const guint source = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* const work = static_cast<SWork*>(data);
            if (work->handled++ == 0)
                std::ofstream(work->flag) << "handled\n";
            return G_SOURCE_CONTINUE;
        },
        &work);

    const int status = WaitForChild(pid);
    g_source_remove(source);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "wait status " << status << " after " << work.handled << " events handled during the wait";
    std::remove(flag.c_str());
}

// A child that never ends is killed at the limit and reaped: no wait
// outlasts it, and no process is left behind.
TEST(WindowTestSupportTest, AChildThatNeverEndsIsKilledAtTheLimit)
{
    const char* argv[] = {"sleep", "600", nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    EXPECT_EQ(WaitForChild(pid, std::chrono::milliseconds(200)), -1);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1) << "the child was reaped";
}

// A wait's limit holds while events keep coming: a page that never stops
// asking for frames (or a timer that is always due) must not keep a failing
// check waiting past its limit. The loop's work here ends by itself only
// long after the limit.
TEST(WindowTestSupportTest, AWaitEndsAtItsLimitThoughEventsNeverStop)
{
    struct SStream
    {
        std::chrono::steady_clock::time_point end;
        int handled = 0;
    } stream{std::chrono::steady_clock::now() + std::chrono::seconds(60)};
    const guint source = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* const stream = static_cast<SStream*>(data);
            ++stream->handled;
            return std::chrono::steady_clock::now() < stream->end ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        &stream);

    const bool done = RunUntil([] { return false; }, std::chrono::milliseconds(200));
    const bool streaming = std::chrono::steady_clock::now() < stream.end;
    if (g_main_context_find_source_by_id(nullptr, source))
        g_source_remove(source);
    EXPECT_FALSE(done);
    EXPECT_TRUE(streaming) << "the wait ended only when the events stopped, after " << stream.handled;
    EXPECT_GT(stream.handled, 0);
}
