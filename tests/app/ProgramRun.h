#pragma once
// The built program (ORV_PROGRAM) run as a user starts it, for the tests of
// its start and its end: a home, configuration, data and cache folder of its
// own in a scratch folder, its standard output read line by line as it
// comes, its standard error kept in a file, signals sent to it and its end
// awaited. With ORV_REPORT_FIRST_PAGE set it writes "page" once the pages
// view shows its first page, which is when a user could start editing.
//
//   CProgramRun program;                      // started on $DISPLAY
//   ASSERT_TRUE(program.WaitForLine("page"));
//   program.Signal(SIGTERM);
//   const auto status = program.WaitForEnd(); // the wait status
//
// Every wait is bounded; a program still running when the object goes is
// killed.

// Standard headers
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// Ours
#include "support/ScratchFolder.h"

class CProgramRun
{
public:
    // Whether the program leads a process group of its own, as a session's
    // first program does, which the session's end reaches with all the
    // processes the program started.
    enum class EGroup { Shared, Own };

    // environment: NAME=VALUE entries added to (or replacing in) the test's
    // own environment, after the scratch folders; a NAME alone takes the
    // variable away. launcher: a command that
    // starts the program in its place (as "nohup" does), found on PATH.
    // program: the executable to run, when not the built one (a copy of it
    // elsewhere). arguments: its command line after its name. It runs in
    // its home folder.
    explicit CProgramRun(const std::vector<std::string>& environment = {},
                         const std::vector<std::string>& launcher = {}, EGroup group = EGroup::Shared,
                         const std::string& program = {}, const std::vector<std::string>& arguments = {});
    ~CProgramRun();
    CProgramRun(const CProgramRun&) = delete;
    CProgramRun& operator=(const CProgramRun&) = delete;

    pid_t Pid() const { return m_pid; }
    // The scratch folder the program's home and XDG folders are in.
    const CScratchFolder& Folder() const { return m_folder; }
    // The project the program opens when it has no other: the default one
    // under its home folder.
    std::string DefaultProject() const;

    // Waits until the program wrote that line to its standard output; false
    // when it ended or the limit passed first.
    bool WaitForLine(const std::string& line, std::chrono::seconds limit = std::chrono::seconds(120));
    void Signal(int signal) const;
    // To the program's own process group (EGroup::Own): the program and
    // every process it started that is still in it.
    void SignalGroup(int signal) const;
    // Waits for the program's end: its wait status, or nothing when the
    // limit passed first.
    std::optional<int> WaitForEnd(std::chrono::seconds limit = std::chrono::seconds(120));
    // What it wrote to standard error so far.
    std::string ErrorOutput() const;
    // What it wrote to standard output and no wait for a line took, up to
    // the output's end (the program and all it started ended).
    std::string RemainingOutput(std::chrono::seconds limit = std::chrono::seconds(120));

private:
    CScratchFolder m_folder;
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_pending;
    std::optional<int> m_status;
    bool m_ownGroup = false;
};

// The environment entries that preload the library (a path) into the
// program, and so into every process it starts.
std::vector<std::string> PreloadEnvironment(const std::string& library);

// The processes the program started (its children) that are stopped.
std::vector<pid_t> StoppedChildren(pid_t program);

// Whether the signal is in one of the process's signal sets as the system
// shows them: "SigCgt" (it has a handler of its own), "SigIgn" (ignored),
// "SigBlk" (blocked by its first thread).
bool InSignalSet(pid_t process, const std::string& set, int signal);

// A virtual display (Xvfb) of the test's own, which the test can take away
// from a program drawing on it.
class CDisplayServer
{
public:
    // options: more of the server's options (such as an "-auth" file).
    explicit CDisplayServer(const std::vector<std::string>& options = {});
    ~CDisplayServer();
    CDisplayServer(const CDisplayServer&) = delete;
    CDisplayServer& operator=(const CDisplayServer&) = delete;

    // ":<number>", or empty when the server did not start.
    const std::string& Name() const { return m_name; }
    // Ends the server, as when the X session ends.
    void Stop();

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// A display number with no server on it (no socket and no lock file), for
// a start whose display is not there.
std::string UnusedDisplayName();

using Display = struct _XDisplay;

// The program's top-level windows as the display server sees them, through
// a connection of the test's own to $DISPLAY (the program's display too):
// what a user sees on the screen, whichever toolkit made it.
class CProgramWindows
{
public:
    explicit CProgramWindows(pid_t program);
    ~CProgramWindows();
    CProgramWindows(const CProgramWindows&) = delete;
    CProgramWindows& operator=(const CProgramWindows&) = delete;

    // Waits until the program shows a dialog window (a message box, a file
    // chooser, one of its own dialogs); false when the limit passed first.
    bool WaitForDialog(std::chrono::seconds limit = std::chrono::seconds(120));
    // Gives the keyboard focus to the program's main window, as a click on
    // it would; false when it shows none.
    bool FocusMainWindow();
    // The same for a dialog window, for the keys that answer it.
    bool FocusDialog();
    // How many dialog windows the program shows now.
    std::size_t DialogsShown() const;
    // Waits until the program shows no main window (it closed it, or
    // ended); false when the limit passed first.
    bool WaitForNoMainWindow(std::chrono::seconds limit = std::chrono::seconds(120));

private:
    // The shown top-level windows of the program whose type is that one
    // ("_NET_WM_WINDOW_TYPE_DIALOG", ...).
    std::vector<unsigned long> Shown(const char* type) const;
    // Gives the keyboard focus to the first shown window of that type.
    bool Focus(const char* type);
    // Waits until whether a window of that type shows is as wanted.
    bool WaitForShown(const char* type, bool shown, std::chrono::seconds limit);

    Display* m_display = nullptr;
    pid_t m_program;
};

// A window manager (Debian's openbox) on the display the test runs on, as
// on a user's desktop: it places, frames and sizes the program's windows,
// which GTK then lays out at the size the manager gives. Without one, GTK
// lays a window out once at the size it asked for, and layouts that go
// wrong only on a resize never show.
class CWindowManager
{
public:
    // Starts it on $DISPLAY and waits until it manages the screen.
    CWindowManager();
    ~CWindowManager();
    CWindowManager(const CWindowManager&) = delete;
    CWindowManager& operator=(const CWindowManager&) = delete;

    // Whether it took the screen over.
    bool IsManaging() const { return m_managing; }
    // What it wrote to standard error so far.
    std::string ErrorOutput() const;
    // What it wrote to standard output and no wait for a line took, up to
    // the output's end (the program and all it started ended).
    std::string RemainingOutput(std::chrono::seconds limit = std::chrono::seconds(120));

private:
    CScratchFolder m_folder;
    pid_t m_pid = -1;
    bool m_managing = false;
};
