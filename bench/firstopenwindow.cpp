// The program's window while it opens a project: the program itself is
// started on the display with a project of 30, then 300 galleries (10
// turned pictures each), first with an empty cache folder (every cover and
// picture made), then again with every cache warm. From the mapping of its
// main window until the open ends, the window is sent a _NET_WM_PING every
// 10 ms, directly (no window manager is needed): the toolkit answers it
// from its main loop, so the time to each answer is how late the UI thread
// is. The open ends once the first page is shown and the cover of every
// gallery of the project is in the cover cache: each gallery's cover is
// made of four of its pictures and named orv<g>..._<digest>_<g>.png for
// gallery g, written under a temporary name and renamed once whole. The
// copies fitted to the cards (their size follows the gallery's number) are
// not counted: how many sizes the pane passes through while the window
// comes up varies from one start to the next. Only the pings sent before
// the end count. An open that has not ended within 10 minutes is reported
// as failed, with how many covers it made, instead of figures.
//
// Beside each first open, in the same round: vipsthumbnail making the
// thumbnails the program makes from the pictures for the covers (four for
// each gallery; 394 × 294, smart-cropped, as the covers' places are) over
// "xargs -P <workers>", as many processes as the program has picture
// workers. Needs a display:
//
//   bash tools/with-display.sh bench_firstopenwindow [rounds] [busy loops] [photograph folder] [bare]
//
// The program runs inside a window manager (openbox) as users run it, or
// with "bare" on the display alone.
// busy loops: that many processes spinning at the normal priority beside
// the program (a busy machine).

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchPaths.h"
#include "ChildRun.h"
#include "Photographs.h"
#include "ProjectFiles.h"
#include "core/Exceptions.h"
#include "core/FileContent.h"
#include "core/TempFolder.h"
#include "generation/PictureWorkers.h"
#include "platform/Picture.h"
#include "tests/support/WindowManagerStart.h"

namespace {

using bench::Now;

// How long an open may take before it counts as failed.
constexpr double kOpenLimit = 600;

// How many of the galleries 0 to galleries - 1 have their cover in the
// cache's cover folder (see the top of this file for the names).
int CountCovers(const std::string& cache, int galleries)
{
    std::vector<bool> found(static_cast<size_t>(galleries), false);
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(cache + "/orvelstrand/covers", error))
    {
        const std::string name = entry.path().filename().string();
        size_t digits = 3;
        while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
        if (!name.starts_with("orv") || digits == 3 || digits > 9) continue;
        const std::string number = name.substr(3, digits - 3);
        if (!name.ends_with("_" + number + ".png")) continue;
        const int gallery = std::atoi(number.c_str());
        if (gallery < galleries && !found[static_cast<size_t>(gallery)])
        {
            found[static_cast<size_t>(gallery)] = true;
            ++count;
        }
    }
    return count;
}

struct SOpen
{
    bool ok = false;
    double seconds = 0; // start until every cover exists and the first page shows
    double mapped = 0;
    std::vector<double> lateness; // ms, one a ping
    int covers = 0; // galleries whose cover exists at the end
};

double Percentile(std::vector<double> values, double share)
{
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

// A window property of 32-bit items.
std::vector<unsigned long> Property(Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32)
    {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

// The window manager's client window of that process (0 while it has none).
Window FindClient(Display* display, Window root, pid_t pid)
{
    for (const unsigned long client : Property(display, root, "_NET_CLIENT_LIST"))
    {
        const std::vector<unsigned long> owner = Property(display, client, "_NET_WM_PID");
        if (!owner.empty() && static_cast<pid_t>(owner.front()) == pid) return client;
    }
    return 0;
}

// Starts the program on the project of that many galleries with that cache
// folder and pings its window until the first page shows and every
// gallery's cover exists, or the limit passes. With a window manager, the
// window is mapped when its frame is, and pinged as the manager's client.
SOpen OpenProject(const std::string& project, int galleries, const std::string& cache, bool managed)
{
    SOpen result;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return result;
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The answers are sent to the root window for structure listeners.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const double start = Now();
    int output = -1;
    const pid_t pid = bench::StartWithOutput({ORV_BENCH_PROGRAM, project}, output);
    if (pid == 0)
    {
        XCloseDisplay(display);
        return result;
    }

    Window window = 0;
    bool page = false;
    std::string said;
    std::map<long, double> sent; // ping number -> when
    std::vector<std::pair<double, double>> answered; // when sent, ms late
    long next = 1;
    double lastPing = 0;
    double lastCount = 0;
    for (;;)
    {
        const double now = Now();
        if (now - start > kOpenLimit)
        {
            result.covers = CountCovers(cache, galleries);
            break;
        }
        // Listing the folder costs the machine little at this pace, and
        // the end is known to 20 ms.
        if (page && window != 0 && now - lastCount >= 0.020)
        {
            lastCount = now;
            result.covers = CountCovers(cache, galleries);
            if (result.covers == galleries)
            {
                result.ok = true;
                result.seconds = Now() - start;
                break;
            }
        }
        if (managed && window == 0 && result.mapped > 0) window = FindClient(display, root, pid);
        if (window != 0 && now - lastPing >= 0.010)
        {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(ping);
            event.xclient.data.l[1] = next;
            event.xclient.data.l[2] = static_cast<long>(window);
            XSendEvent(display, window, False, NoEventMask, &event);
            XFlush(display);
            sent[next++] = now;
            lastPing = now;
        }
        pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {output, POLLIN, 0}};
        poll(watched, 2, 2);
        while (XPending(display))
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect && window == 0 && result.mapped == 0)
            {
                if (!managed) window = event.xmap.window;
                result.mapped = Now() - start;
            }
            else if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                     static_cast<Atom>(event.xclient.data.l[0]) == ping)
            {
                const auto it = sent.find(event.xclient.data.l[1]);
                if (it == sent.end()) continue;
                const double late = (Now() - it->second) * 1000;
                answered.emplace_back(it->second, late);
                // Where the window was late, to find what held it (a profile
                // of the same start tells what ran then).
                if (late > 30 && std::getenv("ORV_BENCH_LATE"))
                    std::fprintf(stderr, "  late %.0f ms at %.3f s\n", late, it->second - start);
                sent.erase(it);
            }
        }
        if (watched[1].revents & (POLLIN | POLLHUP))
        {
            char buffer[256];
            const ssize_t got = read(output, buffer, sizeof buffer);
            if (got > 0) said.append(buffer, static_cast<size_t>(got));
            if (!page && said.find("page") != std::string::npos) page = true;
        }
    }
    // Pings never answered count as late as they were at the end.
    const double end = Now();
    for (const auto& [number, when] : sent) answered.emplace_back(when, (end - when) * 1000);
    for (const auto& [when, late] : answered)
        if (!result.ok || when <= start + result.seconds) result.lateness.push_back(late);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(output);
    XCloseDisplay(display);
    return result;
}

// Processes spinning at the normal priority until the benchmark ends.
std::vector<pid_t> StartBusyLoops(int count)
{
    std::vector<pid_t> loops;
    for (int i = 0; i < count; ++i)
    {
        const pid_t pid = fork();
        if (pid == 0)
        {
            volatile unsigned long spin = 0;
            for (;;) spin = spin + 1;
        }
        if (pid > 0) loops.push_back(pid);
    }
    return loops;
}

double LoadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int busy = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
    const std::string source = argc > 3 ? argv[3] : "/usr/share/wallpapers";
    // Users run the program inside a window manager; without one GDK asks
    // the display server at every frame whether a manager has come, and
    // each question waits for the server to finish drawing.
    const bool managed = !(argc > 4 && std::strcmp(argv[4], "bare") == 0);
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "no display: run under tools/with-display.sh\n");
        return 1;
    }
    const CTempFolder work;
    const std::string folder = work.GetPath().ToUtf8();
    bench::KeepProgramFilesIn(folder);
    setenv("ORV_REPORT_FIRST_PAGE", "1", 1);
    const std::vector<std::string> photographs = bench::FindOrMakePhotographs(source, folder + "made/", 4);
    if (photographs.empty()) return 1;
    const std::vector<std::string> pictures = bench::MakeProjectPictures(photographs, folder);
    if (pictures.empty()) return 1;
    const int workers = GetPictureWorkerCount();
    pid_t manager = -1;
    if (managed)
    {
        std::filesystem::create_directories(folder + "manager");
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
        std::string error;
        bool managing = false;
        manager = windowmanager::Start(folder + "manager", environment, error, managing);
        if (!managing)
        {
            std::fprintf(stderr, "%s (Debian: openbox; or run with \"bare\")\n", error.c_str());
            if (manager > 0) kill(manager, SIGTERM);
            return 1;
        }
    }
    const std::vector<pid_t> loops = StartBusyLoops(busy);

    std::printf("The window while the program opens a project (ping every 10 ms from its mapping until every "
                "cover exists and the first page shows); %d busy loops beside it; %s\n\n", busy,
                managed ? "inside openbox's frame" : "no window manager");
    std::printf("%9s %6s %5s %8s %8s %8s %9s %8s %9s %7s %6s\n", "galleries", "open", "round", "mapped s",
                "total s", "p99 ms", "worst ms", "pings", "vipsth s", "ratio", "load");
    bool ok = true;
    for (const int galleries : {30, 300})
    {
        const std::string project = folder + "project" + std::to_string(galleries) + ".gallery";
        if (WriteFileAtomically(CString::FromUtf8(project), bench::ProjectText(galleries, pictures)) != 0) return 1;
        // The thumbnails of the reference: those the program makes from the
        // pictures for the covers, four a gallery.
        const int made = 4 * galleries;
        const std::string thumbnails = folder + "reference" + std::to_string(galleries) + "/";
        std::filesystem::create_directories(thumbnails + "out");
        for (int i = 0; i < made; ++i)
            std::filesystem::create_symlink(pictures[static_cast<size_t>(i) % pictures.size()],
                                            thumbnails + "t" + std::to_string(i) + ".jpg");
        const std::vector<std::string> reference{
            "sh", "-c",
            "ls " + thumbnails + "*.jpg | xargs -P " + std::to_string(workers) + " -n " +
                std::to_string((made + workers - 1) / workers) +
                " vipsthumbnail --size 394x294 --smartcrop centre -o '" + thumbnails +
                "out/%s.png[compression=1,strip]'"};
        for (int round = 0; round < rounds; ++round)
        {
            const std::string cache = folder + "cache" + std::to_string(galleries) + "-" + std::to_string(round);
            const double load = LoadAverage();
            const SOpen first = OpenProject(project, galleries, cache, managed);
            const bench::ChildRun theirs = bench::Run(reference, true);
            std::filesystem::remove_all(thumbnails + "out");
            std::filesystem::create_directories(thumbnails + "out");
            const SOpen second = OpenProject(project, galleries, cache, managed);
            ok = ok && first.ok && second.ok && theirs.ok;
            if (first.ok)
                std::printf("%9d %6s %5d %8.2f %8.2f %8.1f %9.1f %8zu %9.2f %7.2f %6.1f\n", galleries, "first",
                            round, first.mapped, first.seconds, Percentile(first.lateness, 0.99),
                            Percentile(first.lateness, 1.0), first.lateness.size(), theirs.seconds,
                            first.seconds / theirs.seconds, load);
            else
                std::printf("%9d %6s %5d failed: %d of %d covers after %.0f s\n", galleries, "first", round,
                            first.covers, galleries, kOpenLimit);
            if (second.ok)
                std::printf("%9d %6s %5d %8.2f %8.2f %8.1f %9.1f %8zu %9s %7s %6.1f\n", galleries, "second", round,
                            second.mapped, second.seconds, Percentile(second.lateness, 0.99),
                            Percentile(second.lateness, 1.0), second.lateness.size(), "", "", LoadAverage());
            else
                std::printf("%9d %6s %5d failed: %d of %d covers after %.0f s\n", galleries, "second", round,
                            second.covers, galleries, kOpenLimit);
            std::fflush(stdout);
        }
    }
    for (const pid_t loop : loops)
    {
        kill(loop, SIGKILL);
        waitpid(loop, nullptr, 0);
    }
    if (manager > 0)
    {
        kill(manager, SIGTERM);
        waitpid(manager, nullptr, 0);
    }
    std::printf("\nTargets: worst lateness < 250 ms and p99 < 50 ms on a quiet machine (< 500 ms and < 100 ms with "
                "busy loops on the program's CPUs); the first open within 1.3x of vipsthumbnail.\n");
    return ok ? 0 : 1;
}
