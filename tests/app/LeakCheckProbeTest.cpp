// The leak check of the window tests must still see our own leaks: most
// window code runs inside a handler that wx, GTK and GLib call, so a leak
// of ours has their functions on its stack, and a suppression that names
// their libraries would hide it. The test runs itself as a child that
// leaks in such a handler, with the window tests' leak options, and wants
// the leak reported; the same child without the leak must report nothing.

// Standard headers
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// POSIX
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Third-party
#include <gtest/gtest.h>

// wx
#include <wx/button.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

// Ours
#include "BuildPaths.h"
#include "WindowTestSupport.h"
#include "support/ReadBytes.h"
#include "support/ScratchFolder.h"

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
#define ORV_LEAKS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_LEAKS_CHECKED 1
#endif
#endif

namespace {

constexpr char kProbeVariable[] = "ORV_LEAK_PROBE";
constexpr char kTestName[] = "LeakCheckProbeTest.ALeakOfOursInAHandlerIsReported";

// The pointer goes through a volatile store, so that the compiler keeps the
// allocation, and is then dropped: nothing reaches the block any more.
__attribute__((noinline)) void LeakInsideHandler()
{
    static char* volatile sink = nullptr;
    sink = new char[4096];
    std::memset(sink, 1, 4096);
    sink = nullptr;
}

// The child's part: a handler that wx dispatches, from a timer (GLib's main
// loop calls wx) or from a click on a button (GDK's event, a GTK signal,
// wx's event), leaks one block or, to show that the window alone leaves
// nothing to report, none.
void RunProbe(const std::string& probe)
{
    const std::string::size_type colon = probe.find(':');
    const std::string handler = probe.substr(0, colon);
    const bool leaks = colon != std::string::npos && probe.substr(colon + 1) == "leak";
    CTestFrame frame("leak probe", wxSize(300, 200));
    bool ran = false;
    auto leak = [&](wxEvent&) {
        if (leaks)
            LeakInsideHandler();
        ran = true;
    };
    wxTimer timer;
    if (handler == "timer")
    {
        timer.Bind(wxEVT_TIMER, leak);
        timer.StartOnce(10);
    }
    else if (handler == "click")
    {
        auto* button = new wxButton(frame.Panel(), wxID_ANY, "Leak");
        frame.Fill(button);
        button->Bind(wxEVT_BUTTON, leak);
        // The frame is painted, so on the display, before the pointer goes
        // there.
        auto painted = std::make_shared<bool>(false);
        frame.Panel()->Bind(wxEVT_PAINT, [painted](wxPaintEvent& event) {
            *painted = true;
            event.Skip();
        });
        frame.Panel()->Refresh();
        ASSERT_TRUE(RunUntil([&] { return *painted; }));
        wxUIActionSimulator user;
        user.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
        user.MouseClick();
    }
    else
    {
        FAIL() << "no such handler: " << handler;
    }
    ASSERT_TRUE(RunUntil([&] { return ran; }));
    std::printf("probe: the %s handler ran\n", handler.c_str());
    std::fflush(stdout);
}

struct CChildRun
{
    int status = -1;
    std::string output;
};

// This test program again, running only this test as the probe of the
// handler, with the window tests' suppressions; its output in one text.
// Used only where leaks are checked.
[[maybe_unused]] CChildRun RunChild(const std::string& handler, const std::string& outputPath)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string text = *entry;
        if (text.rfind(std::string(kProbeVariable) + "=", 0) != 0 && text.rfind("LSAN_OPTIONS=", 0) != 0 &&
            text.rfind("ASAN_OPTIONS=", 0) != 0)
            variables.push_back(text);
    }
    variables.push_back(std::string(kProbeVariable) + "=" + handler);
    // The options the window tests run with (tests/CMakeLists.txt).
    variables.push_back("LSAN_OPTIONS=" ORV_WINDOW_LSAN_OPTIONS);
    variables.push_back("ASAN_OPTIONS=detect_leaks=1:abort_on_error=0");
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::string program = "/proc/self/exe";
    std::string filter = std::string("--gtest_filter=") + kTestName;
    char* argv[] = {program.data(), filter.data(), nullptr};

    CChildRun run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
    {
        ADD_FAILURE() << "the probe did not start: " << std::strerror(error);
        return run;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) run.status = status;
    run.output = ReadBytes(outputPath);
    return run;
}

TEST(LeakCheckProbeTest, ALeakOfOursInAHandlerIsReported)
{
    if (const char* handler = std::getenv(kProbeVariable))
    {
        RunProbe(handler);
        return;
    }
#ifndef ORV_LEAKS_CHECKED
    GTEST_SKIP() << "leaks are checked in the sanitizer tree only";
#else
    struct SCase
    {
        const char* handler;
        bool leaks;
    };
    const SCase cases[] = {{"timer", true}, {"click", true}, {"click", false}};
    CScratchFolder scratch;
    int index = 0;
    for (const SCase& probe : cases)
    {
        const std::string name = std::string(probe.handler) + (probe.leaks ? ":leak" : ":none");
        SCOPED_TRACE(name);
        const CChildRun run = RunChild(name, scratch / ("probe-" + std::to_string(index++) + ".txt"));
        // The probe ran: the handler was called and its test passed.
        EXPECT_NE(run.output.find(std::string("probe: the ") + probe.handler + " handler ran"), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
        if (probe.leaks)
        {
            // The leak check saw the block and failed the process.
            EXPECT_NE(run.output.find("Direct leak of 4096 byte(s) in 1 object(s)"), std::string::npos)
                << run.output;
            EXPECT_NE(run.output.find("LeakInsideHandler"), std::string::npos) << run.output;
            EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) != 0) << run.status;
        }
        else
        {
            // What the window and the system's libraries keep is left out.
            EXPECT_EQ(run.output.find("LeakSanitizer"), std::string::npos) << run.output;
            EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
        }
    }
#endif
}

} // namespace
