#include "ProgramRun.h"

// Standard headers
#include "BuildPaths.h"
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Third-party
#include <X11/Xlib.h>
#include <gtest/gtest.h>

// Ours
#include "support/ReadBytes.h"
#include "support/WindowManagerStart.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The test's own environment with the NAME=VALUE entries of changes added
// or put in place of those of the same name, and without those named in
// removed.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes,
                                         const std::vector<std::string>& removed = {})
{
    std::map<std::string, std::string> variables;
    // A bare name among the changes takes the variable away.
    auto add = [&](const std::string& entry) {
        const auto equals = entry.find('=');
        if (equals == std::string::npos)
            variables.erase(entry);
        else
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    };
    for (char** entry = environ; *entry; ++entry)
        add(*entry);
    for (const std::string& name : removed)
        variables.erase(name);
    for (const std::string& entry : changes)
        add(entry);
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables)
        texts.push_back(name + "=" + value);
    return texts;
}

// The null-terminated array exec takes, pointing into texts.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A file of /proc about a process; empty when the process is gone, even in
// the middle of the read (where a stream's read would throw).
std::string ReadProcessFile(const std::string& path)
{
    std::string text;
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return text;
    char buffer[4096];
    for (ssize_t got; (got = read(file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(got));
    close(file);
    return text;
}

} // namespace

CProgramRun::CProgramRun(const std::vector<std::string>& environment, const std::vector<std::string>& launcher,
                         EGroup group, const std::string& program, const std::vector<std::string>& arguments)
    : m_ownGroup(group == EGroup::Own)
{
    namespace fs = std::filesystem;
    for (const char* name : {"home", "config", "data", "cache"})
        fs::create_directories(m_folder / name);
    std::vector<std::string> changes = {"HOME=" + m_folder / "home",
                                        "XDG_CONFIG_HOME=" + m_folder / "config",
                                        "XDG_DATA_HOME=" + m_folder / "data",
                                        "XDG_CACHE_HOME=" + m_folder / "cache",
                                        "ORVELSTRAND_MACHINE_STORE=" + m_folder / "machine/registry.xml",
                                        "ORV_REPORT_FIRST_PAGE=1"};
    changes.insert(changes.end(), environment.begin(), environment.end());
    std::vector<std::string> texts = EnvironmentWith(changes, {"ORVELSTRAND_USER_STORE"});
    std::vector<char*> envp = Pointers(texts);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    const std::string errorFile = m_folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Whatever it writes in its working folder stays in the scratch folder,
    // where a test can see it.
    const std::string home = m_folder / "home";
    posix_spawn_file_actions_addchdir_np(&actions, home.c_str());
    // The program starts with no signal blocked or ignored, whatever the
    // test program's own threads do with theirs.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (m_ownGroup) {
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);
    std::vector<std::string> command = launcher;
    command.push_back(program.empty() ? std::string(ORV_PROGRAM) : program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int failed = posix_spawnp(&m_pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    m_output = pipeEnds[0];
    if (failed != 0) {
        m_pid = -1;
        ADD_FAILURE() << "the program did not start: " << std::strerror(failed);
    }
}

CProgramRun::~CProgramRun()
{
    if (m_pid > 0 && !m_status) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    // What the program started and left behind goes with it.
    if (m_pid > 0 && m_ownGroup)
        kill(-m_pid, SIGKILL);
    if (m_output >= 0)
        close(m_output);
}

std::string CProgramRun::DefaultProject() const
{
    return m_folder / "home/Orvelstrand/My Orvelstrand.gallery";
}

bool CProgramRun::WaitForLine(const std::string& line, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        for (auto end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
            const std::string got = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (got == line)
                return true;
        }
        pollfd watched{m_output, POLLIN, 0};
        const int ready = poll(&watched, 1, MillisecondsLeft(deadline));
        if (ready <= 0)
            return false;
        char buffer[512];
        const ssize_t got = read(m_output, buffer, sizeof buffer);
        if (got <= 0)
            return false; // the program ended
        m_pending.append(buffer, std::size_t(got));
    }
}

void CProgramRun::Signal(int signal) const
{
    ASSERT_GT(m_pid, 0);
    ASSERT_EQ(kill(m_pid, signal), 0) << std::strerror(errno);
}

void CProgramRun::SignalGroup(int signal) const
{
    ASSERT_GT(m_pid, 0);
    ASSERT_TRUE(m_ownGroup) << "the program leads a group of its own";
    ASSERT_EQ(kill(-m_pid, signal), 0) << std::strerror(errno);
}

std::optional<int> CProgramRun::WaitForEnd(std::chrono::seconds limit)
{
    if (m_status || m_pid <= 0)
        return m_status;
    const auto deadline = Clock::now() + limit;
    do {
        int status = 0;
        const pid_t ended = waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid) {
            m_status = status;
            break;
        }
        // No descriptor tells of a child's end that poll could wait on
        // portably; the wait is short and checks the condition each time.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < deadline);
    return m_status;
}

std::string CProgramRun::ErrorOutput() const
{
    return ReadBytes(m_folder / "stderr.txt");
}

std::string CProgramRun::RemainingOutput(std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    std::string output = std::move(m_pending);
    m_pending.clear();
    for (;;) {
        pollfd watched{m_output, POLLIN, 0};
        if (poll(&watched, 1, MillisecondsLeft(deadline)) <= 0)
            return output;
        char buffer[512];
        const ssize_t got = read(m_output, buffer, sizeof buffer);
        if (got <= 0)
            return output;
        output.append(buffer, std::size_t(got));
    }
}

std::vector<std::string> PreloadEnvironment(const std::string& library)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {"LD_PRELOAD=" + library,
            // A preloaded library comes before the sanitizer's run-time in a
            // sanitizer build.
            std::string("ASAN_OPTIONS=") + (asan ? asan + std::string(":") : "") + "verify_asan_link_order=0"};
}

std::vector<pid_t> StoppedChildren(pid_t program)
{
    std::vector<pid_t> stopped;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "<pid> (<name>) <state> <parent> ...": the name may hold spaces
        // and parentheses, so the fields are read after its last ")".
        const std::string stat = ReadProcessFile(entry.path() / "stat");
        const auto end = stat.rfind(')');
        if (end == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(end + 1));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == program && state == 'T')
            stopped.push_back(pid_t(std::stol(name)));
    }
    return stopped;
}

bool InSignalSet(pid_t process, const std::string& set, int signal)
{
    std::istringstream status(ReadProcessFile("/proc/" + std::to_string(process) + "/status"));
    const std::string start = set + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(start, 0) == 0)
            return (std::stoull(line.substr(start.size()), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

CDisplayServer::CDisplayServer(const std::vector<std::string>& options)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    // The server picks a free display number itself and writes it to the
    // descriptor given, so that servers started side by side never race.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "Xvfb";
    std::vector<std::string> arguments = {program, "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten",
                                          "tcp"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv = Pointers(arguments);
    const int failed = posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (failed != 0) {
        m_pid = -1;
        close(pipeEnds[0]);
        ADD_FAILURE() << "Xvfb did not start: " << std::strerror(failed);
        return;
    }
    std::string number;
    pollfd watched{pipeEnds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (number.find('\n') == std::string::npos && poll(&watched, 1, MillisecondsLeft(deadline)) > 0) {
        char buffer[32];
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, std::size_t(got));
    }
    close(pipeEnds[0]);
    if (number.find('\n') == std::string::npos) {
        ADD_FAILURE() << "Xvfb gave no display number";
        return;
    }
    m_name = ":" + number.substr(0, number.find('\n'));
}

CDisplayServer::~CDisplayServer()
{
    Stop();
}

void CDisplayServer::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

std::string UnusedDisplayName()
{
    namespace fs = std::filesystem;
    // Far above the numbers servers started side by side take (the lowest
    // free ones).
    for (int number = 700;; ++number) {
        const std::string text = std::to_string(number);
        if (!fs::exists("/tmp/.X11-unix/X" + text) && !fs::exists("/tmp/.X" + text + "-lock"))
            return ":" + text;
    }
}

namespace {

// Windows of the program can go while they are looked at; the error that
// brings is no fault of the test's.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

CProgramWindows::CProgramWindows(pid_t program)
    : m_display(XOpenDisplay(nullptr)), m_program(program)
{
    if (!m_display) {
        ADD_FAILURE() << "the display did not open";
        return;
    }
    // Each window mapped on the screen is told of, so that a wait ends as
    // soon as the one it waits for shows.
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
}

CProgramWindows::~CProgramWindows()
{
    if (m_display)
        XCloseDisplay(m_display);
}

std::vector<unsigned long> CProgramWindows::Shown(const char* type) const
{
    std::vector<unsigned long> shown;
    if (!m_display)
        return shown;
    // The handler is the process's; the toolkit of the test's own windows
    // has its own, and gets it back before anything else runs here.
    const XErrorHandler previous = XSetErrorHandler(&IgnoreXError);
    const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    const Atom typeAtom = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
    const Atom wanted = XInternAtom(m_display, type, False);
    // Read as a list of longs, whatever the property holds: false when the
    // window has no such property.
    const auto property = [this](Window window, Atom name, std::vector<unsigned long>& values) {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, name, 0, 64, False, AnyPropertyType, &actualType, &format, &count,
                               &after, &data) != Success || !data)
            return false;
        if (format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        XFree(data);
        return format == 32;
    };
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            std::vector<unsigned long> pid, types;
            if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable &&
                property(children[i], pidAtom, pid) && pid.size() == 1 && pid[0] == unsigned(m_program) &&
                property(children[i], typeAtom, types) &&
                std::find(types.begin(), types.end(), wanted) != types.end())
                shown.push_back(children[i]);
        }
        XFree(children);
    }
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return shown;
}

bool CProgramWindows::WaitForDialog(std::chrono::seconds limit)
{
    return WaitForShown("_NET_WM_WINDOW_TYPE_DIALOG", true, limit);
}

bool CProgramWindows::WaitForNoMainWindow(std::chrono::seconds limit)
{
    return WaitForShown("_NET_WM_WINDOW_TYPE_NORMAL", false, limit);
}

bool CProgramWindows::WaitForShown(const char* type, bool shown, std::chrono::seconds limit)
{
    if (!m_display)
        return false;
    const auto deadline = Clock::now() + limit;
    for (;;) {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
        if (Shown(type).empty() != shown)
            return true;
        // The look itself may have read news of a window into the queue.
        if (XQLength(m_display) > 0)
            continue;
        pollfd watched{ConnectionNumber(m_display), POLLIN, 0};
        if (poll(&watched, 1, MillisecondsLeft(deadline)) <= 0)
            return false;
    }
}

bool CProgramWindows::FocusMainWindow()
{
    return Focus("_NET_WM_WINDOW_TYPE_NORMAL");
}

bool CProgramWindows::FocusDialog()
{
    return Focus("_NET_WM_WINDOW_TYPE_DIALOG");
}

std::size_t CProgramWindows::DialogsShown() const
{
    return Shown("_NET_WM_WINDOW_TYPE_DIALOG").size();
}

bool CProgramWindows::Focus(const char* type)
{
    const std::vector<unsigned long> windows = Shown(type);
    if (windows.empty())
        return false;
    XSetInputFocus(m_display, windows.front(), RevertToParent, CurrentTime);
    XSync(m_display, False);
    return true;
}

CWindowManager::CWindowManager()
{
    std::string error;
    m_pid = windowmanager::Start(m_folder.Path(), EnvironmentWith({}), error, m_managing);
    if (!m_managing)
        ADD_FAILURE() << error;
}

CWindowManager::~CWindowManager()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
}

std::string CWindowManager::ErrorOutput() const
{
    return ReadBytes(m_folder / "stderr.txt");
}
