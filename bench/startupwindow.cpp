// Start-up of the program beside the floor (bench_floor: one wx frame with
// one wxWebView showing a page), each in a process of its own, warm (each
// is run once before the measured rounds): the time until the main window is
// mapped (seen on the display) and until the first page shows (the pages
// view's first page for the program, reported on standard output with
// ORV_REPORT_FIRST_PAGE). The program runs with an empty project and with
// a project of 30 galleries of 10 pictures each (300 pictures). Needs a
// display; run it as
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_startupwindow [rounds]

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchPaths.h"
#include "ChildRun.h"
#include "Photographs.h"
#include "ProjectFiles.h"
#include "core/Exceptions.h"
#include "core/FileContent.h"
#include "core/TempFolder.h"
#include "platform/Picture.h"
#include "platform/PictureCanvas.h"

namespace {

using bench::Now;

struct SStartMarks
{
    double mapped = -1;
    double page = -1;
};

// Starts the program, waits until its first top-level window is mapped and
// it has written "page", then kills it.
SStartMarks TimeStart(const std::vector<std::string>& arguments)
{
    SStartMarks marks;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return marks;
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const double start = Now();
    int output = -1;
    const pid_t pid = bench::StartWithOutput(arguments, output);
    if (pid == 0)
    {
        XCloseDisplay(display);
        return marks;
    }
    std::string said;
    while ((marks.mapped < 0 || marks.page < 0) && Now() - start < 120)
    {
        pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {output, POLLIN, 0}};
        poll(watched, 2, 100);
        while (XPending(display))
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect && marks.mapped < 0)
                marks.mapped = Now() - start;
        }
        if (watched[1].revents & (POLLIN | POLLHUP))
        {
            char buffer[256];
            const ssize_t got = read(output, buffer, sizeof buffer);
            if (got <= 0)
                break;
            said.append(buffer, static_cast<size_t>(got));
            if (said.find("page") != std::string::npos && marks.page < 0)
                marks.page = Now() - start;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(output);
    XCloseDisplay(display);
    return marks;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

struct SSide
{
    const char* name;
    std::vector<std::string> arguments;
    std::vector<double> mapped;
    std::vector<double> page;
};

// Ten pictures of 1600 × 1200 made now, for the 300-picture project.
std::vector<std::string> MakePictures(const std::string& folder)
{
    std::vector<std::string> pictures;
    for (unsigned i = 0; i < 10; ++i)
    {
        CPictureCanvas canvas(1600, 1200, 0xFF000000u | ((i * 2654435761u) & 0xFFFFFFu));
        canvas.FillRectangle(0xFFFFFFFFu, CPictureRect{100 + static_cast<int>(i) * 40, 100, 600, 400});
        const std::string path = folder + "photo" + std::to_string(i) + ".jpg";
        canvas.GetPicture().Save(CString::FromUtf8(path), CPictureEncoderId::Jpeg, 90);
        pictures.push_back(path);
    }
    return pictures;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    const CTempFolder work;
    const std::string folder = work.GetPath().ToUtf8();
    bench::KeepProgramFilesIn(folder);
    setenv("ORV_REPORT_FIRST_PAGE", "1", 1);

    std::vector<SSide> sides;
    try
    {
        const std::string empty = folder + "Empty.gallery";
        const std::string large = folder + "Thirty.gallery";
        if (WriteFileAtomically(CString::FromUtf8(large), bench::ProjectText(30, MakePictures(folder))) != 0)
            return 1;
        sides.push_back({"floor (wx frame + wxWebView)", {ORV_BENCH_FLOOR}, {}, {}});
        sides.push_back({"ours, empty project", {ORV_BENCH_PROGRAM, empty}, {}, {}});
        sides.push_back({"ours, 30 galleries, 300 pictures", {ORV_BENCH_PROGRAM, large}, {}, {}});
    }
    catch (const CExceptionBase& e)
    {
        std::fprintf(stderr, "%s\n", CGenericException::Describe(e).ToUtf8().c_str());
        return 1;
    }

    // Warm: each once unmeasured (libraries in the page cache, the
    // project's covers made), then the rounds side by side.
    for (SSide& side : sides) TimeStart(side.arguments);
    for (int round = 0; round < rounds; ++round)
        for (SSide& side : sides)
        {
            const SStartMarks marks = TimeStart(side.arguments);
            if (marks.mapped < 0 || marks.page < 0)
            {
                std::fprintf(stderr, "%s: no window or no page within the time limit\n", side.name);
                return 1;
            }
            side.mapped.push_back(marks.mapped);
            side.page.push_back(marks.page);
        }

    const double floorMapped = Median(sides[0].mapped);
    const double floorPage = Median(sides[0].page);
    std::printf("Start-up, warm, median of %d rounds (seconds)\n\n", rounds);
    std::printf("%-34s %9s %7s %11s %7s\n", "", "mapped", "ratio", "first page", "ratio");
    for (const SSide& side : sides)
        std::printf("%-34s %9.3f %7.2f %11.3f %7.2f\n", side.name, Median(side.mapped), Median(side.mapped) / floorMapped,
                    Median(side.page), Median(side.page) / floorPage);
    std::printf("\nTargets: mapped within 1.5x of the floor, first page within 2x.\n");
    return 0;
}
