// The built program's start and end, run as a user runs it: a start that
// no other thread can upset, and a session's end (a signal, or the display
// going away) that keeps the project.

// Standard headers
#include "BuildPaths.h"
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

// Third-party
#include <gtest/gtest.h>

// Ours
#include "ProgramRun.h"
#include "support/ReadBytes.h"

namespace {

namespace fs = std::filesystem;

// glibc's getenv is not safe against a setenv on another thread: a start
// where the picture library started on its own thread while the environment
// was still being written crashed about one time in ten. The probe notes
// each write and the library's start in the order they happen, so the
// order shows whether the two could overlap, on any machine, every time.
TEST(ProgramStartTest, TheEnvironmentIsFinalBeforeThePictureLibraryStartsAside)
{
    CScratchFolder notes;
    const std::string log = notes / "environment.log";
    const char* asan = std::getenv("ASAN_OPTIONS");
    CProgramRun program({"LD_PRELOAD=" ORV_BUILD_DIR "/tests/liborv_environment_probe.so", "ORV_PROBE_LOG=" + log,
                         // A preloaded library comes before the sanitizer's
                         // run-time in a sanitizer build.
                         std::string("ASAN_OPTIONS=") + (asan ? asan + std::string(":") : "") +
                             "verify_asan_link_order=0"});
    ASSERT_TRUE(program.WaitForLine("page")) << program.ErrorOutput();

    std::istringstream lines(ReadBytes(log));
    bool started = false;
    std::vector<std::string> writes;
    std::vector<std::string> late;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        int pid = 0;
        std::string thread, what, name;
        fields >> pid >> thread >> what >> name;
        // The web views' own processes carry the probe too.
        if (pid != program.Pid())
            continue;
        if (what == "start") {
            started = true;
        } else {
            writes.push_back(thread + " " + name);
            if (started || thread != "main")
                late.push_back(thread + " " + name);
        }
    }
    ASSERT_TRUE(started) << "the probe saw the picture library start";
    EXPECT_FALSE(writes.empty()) << "the probe saw the writes wx and GTK make as they start";
    EXPECT_EQ(late, std::vector<std::string>{})
        << "environment writes on another thread or after the picture library began its start aside";
}

// A start says nothing on the terminal: each GTK warning there was a
// widget laid out wrongly (toolbars squeezed into panes a few pixels high
// before the splitters were placed). On a bare display GTK lays the window
// out once, at the size it asked for; a window manager frames it, gives it
// the work area and sizes it again as it maximizes it, which is where most
// such layouts went wrong.
class ProgramStartDisplayTest : public testing::TestWithParam<bool>
{
};

TEST_P(ProgramStartDisplayTest, StartsWithoutWarnings)
{
    std::optional<CWindowManager> manager;
    if (GetParam()) {
        manager.emplace();
        ASSERT_TRUE(manager->IsManaging()) << "openbox took the display over\n" << manager->ErrorOutput();
    }
    CProgramRun program;
    ASSERT_TRUE(program.WaitForLine("page")) << program.ErrorOutput();
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_EQ(program.ErrorOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Display, ProgramStartDisplayTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "UnderAWindowManager" : "Bare");
});

std::string DescribeStatus(int status)
{
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    return "exit code " + std::to_string(WEXITSTATUS(status));
}

// Logout or shutdown without a session manager (SIGTERM) and a closed
// terminal (SIGHUP) end the session: the project is saved as at a close.
class ProgramSessionEndTest : public testing::TestWithParam<int>
{
};

TEST_P(ProgramSessionEndTest, SavesTheProjectAndEndsNormally)
{
    CProgramRun program;
    ASSERT_TRUE(program.WaitForLine("page")) << program.ErrorOutput();
    const std::string project = program.DefaultProject();
    ASSERT_TRUE(fs::exists(project));
    // The file gone stands for changes not saved yet: only a save as the
    // session ends brings it back.
    fs::remove(project);

    program.Signal(GetParam());
    const auto status = program.WaitForEnd();
    ASSERT_TRUE(status) << "the program ended\n" << program.ErrorOutput();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
    EXPECT_TRUE(fs::exists(project)) << "the project was saved";
    EXPECT_NE(ReadBytes(program.Folder() / "config/orvelstrand/registry.xml").find(project), std::string::npos)
        << "the recent list was saved";
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramSessionEndTest, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "Terminate" : "HangUp");
                         });

TEST(ProgramSessionEndTest, KeepsARecoveryCopyWhenTheProjectCannotBeSaved)
{
    CProgramRun program;
    ASSERT_TRUE(program.WaitForLine("page")) << program.ErrorOutput();
    const std::string project = program.DefaultProject();
    fs::permissions(project, fs::perms::owner_read);
    const std::string before = ReadBytes(project);

    program.Signal(SIGTERM);
    const auto status = program.WaitForEnd();
    ASSERT_TRUE(status) << "the program ended: nobody is left to answer a question\n" << program.ErrorOutput();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
    EXPECT_EQ(ReadBytes(project), before) << "the read-only file was left as it is";

    const std::string recovered = program.Folder() / "data/orvelstrand/recovered";
    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(recovered))
        if (entry.path().extension() == ".gallery")
            copies.push_back(entry.path().string());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_FALSE(ReadBytes(copies[0]).empty());
    // The note the next start reads names the copy and the original.
    const std::string note = ReadBytes(recovered + "/recovered.txt");
    EXPECT_NE(note.find(copies[0]), std::string::npos) << note;
    EXPECT_NE(note.find(project), std::string::npos) << note;
}

// The X server going away (the X session ended under the program) is the
// session's end too.
TEST(ProgramSessionEndTest, SavesTheProjectWhenTheDisplayGoesAway)
{
    CDisplayServer display;
    ASSERT_FALSE(display.Name().empty());
    CProgramRun program({"DISPLAY=" + display.Name()});
    ASSERT_TRUE(program.WaitForLine("page")) << program.ErrorOutput();
    const std::string project = program.DefaultProject();
    ASSERT_TRUE(fs::exists(project));
    fs::remove(project);

    display.Stop();
    const auto status = program.WaitForEnd();
    ASSERT_TRUE(status) << "the program ended\n" << program.ErrorOutput();
    EXPECT_TRUE(WIFEXITED(*status)) << DescribeStatus(*status);
    EXPECT_TRUE(fs::exists(project)) << "the project was saved";
}

} // namespace
