// A site deployed from the program's window, as a user deploys it: the
// program itself is started on the display with a project of large
// photographs (the project of bench_sitegen's stamped run: copies of the
// photographs in turn, a watermark at 30 % and a signature on every size),
// waited for until it has settled, and then driven with real key presses
// sent through the X server (XTest): Alt+G and D open Gallery > Deploy...,
// and Alt+N goes through the wizard's pages (destination: a folder; the
// folder; Next on the last page starts the run). The run is timed from that
// last Next until every file of the site exists (pages and pictures are
// written under a temporary name and renamed once complete, so a file that
// exists is whole); the file list comes from the same project generated
// beforehand by a child process of this benchmark, as bench_sitegen runs it.
// The program's peak memory is its whole process's (VmHWM of
// /proc/<pid>/status, every heap, the picture library's threads and
// buffers, the toolkit and what the window holds), read while it still
// runs, just before it is ended; beside it the child's on the same project
// file, read the same way as the child ends.
//
// With ORV_BENCH_SMAPS naming a folder, the memory maps of both sides
// (/proc/<pid>/smaps) are saved there: the program's once it has settled
// and at the end, the child's at its end. What they showed (Debian 12,
// WebKitGTK 2.50, Mesa 22.3): the program's heap at the end of a run is the
// child's within a few tens of MiB (the pictures' buffers, the same
// allocator); on top of it the program holds about 150 MiB, nearly all of
// it the windowing stack's libraries mapped into the process: libLLVM
// (43 MiB, which Mesa's software GL driver loads when GDK probes GLX as the
// display opens), WebKitGTK and JavaScriptCore (38), wx and GTK (16), the
// speech voices WebKit links (10). A wx frame with one web view and nothing
// else (bench_floor) peaks at about 159 MiB.
//
// Each side runs with the program's own number of picture workers (all
// usable CPUs: run it unpinned for the machine's figure) and with one, the
// user's setting "PictureWorkers" = 1 for the window and the same count
// given to the child. Needs a display and XTest:
//
//   bash tools/with-display.sh bench_deploywindow [photograph folder] [pictures] [both|many|one]
//       (/usr/share/wallpapers, 90, both by default)

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "BenchPaths.h"
#include "ChildRun.h"
#include "Photographs.h"
#include "SiteProject.h"
#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/Paths.h"
#include "core/TempFolder.h"
#include "core/WorkerPool.h"
#include "gallery/GalleryProject.h"
#include "platform/RegKey.h"

namespace {

namespace fs = std::filesystem;
using bench::Now;

// Generous limits: a slow, busy machine still makes them, a program that
// is stuck does not.
constexpr double kStartLimit = 180;
constexpr double kSettleLimit = 300;
constexpr double kWizardLimit = 60;
// A settled program: in this many seconds no file was added to its cache
// and it used under a tenth of a CPU.
constexpr double kQuietSeconds = 3;
// The wizard's first and last pages have a band of this colour on their
// left, 150 pixels wide and as high as the pages; this point lies in it.
constexpr unsigned long kBandColour = 0x2e548c;
constexpr int kBandProbeX = 20;
constexpr int kBandProbeY = 200;

// A number field of /proc/<pid>/status in KiB ("VmHWM", "RssAnon"); -1 when
// the process or the field is gone.
long StatusKiB(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atol(line.c_str() + field.size() + 1);
    return -1;
}

// The CPU seconds the process has used, user and system.
double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    // After the name: state, then 10 fields before utime and stime.
    std::vector<std::string> fields;
    size_t at = end + 2;
    while (at < text.size() && fields.size() < 13)
    {
        const size_t space = text.find(' ', at);
        fields.push_back(text.substr(at, space - at));
        if (space == std::string::npos) break;
        at = space + 1;
    }
    if (fields.size() < 13) return 0;
    return static_cast<double>(std::atol(fields[11].c_str()) + std::atol(fields[12].c_str())) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Files under the folder, every depth, as paths relative to it.
std::vector<std::string> ListFiles(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file(error)) files.push_back(fs::relative(it->path(), folder).native());
    return files;
}

// With ORV_BENCH_SMAPS naming a folder, the memory map of the process
// ("self" or a process id) with each mapping's resident size is saved there
// under that name: what the program holds beside the child's run.
void SaveMemoryMap(const std::string& process, const std::string& name)
{
    const char* folder = std::getenv("ORV_BENCH_SMAPS");
    if (!folder || !*folder) return;
    std::ifstream map("/proc/" + process + "/smaps");
    std::ofstream(std::string(folder) + "/" + name + ".smaps") << map.rdbuf();
}

double LoadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The program on the display: started with a project, its top-level
// windows seen as they are mapped, its standard output read as it comes,
// keys pressed through XTest. Ended (killed) when the object goes.
class CProgramOnDisplay
{
public:
    explicit CProgramOnDisplay(Display* display) : m_display(display) {}
    ~CProgramOnDisplay()
    {
        End();
        if (m_output >= 0) close(m_output);
    }
    CProgramOnDisplay(const CProgramOnDisplay&) = delete;
    CProgramOnDisplay& operator=(const CProgramOnDisplay&) = delete;

    bool Start(const std::vector<std::string>& arguments)
    {
        m_pid = bench::StartWithOutput(arguments, m_output);
        return m_pid != 0;
    }
    pid_t Pid() const { return m_pid; }
    bool IsRunning()
    {
        if (m_pid == 0) return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid) return true;
        m_pid = 0;
        return false;
    }
    void End()
    {
        if (m_pid == 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

    // Handles what the display and the program say for at most that many
    // milliseconds.
    void Pump(int milliseconds)
    {
        pollfd watched[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_output, POLLIN, 0}};
        poll(watched, 2, milliseconds);
        while (XPending(m_display))
        {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == MapNotify) m_mapped.push_back({event.xmap.window, event.xmap.override_redirect != 0});
        }
        if (watched[1].revents & (POLLIN | POLLHUP))
        {
            char buffer[256];
            const ssize_t got = read(m_output, buffer, sizeof buffer);
            if (got > 0) m_said.append(buffer, static_cast<size_t>(got));
        }
    }
    // Pumps until done() holds (true), or until the limit passes or the
    // program ends (false, with what did not happen on standard error).
    bool WaitUntil(const std::function<bool()>& done, double seconds, const char* what)
    {
        const double limit = Now() + seconds;
        for (;;)
        {
            if (done()) return true;
            if (!IsRunning())
            {
                std::fprintf(stderr, "the program ended before %s\n", what);
                return false;
            }
            if (Now() > limit)
            {
                std::fprintf(stderr, "waited %.0f s for %s in vain\n", seconds, what);
                return false;
            }
            Pump(10);
        }
    }

    bool Said(const std::string& text) const { return m_said.find(text) != std::string::npos; }
    // The first top-level window mapped since `from` (a count of mapped
    // windows) that is (not) override-redirect and whose title starts with
    // title; 0 when none is.
    Window Mapped(size_t from, bool overrideRedirect, const std::string& title = {}) const
    {
        for (size_t i = from; i < m_mapped.size(); ++i)
            if (m_mapped[i].overrideRedirect == overrideRedirect && Title(m_mapped[i].window).starts_with(title))
                return m_mapped[i].window;
        return 0;
    }
    size_t MappedCount() const { return m_mapped.size(); }
    // The colour of one pixel of the window as shown (0xRRGGBB on a
    // true-colour screen); ~0 when it cannot be read.
    unsigned long Pixel(Window window, int x, int y) const
    {
        XImage* image = XGetImage(m_display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0UL;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    }

    // Gives the window the keyboard (no window manager does it here).
    void Focus(Window window)
    {
        XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
        XFlush(m_display);
    }
    // Presses and releases key with the modifiers held, as the keyboard
    // does.
    void Press(std::initializer_list<KeySym> modifiers, KeySym key)
    {
        for (const KeySym modifier : modifiers)
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, modifier), True, CurrentTime);
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), True, CurrentTime);
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), False, CurrentTime);
        for (const KeySym modifier : modifiers)
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, modifier), False, CurrentTime);
        XFlush(m_display);
    }

private:
    struct SMapped
    {
        Window window;
        bool overrideRedirect;
    };

    std::string Title(Window window) const
    {
        char* name = nullptr;
        std::string title;
        if (XFetchName(m_display, window, &name) && name) title = name;
        if (name) XFree(name);
        return title;
    }

    Display* m_display;
    pid_t m_pid = 0;
    int m_output = -1;
    std::string m_said;
    std::vector<SMapped> m_mapped;
};

struct SWindowRun
{
    bool ok = false;
    double seconds = 0;   // the last Next's key until the site's last file
    double keySeconds = 0; // the Next before it: its key until its page showed
    long settledKiB = 0;  // VmHWM once the project was open and settled
    long peakKiB = 0;     // VmHWM at the end of the run
    long anonKiB = 0;     // resident at the end: anonymous, files, shared
    long fileKiB = 0;
    long shmemKiB = 0;
    double load = 0;
};

// Waits until the program has settled: the pages view has made its
// previews, the galleries view its covers (files in the cache folder).
bool WaitSettled(CProgramOnDisplay& program, const std::string& cache)
{
    double since = Now();
    size_t files = ListFiles(cache).size();
    double cpu = CpuSeconds(program.Pid());
    return program.WaitUntil(
        [&] {
            if (Now() - since < kQuietSeconds) return false;
            const size_t filesNow = ListFiles(cache).size();
            const double cpuNow = CpuSeconds(program.Pid());
            const bool quiet = filesNow == files && cpuNow - cpu < 0.1 * kQuietSeconds;
            since = Now();
            files = filesNow;
            cpu = cpuNow;
            return quiet;
        },
        kSettleLimit, "a settled program (no cache file added and little CPU used for 3 s)");
}

// Gallery > Deploy... from the menu's keys; the wizard's window, or 0.
Window OpenDeployWizard(CProgramOnDisplay& program, Window frame)
{
    program.Focus(frame);
    size_t mapped = program.MappedCount();
    program.Press({XK_Alt_L}, XK_g);
    if (!program.WaitUntil([&] { return program.Mapped(mapped, true) != 0; }, kWizardLimit,
                           "the Gallery menu's opening on Alt+G"))
        return 0;
    mapped = program.MappedCount();
    program.Press({}, XK_d);
    Window wizard = 0;
    if (!program.WaitUntil([&] { return (wizard = program.Mapped(mapped, false, "Deploy Wizard")) != 0; },
                           kWizardLimit, "the deployment wizard's window on D in the Gallery menu"))
        return 0;
    program.Focus(wizard);
    return wizard;
}

// Goes through the destination (a folder is chosen) and the folder (the
// project's) to the page whose Next starts the run. A button pressed by its
// mnemonic shows itself pressed for a quarter of a second before it acts,
// and takes no other press meanwhile, so each key waits for the page it
// brought: the first and the last page have the band of colour on their
// left, the folder's page has not. keySeconds: how long the last key took
// to its page.
bool GoToDeployPage(CProgramOnDisplay& program, Window wizard, double& keySeconds)
{
    const auto exterior = [&] { return program.Pixel(wizard, kBandProbeX, kBandProbeY) == kBandColour; };
    if (!program.WaitUntil(exterior, kWizardLimit, "the wizard's first page")) return false;
    program.Press({XK_Alt_L}, XK_n);
    if (!program.WaitUntil([&] { return !exterior(); }, kWizardLimit, "the wizard's folder page on Alt+N"))
        return false;
    const double folderPage = Now();
    program.Press({XK_Alt_L}, XK_n);
    if (!program.WaitUntil(exterior, kWizardLimit, "the wizard's page that starts the run, on Alt+N")) return false;
    keySeconds = Now() - folderPage;
    return true;
}

// Opens the project in the program, waits until it has settled, deploys
// the site through the wizard and waits for every one of the site's files
// in the project's deployment folder.
SWindowRun DeployInWindow(const std::string& project, const std::string& site, const std::string& cache,
                          const std::vector<std::string>& siteFiles, double deployLimit, const std::string& name)
{
    SWindowRun result;
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), &XCloseDisplay);
    if (!display)
    {
        std::fprintf(stderr, "cannot open the display\n");
        return result;
    }
    XSelectInput(display.get(), DefaultRootWindow(display.get()), SubstructureNotifyMask);
    XSync(display.get(), False);
    // Ended with this object, before the display is closed.
    CProgramOnDisplay program(display.get());
    if (!program.Start({ORV_BENCH_PROGRAM, project})) return result;
    Window frame = 0;
    if (!program.WaitUntil([&] { return (frame = program.Mapped(0, false)) != 0 && program.Said("page"); },
                           kStartLimit, "the main window with the project's first page") ||
        !WaitSettled(program, cache))
        return result;
    result.settledKiB = StatusKiB(program.Pid(), "VmHWM");
    SaveMemoryMap(std::to_string(program.Pid()), "window-open" + name);

    const Window wizard = OpenDeployWizard(program, frame);
    if (wizard == 0 || !GoToDeployPage(program, wizard, result.keySeconds)) return result;
    result.load = LoadAverage();
    const double start = Now();
    program.Press({XK_Alt_L}, XK_n);
    std::vector<std::string> missing = siteFiles;
    if (!program.WaitUntil(
            [&] {
                std::erase_if(missing, [&](const std::string& file) { return fs::exists(site + file); });
                return missing.empty();
            },
            deployLimit, "the site's last file to be written"))
    {
        std::fprintf(stderr, "%zu of the site's %zu files are missing, such as %s\n", missing.size(),
                     siteFiles.size(), missing.front().c_str());
        return result;
    }
    result.seconds = Now() - start;
    // Read while the program still runs: it is ended on the way out.
    result.peakKiB = StatusKiB(program.Pid(), "VmHWM");
    result.anonKiB = StatusKiB(program.Pid(), "RssAnon");
    result.fileKiB = StatusKiB(program.Pid(), "RssFile");
    result.shmemKiB = StatusKiB(program.Pid(), "RssShmem");
    SaveMemoryMap(std::to_string(program.Pid()), "window-end" + name);
    result.ok = result.peakKiB > 0;
    return result;
}

// The user's setting of the number of picture workers (0: all usable CPUs).
bool SetPictureWorkers(int workers)
{
    CRegKey key;
    return key.Create(HKEY_CURRENT_USER, L"SOFTWARE\\Zelqua\\Orvelstrand") == ERROR_SUCCESS &&
           key.SetDWORDValue(L"PictureWorkers", static_cast<DWORD>(workers)) == ERROR_SUCCESS;
}

// A request on a window that has gone or is not viewable (a pixel read
// while a window is being mapped) fails with an X error; the default
// handler would end this process, while the waits that made the request
// simply ask again.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

double MiB(long kiB)
{
    return static_cast<double>(kiB) / 1024.0;
}

// Both sides on each number of workers; whether every run went through.
bool Measure(const std::string& source, int pictures, const std::string& which)
{
    const CTempFolder work;
    const std::string folder = work.GetPath().ToUtf8();
    bench::KeepProgramFilesIn(folder);
    setenv("ORV_REPORT_FIRST_PAGE", "1", 1);
    const std::string self = GetModulePath().ToUtf8();
    const std::vector<std::string> photographs = bench::FindPhotographsOrExplain(source);
    if (photographs.empty()) return false;
    const std::vector<std::string> copies = bench::CopyPhotographs(photographs, folder + "in/", pictures);
    const std::string watermark = folder + "watermark.png";
    if (copies.empty() || !bench::MakeWatermark(watermark)) return false;

    CGalleryProject project;
    project.New();
    bench::AddSitePictures(project, copies, CString::FromUtf8(watermark));
    // A browser opened on the site would stand in the run's way.
    project.GetDeploySettings().SetOpenBrowserAfterDeploy(false);

    const int cpus = CWorkerPool::GetCoreCount();
    std::vector<int> workerCounts;
    if (which != "one") workerCounts.push_back(cpus);
    if (which != "many" && (workerCounts.empty() || cpus > 1)) workerCounts.push_back(1);
    std::printf("%d copies of %zu distinct photographs, stamped (a watermark at 30 %% and a signature on every size), "
                "deployed to a folder; %d usable CPUs\n\n",
                pictures, photographs.size(), cpus);
    std::printf("%-34s %7s %9s %9s %9s %6s\n", "", "workers", "seconds", "peak MiB", "open MiB", "load");
    bool ok = true;
    for (const int workers : workerCounts)
    {
        const std::string name = std::to_string(workers);
        // The child first: its site's files are the ones the window's run
        // must write, and it fills the page cache for the window's run.
        const std::string childProject = folder + "child" + name + ".gallery";
        project.GetDeploySettings().SetFolder(CString::FromUtf8(folder + "child-site" + name));
        project.Save(CString::FromUtf8(childProject));
        const double childLoad = LoadAverage();
        const std::string childPeak = folder + "child-peak" + name;
        const bench::ChildRun child = bench::Run({self, "--generate", childProject, name, childPeak});
        const std::vector<std::string> siteFiles = ListFiles(folder + "child-site" + name);
        long childPeakKiB = 0;
        std::ifstream(childPeak) >> childPeakKiB;
        if (!child.ok || siteFiles.empty() || childPeakKiB <= 0)
        {
            std::fprintf(stderr, "the child's site run on %d workers failed\n", workers);
            return false;
        }
        std::printf("%-34s %7d %9.2f %9.1f %9s %6.1f\n", "bench child (same project file)", workers, child.seconds,
                    MiB(childPeakKiB), "-", childLoad);
        std::fflush(stdout);

        const std::string site = folder + "site" + name + "/";
        CreateDirectoryRecursive(CString::FromUtf8(site));
        project.GetDeploySettings().SetFolder(CString::FromUtf8(site));
        const std::string windowProject = folder + "window" + name + ".gallery";
        project.Save(CString::FromUtf8(windowProject));
        if (!SetPictureWorkers(workers == cpus ? 0 : workers))
        {
            std::fprintf(stderr, "cannot store the setting PictureWorkers\n");
            return false;
        }
        const SWindowRun window = DeployInWindow(windowProject, site, folder + "cache/", siteFiles,
                                                 std::max(600.0, 5 * child.seconds), name);
        if (!window.ok)
        {
            std::fprintf(stderr, "the deployment from the program's window on %d workers failed\n", workers);
            ok = false;
            continue;
        }
        std::printf("%-34s %7d %9.2f %9.1f %9.1f %6.1f\n", "program's window, deploy wizard", workers,
                    window.seconds, MiB(window.peakKiB), MiB(window.settledKiB), window.load);
        std::printf("%-34s peak %+.0f %% of the child's; resident at the end: %.1f MiB anonymous, %.1f files, "
                    "%.1f shared; Alt+N to its page %.2f s\n",
                    "", 100.0 * (static_cast<double>(window.peakKiB) / static_cast<double>(childPeakKiB) - 1),
                    MiB(window.anonKiB), MiB(window.fileKiB), MiB(window.shmemKiB), window.keySeconds);
        std::fflush(stdout);
    }
    double load[3] = {};
    if (getloadavg(load, 3) == 3) std::printf("\nload average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("Seconds: the child's whole process; the window's from the key of the Next that starts the run "
                "until the site's last file, with the button's own delay before it acts (as long as the previous "
                "page's Alt+N took to its page). open MiB: the program's peak once the project was open and "
                "settled.\n"
                "Targets (bench_sitegen, with stamps on the large photographs): peak under 500 MiB at 8 workers and "
                "under 300 MiB at 1.\n");
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--generate") == 0)
    {
        // The child's side: the project file as the program opens it, on
        // that many workers; its own peak goes to the file named last (the
        // kernel's account of a child would start from its parent's peak).
        try
        {
            CGalleryProject project;
            project.Open(CString::FromUtf8(argv[2]));
            const int generated = bench::GenerateSite(project, std::atoi(argv[3]));
            std::ofstream(argv[4]) << StatusKiB(getpid(), "VmHWM") << '\n';
            SaveMemoryMap("self", std::string("child-end") + argv[3]);
            return generated;
        }
        catch (const CExceptionBase& e)
        {
            std::fprintf(stderr, "%s\n", CGenericException::Describe(e).ToUtf8().c_str());
            return 1;
        }
    }
    const std::string source = argc > 1 ? argv[1] : "/usr/share/wallpapers";
    const int pictures = argc > 2 ? std::max(1, std::atoi(argv[2])) : 90;
    const std::string which = argc > 3 ? argv[3] : "both";
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "no display: run under tools/with-display.sh\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    {
        Display* display = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        const bool xtest = display && XTestQueryExtension(display, &event, &error, &major, &minor);
        if (display) XCloseDisplay(display);
        if (!xtest)
        {
            std::fprintf(stderr, "the display has no XTest extension: keys cannot be pressed\n");
            return 1;
        }
    }

    try
    {
        return Measure(source, pictures, which) ? 0 : 1;
    }
    catch (const CExceptionBase& e)
    {
        std::fprintf(stderr, "%s\n", CGenericException::Describe(e).ToUtf8().c_str());
        return 1;
    }
}
