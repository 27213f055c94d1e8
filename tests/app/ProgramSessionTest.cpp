// The built program's start and end, run as a user runs it: a start that
// no other thread can upset, and a session's end (a signal, or the display
// going away) that keeps the project.

// Standard headers
#include "BuildPaths.h"
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

// Third-party
#include <gtest/gtest.h>

// wx
#include <wx/uiaction.h>

// Ours
#include "ProgramRun.h"
#include "support/ReadBytes.h"

namespace {

namespace fs = std::filesystem;

std::string DescribeStatus(int status)
{
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    return "exit code " + std::to_string(WEXITSTATUS(status));
}

// The folder a session gives its programs for their working files
// ($XDG_RUNTIME_DIR), private to the user, and the program's working
// folders in it: every end of the program must take them away, also one
// that cannot wait for the windows (a dialog up, the start not over, the
// display gone).
class CRuntimeFolder
{
public:
    CRuntimeFolder() { fs::permissions(m_folder.Path(), fs::perms::owner_all, fs::perm_options::replace); }

    std::string Entry() const { return "XDG_RUNTIME_DIR=" + m_folder.Path(); }

    std::vector<std::string> WorkingFolders() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_folder.Path()))
            if (entry.path().filename().string().starts_with("zlq_tmp_"))
                found.push_back(entry.path().filename().string());
        return found;
    }

private:
    CScratchFolder m_folder;
};

std::string Listed(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

// glibc's getenv is not safe against a setenv on another thread: a start
// where the picture library started on its own thread while the environment
// was still being written crashed about one time in ten. The probe notes
// each write and the library's start in the order they happen, so the
// order shows whether the two could overlap, on any machine, every time.
TEST(ProgramStartTest, TheEnvironmentIsFinalBeforeThePictureLibraryStartsAside)
{
    CScratchFolder notes;
    const std::string log = notes / "environment.log";
    std::vector<std::string> environment = PreloadEnvironment(ORV_BUILD_DIR "/tests/liborv_environment_probe.so");
    environment.push_back("ORV_PROBE_LOG=" + log);
    CProgramRun program(environment);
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

// A display named but not to be had (no server there, or one that refuses
// the program) ends the start with one line that names it and a failure
// exit code. wx's own report of it went to a message box, which needs a
// display: GTK ended the process with a trap instead, and said only that.
struct SUnopenedDisplay
{
    const char* name;
    bool serverThere;
};

void PrintTo(const SUnopenedDisplay& display, std::ostream* out)
{
    *out << display.name;
}

class ProgramUnopenedDisplayTest : public testing::TestWithParam<SUnopenedDisplay>
{
};

TEST_P(ProgramUnopenedDisplayTest, SaysSoInOneLineAndFails)
{
    CScratchFolder keys;
    std::optional<CDisplayServer> server;
    std::string display = UnusedDisplayName();
    if (GetParam().serverThere) {
        // A server that lets in only who has its key; the program has none.
        // (An authority file holds, for each key, its address family and
        // four counted fields: address, display number, kind and key.)
        const auto field = [](const std::string& text) {
            return std::string{char(text.size() >> 8), char(text.size() & 0xff)} + text;
        };
        const std::string key = keys / "server.auth";
        std::ofstream(key, std::ios::binary) << std::string{'\x01', '\x00'} + field("localhost") + field("0") +
                                                    field("MIT-MAGIC-COOKIE-1") + field(std::string(16, 'k'));
        server.emplace(std::vector<std::string>{"-auth", key});
        ASSERT_FALSE(server->Name().empty());
        display = server->Name();
    }
    CProgramRun program({"DISPLAY=" + display, "WAYLAND_DISPLAY", "XAUTHORITY=" + keys / "none.auth"});
    const auto status = program.WaitForEnd();
    ASSERT_TRUE(status) << "the program ended\n" << program.ErrorOutput();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeStatus(*status);
    const std::string output = program.ErrorOutput();
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line:\n" << output;
    EXPECT_EQ(output.rfind("orvelstrand: cannot open display " + display + ":", 0), 0u) << output;
}

INSTANTIATE_TEST_SUITE_P(Displays, ProgramUnopenedDisplayTest,
                         testing::Values(SUnopenedDisplay{"NoServer", false}, SUnopenedDisplay{"Refused", true}),
                         [](const testing::TestParamInfo<SUnopenedDisplay>& info) {
                             return std::string(info.param.name);
                         });

// A start that cannot go on for want of something outside the program
// says what is missing and what to do, in its box and once on standard
// error, and ends as failed; not as an internal failure to report to
// support. A copy of the program taken out of its build folder without the
// data an install puts beside it finds neither layouts nor styles, and says
// both (with one of them, it names the other); a broken layout there says what is wrong with it instead; a
// temporary folder where no folder can be made (below a file: that stops
// root as well, where a folder's permission bits would not) is named with
// the variable that named it.
enum class EStartWant
{
    LayoutsAndStyles,
    Layouts,
    Styles,
    AnUnbrokenLayout,
    AWritableTemporaryFolder,
};

struct SStartFailure
{
    const char* name;
    EStartWant want;
};

void PrintTo(const SStartFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class ProgramStartFailureTest : public testing::TestWithParam<SStartFailure>
{
};

TEST_P(ProgramStartFailureTest, SaysWhatIsMissingAndWhatToDo)
{
    const EStartWant want = GetParam().want;
    CScratchFolder copy;
    std::string executable;
    std::vector<std::string> environment;
    std::vector<std::string> expected;
    const std::string install = "cmake --install build --prefix ~/.local";
    if (want == EStartWant::AWritableTemporaryFolder) {
        std::ofstream(copy / "file") << "not a folder";
        environment = {"XDG_RUNTIME_DIR", "TMPDIR=" + copy / "file/tmp"};
        expected = {"Orvelstrand cannot make its working folder in the temporary folder " + copy / "file/tmp" +
                        ": " + copy / "file" + " is not a folder.",
                    "it takes the folder from TMPDIR", "\"TMPDIR=~/tmp orvelstrand\""};
    } else {
        fs::create_directories(copy / "bin");
        executable = copy / "bin/orvelstrand";
        fs::copy_file(ORV_PROGRAM, executable);
        if (want == EStartWant::LayoutsAndStyles) {
            expected = {"Orvelstrand found none of its page layouts and none of its styles.", copy / "bin/Templates",
                        copy / "share/orvelstrand/Templates", copy / "bin/Styles", copy / "share/orvelstrand/Styles",
                        install};
        } else if (want == EStartWant::Layouts) {
            fs::copy(ORV_SOURCE_DIR "/data/Styles", copy / "bin/Styles", fs::copy_options::recursive);
            expected = {"Orvelstrand found none of its page layouts.", copy / "bin/Templates",
                        copy / "share/orvelstrand/Templates", install};
        } else if (want == EStartWant::Styles) {
            fs::copy(ORV_SOURCE_DIR "/data/Templates", copy / "bin/Templates", fs::copy_options::recursive);
            expected = {"Orvelstrand found none of its styles.", copy / "bin/Styles",
                        copy / "share/orvelstrand/Styles", install};
        } else {
            fs::create_directories(copy / "bin/Templates");
            std::ofstream(copy / "bin/Templates/Broken.xml") << "<template";
            expected = {copy / "bin/Templates/Broken.xml"};
        }
    }
    CProgramRun program(environment, {}, CProgramRun::EGroup::Shared, executable);
    CProgramWindows windows(program.Pid());
    ASSERT_TRUE(windows.WaitForDialog()) << program.ErrorOutput();
    // The text is on standard error before the box shows; the box waits
    // for the user, and a session's end ends the program without it.
    program.Signal(SIGTERM);
    const auto status = program.WaitForEnd(std::chrono::seconds(60));
    ASSERT_TRUE(status) << "the program ended\n" << program.ErrorOutput();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeStatus(*status);
    const std::string output = program.ErrorOutput();
    for (const std::string& text : expected) {
        const auto at = output.find(text);
        EXPECT_NE(at, std::string::npos) << text << "\nin:\n" << output;
        if (at != std::string::npos) {
            EXPECT_EQ(output.find(text, at + 1), std::string::npos) << "said once:\n" << output;
        }
    }
    if (want != EStartWant::AnUnbrokenLayout) {
        EXPECT_EQ(output.find("Unexpected"), std::string::npos) << output;
        EXPECT_EQ(output.find("support"), std::string::npos) << output;
    }
}

INSTANTIATE_TEST_SUITE_P(Wants, ProgramStartFailureTest,
                         testing::Values(SStartFailure{"NoLayoutsNorStyles", EStartWant::LayoutsAndStyles},
                                         SStartFailure{"NoLayouts", EStartWant::Layouts},
                                         SStartFailure{"NoStyles", EStartWant::Styles},
                                         SStartFailure{"OnlyABrokenLayout", EStartWant::AnUnbrokenLayout},
                                         SStartFailure{"NoWritableTemporaryFolder",
                                                       EStartWant::AWritableTemporaryFolder}),
                         [](const testing::TestParamInfo<SStartFailure>& info) {
                             return std::string(info.param.name);
                         });

// Logout or shutdown without a session manager (SIGTERM) and a closed
// terminal (SIGHUP) end the session: the project is saved as at a close.
class ProgramSessionEndTest : public testing::TestWithParam<int>
{
};

TEST_P(ProgramSessionEndTest, SavesTheProjectAndEndsNormally)
{
    const CRuntimeFolder runtime;
    CProgramRun program({runtime.Entry()});
    ASSERT_TRUE(program.WaitForLine("page")) << program.ErrorOutput();
    ASSERT_FALSE(runtime.WorkingFolders().empty()) << "the program keeps its working files there";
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
    EXPECT_EQ(Listed(runtime.WorkingFolders()), "");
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

// A session's end that reaches every process of the session at once (a
// terminal's timeout, a session manager that ends them all) while WebKit
// still starts the processes of the web views: one of them ended before it
// had told WebKit it came up, and WebKit ended the program with a trap
// ("readPIDFromPeer: Unexpected short read"), in some of the starts so
// ended in their first seconds. Nothing is open yet that could be lost, and
// the program ends normally. The probe holds each of WebKit's processes
// before it can say it came up; the end comes once the program handles the
// signal itself (before, the signal's default ends it, and WebKit has no
// say). A closed terminal hangs up its whole group the same way.
TEST_P(ProgramSessionEndTest, EndsNormallyWhileWebKitStartsItsProcesses)
{
    const CRuntimeFolder runtime;
    std::vector<std::string> environment = PreloadEnvironment(ORV_BUILD_DIR "/tests/liborv_webkit_start_hold.so");
    environment.push_back(runtime.Entry());
    CProgramRun program(environment, {}, CProgramRun::EGroup::Own);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!(InSignalSet(program.Pid(), "SigCgt", GetParam()) && !StoppedChildren(program.Pid()).empty())) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "a WebKit process held as it starts, the signal handled\n" << program.ErrorOutput();
        // A child's stop gives no descriptor to wait on; the check is cheap.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(runtime.WorkingFolders().empty()) << "the program keeps its working files there";

    program.SignalGroup(GetParam());
    // The held processes go on, and the signal ends them as they start.
    program.SignalGroup(SIGCONT);
    const auto status = program.WaitForEnd();
    ASSERT_TRUE(status) << "the program ended\n" << program.ErrorOutput();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
    EXPECT_EQ(program.ErrorOutput(), "");
    EXPECT_EQ(Listed(runtime.WorkingFolders()), "");
}

// A session end while a dialog is open: its loop (wx's own, or GTK's for a
// message box, which wx does not see) runs inside a handler that goes on
// with the main window once the dialog returns. The window was closed under
// a message box, the process stayed, and OK ended it with a crash.
//
// The dialog may be the box of a failure that ended the run, waiting for
// the user: the session's end ends the program without it, and as the
// failure the run was, never with the normal exit code that tells whoever
// started it that all went well.
enum class EFailure
{
    None,
    // The start fails before a project is open: the program's temporary
    // folder cannot be made.
    Start,
    // The user's Ctrl+O fails on the open project: the file chooser cannot
    // be made, a failure nothing in the program expects (a probe).
    Command,
};

struct SDialogAtSessionEnd
{
    const char* name;
    // The key pressed with Ctrl on the main window to bring the dialog up;
    // none: the start shows one itself (a recovery copy kept last time, or
    // the start's failure).
    char key;
    int signal;
    EFailure failure = EFailure::None;
};

void PrintTo(const SDialogAtSessionEnd& dialog, std::ostream* out)
{
    *out << dialog.name;
}

class ProgramDialogAtSessionEndTest : public testing::TestWithParam<SDialogAtSessionEnd>
{
};

TEST_P(ProgramDialogAtSessionEndTest, SavesAndEnds)
{
    const EFailure failure = GetParam().failure;
    CScratchFolder data;
    const CRuntimeFolder runtime;
    std::vector<std::string> environment = {"XDG_DATA_HOME=" + data.Path(), runtime.Entry()};
    if (failure == EFailure::Start) {
        // A file where the temporary folder's parent should be.
        std::ofstream(data / "file") << "not a folder";
        environment.insert(environment.end(), {"XDG_RUNTIME_DIR", "TMPDIR=" + data / "file/tmp"});
    } else if (failure == EFailure::Command) {
        const std::vector<std::string> probe =
            PreloadEnvironment(ORV_BUILD_DIR "/tests/liborv_file_chooser_failure.so");
        environment.insert(environment.end(), probe.begin(), probe.end());
    } else if (!GetParam().key) {
        fs::create_directories(data / "orvelstrand/recovered");
        std::ofstream(data / "orvelstrand/recovered/recovered.txt")
            << data / "orvelstrand/recovered/Trip.gallery" << '\t' << "/lost/Trip.gallery" << '\n';
    }
    CProgramRun program(environment);
    CProgramWindows windows(program.Pid());
    if (GetParam().key) {
        ASSERT_TRUE(program.WaitForLine("page")) << program.ErrorOutput();
        ASSERT_TRUE(windows.FocusMainWindow());
        wxUIActionSimulator().Char(GetParam().key, wxMOD_CONTROL);
    }
    ASSERT_TRUE(windows.WaitForDialog()) << program.ErrorOutput();
    // A failed start has no project to save.
    const bool projectOpen = failure != EFailure::Start;
    const std::string project = program.DefaultProject();
    if (projectOpen) {
        ASSERT_TRUE(fs::exists(project));
        fs::remove(project);
        ASSERT_FALSE(runtime.WorkingFolders().empty()) << "the program keeps its working files there";
    }

    program.Signal(GetParam().signal);
    const auto status = program.WaitForEnd(std::chrono::seconds(60));
    ASSERT_TRUE(status) << "the program ended\n" << program.ErrorOutput();
    const int code = failure == EFailure::None ? 0 : 1;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == code) << DescribeStatus(*status);
    if (projectOpen) {
        EXPECT_TRUE(fs::exists(project)) << "the project was saved";
        EXPECT_NE(ReadBytes(program.Folder() / "config/orvelstrand/registry.xml").find(project), std::string::npos)
            << "the recent list was saved";
    }
    EXPECT_EQ(Listed(runtime.WorkingFolders()), "");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ProgramDialogAtSessionEndTest,
                         testing::Values(
                             // GTK's message box, its loop GTK's own.
                             SDialogAtSessionEnd{"StartNoticeTerminate", 0, SIGTERM},
                             SDialogAtSessionEnd{"StartNoticeHangUp", 0, SIGHUP},
                             // A dialog of the program's own, in wx's loop.
                             SDialogAtSessionEnd{"NewGalleryTerminate", 'n', SIGTERM},
                             // GTK's file chooser, in wx's loop.
                             SDialogAtSessionEnd{"OpenFileHangUp", 'o', SIGHUP},
                             // A failure's box (GTK's message box) while the
                             // start's own handler of the signals is in place.
                             SDialogAtSessionEnd{"StartFailureTerminate", 0, SIGTERM, EFailure::Start},
                             SDialogAtSessionEnd{"StartFailureHangUp", 0, SIGHUP, EFailure::Start},
                             // One over the open project, the signal through
                             // the program's loop.
                             SDialogAtSessionEnd{"CommandFailureTerminate", 'o', SIGTERM, EFailure::Command},
                             SDialogAtSessionEnd{"CommandFailureHangUp", 'o', SIGHUP, EFailure::Command}),
                         [](const testing::TestParamInfo<SDialogAtSessionEnd>& info) {
                             return std::string(info.param.name);
                         });

// A failure that ends the program shows one box, whatever follows it: more
// failures came behind it (notifications queued behind the one that failed,
// delivered by the box's own loop) and each opened another box, one inside
// another's loop; once the window had closed under them, a session's end
// did nothing, and a logout waited on the boxes. The failures after the
// first are on standard error only, and the program ends as failed when the
// session ends with the box up, or when the box is answered. The probe makes
// Ctrl+O fail, and that failure bring a second one through the program's
// handling of events, which tells when it came back to the loop.
struct SFailureEnd
{
    const char* name;
    // The signal that ends the session while the box shows; none: the
    // user answers the box, and the session ends once the window is gone.
    int signal;
};

void PrintTo(const SFailureEnd& end, std::ostream* out)
{
    *out << end.name;
}

class ProgramFailureEndTest : public testing::TestWithParam<SFailureEnd>
{
};

TEST_P(ProgramFailureEndTest, ShowsOneBoxAndEndsAsFailed)
{
    std::vector<std::string> environment =
        PreloadEnvironment(ORV_BUILD_DIR "/tests/liborv_file_chooser_failure.so");
    environment.push_back("ORV_PROBE_FAILURE_AGAIN=" ORV_BUILD_DIR "/tests/liborv_failure_again.so");
    const CRuntimeFolder runtime;
    environment.push_back(runtime.Entry());
    CProgramRun program(environment);
    CProgramWindows windows(program.Pid());
    ASSERT_TRUE(program.WaitForLine("page")) << program.ErrorOutput();
    const std::string project = program.DefaultProject();
    ASSERT_TRUE(fs::exists(project));
    fs::remove(project);
    ASSERT_TRUE(windows.FocusMainWindow());
    wxUIActionSimulator().Char('o', wxMOD_CONTROL);
    ASSERT_TRUE(windows.WaitForDialog()) << program.ErrorOutput();
    ASSERT_TRUE(program.WaitForLine("failed again"))
        << "the second failure, which came while the first one's box shows, went back to the loop\n"
        << program.ErrorOutput();
    EXPECT_EQ(windows.DialogsShown(), 1u);
    ASSERT_FALSE(runtime.WorkingFolders().empty()) << "the program keeps its working files there";

    if (GetParam().signal) {
        program.Signal(GetParam().signal);
    } else {
        ASSERT_TRUE(windows.FocusDialog());
        wxUIActionSimulator().Char(WXK_RETURN);
        ASSERT_TRUE(windows.WaitForNoMainWindow()) << program.ErrorOutput();
        // The program may have ended already; it is not reaped until the
        // wait below.
        program.Signal(SIGTERM);
    }
    const auto status = program.WaitForEnd(std::chrono::seconds(60));
    ASSERT_TRUE(status) << "the program ended\n" << program.ErrorOutput();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << DescribeStatus(*status);
    EXPECT_TRUE(fs::exists(project)) << "the project was saved";
    const std::string output = program.ErrorOutput();
    for (const std::string text : {"The file chooser could not be made", "A second failure came"}) {
        const auto at = output.find(text);
        EXPECT_NE(at, std::string::npos) << text << "\nin:\n" << output;
        if (at != std::string::npos) {
            EXPECT_EQ(output.find(text, at + 1), std::string::npos) << "said once:\n" << output;
        }
    }
    EXPECT_EQ(Listed(runtime.WorkingFolders()), "");
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramFailureEndTest,
                         testing::Values(SFailureEnd{"TerminateWhileTheBoxShows", SIGTERM},
                                         SFailureEnd{"HangUpWhileTheBoxShows", SIGHUP},
                                         SFailureEnd{"BoxAnswered", 0}),
                         [](const testing::TestParamInfo<SFailureEnd>& info) {
                             return std::string(info.param.name);
                         });

// An argument beginning with "-" is an option, answered before anything
// starts: never a project's name (a project "--help" was made, written into
// the working folder at the close and put on the recent list). Nothing is
// written, and no display is needed.
struct SOption
{
    const char* name;
    std::vector<std::string> arguments;
    int code;
    // Whether the answer is on standard error (standard output otherwise;
    // the other stream stays empty), what it begins with, and whether the
    // usage is in it.
    bool onError;
    std::string begins;
    bool usage;
};

void PrintTo(const SOption& option, std::ostream* out)
{
    *out << option.name;
}

class ProgramOptionTest : public testing::TestWithParam<SOption>
{
};

TEST_P(ProgramOptionTest, AnswersAndWritesNothing)
{
    const SOption& option = GetParam();
    CProgramRun program({"DISPLAY", "WAYLAND_DISPLAY"}, {}, CProgramRun::EGroup::Shared, {}, option.arguments);
    const auto status = program.WaitForEnd();
    ASSERT_TRUE(status) << "the program ended\n" << program.ErrorOutput();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == option.code) << DescribeStatus(*status);
    const std::string output = program.RemainingOutput();
    const std::string error = program.ErrorOutput();
    const std::string& answer = option.onError ? error : output;
    EXPECT_EQ(answer.rfind(option.begins, 0), 0u) << answer;
    EXPECT_EQ(answer.find("Usage: orvelstrand [PROJECT.gallery]\n") != std::string::npos, option.usage) << answer;
    EXPECT_EQ(option.onError ? output : error, "");
    // Neither a project (in the working folder, which is the home folder,
    // or the default one) nor settings nor a recent list.
    for (const char* folder : {"home", "config", "data"})
        EXPECT_TRUE(fs::is_empty(program.Folder() / folder)) << folder;
}

INSTANTIATE_TEST_SUITE_P(
    Options, ProgramOptionTest,
    testing::Values(SOption{"Help", {"--help"}, 0, false, "Usage: ", true},
                    SOption{"ShortHelp", {"-h"}, 0, false, "Usage: ", true},
                    SOption{"HelpAfterAProject", {"Trip.gallery", "--help"}, 0, false, "Usage: ", true},
                    SOption{"Version", {"--version"}, 0, false, "Orvelstrand 2.0 build 122.\n", false},
                    SOption{"Unknown", {"--bogus"}, 2, true, "orvelstrand: unknown option --bogus\n", true},
                    SOption{"UnknownBeforeHelp", {"-x", "--help"}, 2, true, "orvelstrand: unknown option -x\n", true},
                    SOption{"UnknownAfterAProject", {"Trip.gallery", "-"}, 2, true, "orvelstrand: unknown option -\n",
                            true}),
    [](const testing::TestParamInfo<SOption>& info) { return std::string(info.param.name); });

// After "--", an argument beginning with "-" is a project's name like any
// other.
TEST(ProgramOptionTest, AProjectNamedLikeAnOptionOpensAfterTheEndOfOptions)
{
    CProgramRun program({}, {}, CProgramRun::EGroup::Shared, {}, {"--", "--help.gallery"});
    ASSERT_TRUE(program.WaitForLine("page")) << program.ErrorOutput();
    program.Signal(SIGTERM);
    const auto status = program.WaitForEnd();
    ASSERT_TRUE(status) << "the program ended\n" << program.ErrorOutput();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
    const std::string project = program.Folder() / "home/--help.gallery";
    EXPECT_TRUE(fs::exists(project)) << "the project was made in the working folder";
    EXPECT_NE(ReadBytes(program.Folder() / "config/orvelstrand/registry.xml").find(project), std::string::npos)
        << "and put on the recent list";
    EXPECT_FALSE(fs::exists(program.Folder() / "home/--"));
}

// Started under nohup, the program is meant to outlive its terminal: the
// hang-up it was started ignoring stays ignored, and the end comes another
// way.
TEST(ProgramSessionEndTest, AHangUpIgnoredAtTheStartStaysIgnored)
{
    CProgramRun program({}, {"nohup"});
    ASSERT_TRUE(program.WaitForLine("page")) << program.ErrorOutput();
    EXPECT_TRUE(InSignalSet(program.Pid(), "SigIgn", SIGHUP)) << "SIGHUP ignored";

    const std::string project = program.DefaultProject();
    fs::remove(project);
    program.Signal(SIGHUP);
    program.Signal(SIGTERM);
    const auto end = program.WaitForEnd();
    ASSERT_TRUE(end) << "the program ended\n" << program.ErrorOutput();
    EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 0) << DescribeStatus(*end);
    EXPECT_TRUE(fs::exists(project)) << "the project was saved";
}

// The X server going away (the X session ended under the program) is the
// session's end too.
TEST(ProgramSessionEndTest, SavesTheProjectWhenTheDisplayGoesAway)
{
    CDisplayServer display;
    ASSERT_FALSE(display.Name().empty());
    const CRuntimeFolder runtime;
    CProgramRun program({"DISPLAY=" + display.Name(), runtime.Entry()});
    ASSERT_TRUE(program.WaitForLine("page")) << program.ErrorOutput();
    ASSERT_FALSE(runtime.WorkingFolders().empty()) << "the program keeps its working files there";
    const std::string project = program.DefaultProject();
    ASSERT_TRUE(fs::exists(project));
    fs::remove(project);

    display.Stop();
    const auto status = program.WaitForEnd();
    ASSERT_TRUE(status) << "the program ended\n" << program.ErrorOutput();
    EXPECT_TRUE(WIFEXITED(*status)) << DescribeStatus(*status);
    EXPECT_TRUE(fs::exists(project)) << "the project was saved";
    EXPECT_EQ(Listed(runtime.WorkingFolders()), "");
}

} // namespace
