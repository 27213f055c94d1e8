// How long a project takes to load at the program's first start, when its
// galleries' covers are made, and at the next start, when they are found in
// the user's cache folder: projects of 30, 100 and 300 galleries, 10
// pictures each, the galleries in a tree ten wide. The pictures are ten
// 1024 × 768 copies made from the photographs the site benchmark uses (made
// here when none are installed).
//
//   bench_projectload [photograph folder]     (/usr/share/wallpapers by default)
//
// Every load runs in a child process of its own, as a start of the program
// does; each project size starts with an empty cache folder of its own. A
// load is timed as the window has it: the project is read on the "UI
// thread", which runs a 10 ms timer and the galleries view (its cards drawn
// and drawn again as covers come) while the covers are made on the picture
// workers, until every cover is made. The timer's lateness is recorded.
//
// The reference for the first start of 300 galleries: "vipsthumbnail
// --size 394x294 --smartcrop centre" making the thumbnails the covers are
// composed of (four a gallery) over "xargs -P <workers>", as many processes
// as the covers have workers. Then the covers of those workers are compared,
// byte for byte, with those one worker makes.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildRun.h"
#include "Photographs.h"
#include "UiThread.h"
#include "ProjectFiles.h"
#include "core/Exceptions.h"
#include "core/FileContent.h"
#include "core/Paths.h"
#include "core/TempFolder.h"
#include "gallery/CoverCache.h"
#include "gallery/CoverWorkers.h"
#include "gallery/GalleryProject.h"
#include "generation/PictureWorkers.h"
#include "platform/Picture.h"
#include "views/ViewGalleries.h"

namespace {

using bench::ChildRun;
using bench::Run;

using bench::CEventQueue;
using bench::Clock;

class CPageSink : public CHTMLPageHost
{
public:
    void Load(const std::string&) override { ++m_pages; }
    int m_pages = 0;
};

// The window's side of the covers: news of each cover goes to the galleries
// view through the UI thread's queue.
class CQueuedCovers : public CCoverListener, public CViewNotifier
{
public:
    explicit CQueuedCovers(CEventQueue& queue) : m_queue(queue) {}
    CViewGalleries* m_view = nullptr;
    CGalleryProject* m_project = nullptr;
    void OnCoverMade(const CString& target) override
    {
        Notify(CViewNotification{IDC_GALLERIES_VIEW, HINT_COVER_MADE, target});
    }
    void Notify(CViewNotification n) override
    {
        m_queue.Post([this, n = std::move(n)] { m_view->UpdateProject(n.code, n.argument, m_project); });
    }

private:
    CEventQueue& m_queue;
};

// The child's side: loads the project on its "UI thread" and runs it until
// every cover is made; writes the seconds and the timer's lateness (p50,
// p99, worst, ticks) into the result file.
int Load(const CString& projectFile, const std::string& resultFile, int workers)
{
    try
    {
        // As the program starts: the picture library starts aside while the
        // window is made.
        std::jthread pictureStart = CPicture::StartAside();
        CEventQueue queue;
        CQueuedCovers covers(queue);
        CCoverWorkers coverWorkers(workers, &covers);
        CPageSink host;
        CGalleryProject project;
        CViewGalleries view(host, covers);
        covers.m_view = &view;
        covers.m_project = &project;
        view.SetPaneSize(400, 500, 17);
        project.SetCoverWorkers(&coverWorkers);

        std::atomic<bool> done{false};
        const auto start = Clock::now();
        project.Load(projectFile);
        view.UpdateView(HINT_PROJECT_LOADED, &project);
        std::thread waiter([&] {
            coverWorkers.WaitAll();
            done = true;
            queue.Post([] {});
        });
        const bench::CLateness lateness = bench::RunWithTimer(queue, start, [&] { return done.load(); });
        waiter.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The last news of covers, as the window would get it.
        queue.RunUntil(Clock::now());

        std::ostringstream out;
        out << seconds << ' ' << lateness.p50 << ' ' << lateness.p99 << ' ' << lateness.worst << ' ' << lateness.ticks;
        return WriteFileAtomically(CString::FromUtf8(resultFile), out.str()) == 0 ? 0 : 1;
    }
    catch (const CExceptionBase& e)
    {
        std::fprintf(stderr, "%s\n", CGenericException::Describe(e).ToUtf8().c_str());
        return 1;
    }
}

struct CLoadResult
{
    bool ok = false;
    double seconds = 0, p50 = 0, p99 = 0, worst = 0;
    int ticks = 0;
};

CLoadResult RunLoad(const std::string& self, const std::string& file, const std::string& cache, int workers,
                    const std::string& folder)
{
    CLoadResult result;
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string resultFile = folder + "result";
    if (!Run({self, "--load", file, resultFile, std::to_string(workers)}).ok) return result;
    std::string text;
    if (ReadFileContent(CString::FromUtf8(resultFile), text) != 0) return result;
    std::istringstream in(text);
    result.ok = static_cast<bool>(in >> result.seconds >> result.p50 >> result.p99 >> result.worst >> result.ticks);
    return result;
}

// The covers (not the cards' fitted copies) of a cache folder, by name.
std::map<std::string, std::string> ReadCovers(const std::string& cache)
{
    std::map<std::string, std::string> covers;
    for (const auto& entry : std::filesystem::directory_iterator(cache + "/orvelstrand/covers"))
    {
        std::string bytes;
        if (ReadFileContent(CString::FromUtf8(entry.path().string()), bytes) == 0)
            covers[entry.path().filename().string()] = bytes;
    }
    return covers;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--load") == 0)
        return Load(CString::FromUtf8(argv[2]), argv[3], std::atoi(argv[4]));
    const std::string source = argc > 1 ? argv[1] : "/usr/share/wallpapers";

    const CTempFolder work;
    const std::string folder = work.GetPath().ToUtf8();
    bench::KeepProgramFilesIn(folder);
    const std::vector<std::string> photographs = bench::FindOrMakePhotographs(source, folder + "made/", 4);
    if (photographs.empty()) return 1;

    const std::vector<std::string> pictures = bench::MakeProjectPictures(photographs, folder);
    if (pictures.empty()) return 1;

    const std::string self = GetModulePath().ToUtf8();
    const int workers = GetPictureWorkerCount();
    std::printf("Loading a project at a first start (covers made on %d workers) and at the next (covers found), "
                "each in a process of its own, until every cover is made\n\n", workers);
    std::printf("%9s %10s %10s %14s %22s\n", "galleries", "first s", "second s", "second ms/gal",
                "first: UI p50/p99/worst ms");
    bool ok = true;
    CLoadResult first300;
    std::string file300;
    for (const int galleries : {30, 100, 300})
    {
        const std::string file = folder + "project" + std::to_string(galleries) + ".gallery";
        if (WriteFileAtomically(CString::FromUtf8(file), bench::ProjectText(galleries, pictures)) != 0) return 1;
        const std::string cache = folder + "cache" + std::to_string(galleries);
        const CLoadResult first = RunLoad(self, file, cache, workers, folder);
        const CLoadResult second = RunLoad(self, file, cache, workers, folder);
        ok = ok && first.ok && second.ok;
        std::printf("%9d %10.2f %10.3f %14.2f %10.1f/%.1f/%.1f\n", galleries, first.seconds, second.seconds,
                    second.seconds * 1000 / galleries, first.p50, first.p99, first.worst);
        if (galleries == 300)
        {
            first300 = first;
            file300 = file;
        }
    }

    // The thumbnails the covers of 300 galleries are made of: the first four
    // pictures of each, under names of their own so that no two outputs meet.
    const std::string thumbnails = folder + "reference/";
    std::filesystem::create_directories(thumbnails + "out");
    const int count = 300 * 4;
    for (int g = 0; g < 300; ++g)
        for (int p = 0; p < 4; ++p)
            std::filesystem::create_symlink(pictures[static_cast<size_t>(p)],
                                            thumbnails + "g" + std::to_string(g) + "p" + std::to_string(p) + ".jpg");
    const std::vector<std::string> reference{
        "sh", "-c",
        "ls " + thumbnails + "*.jpg | xargs -P " + std::to_string(workers) + " -n " +
            std::to_string((count + workers - 1) / workers) +
            " vipsthumbnail --size 394x294 --smartcrop centre -o '" + thumbnails + "out/%s.png[compression=1,strip]'"};
    Run(reference, true); // warms the page cache
    const ChildRun theirs = Run(reference);
    if (!theirs.ok)
    {
        std::fprintf(stderr, "the vipsthumbnail run failed (Debian: libvips-tools)\n");
        return 1;
    }
    std::printf("\n300 galleries, first start: %.2f s; vipsthumbnail, %d thumbnails over %d processes: %.2f s; "
                "ratio %.2f\n",
                first300.seconds, count, workers, theirs.seconds, first300.seconds / theirs.seconds);
    std::printf("UI thread, 10 ms timer during that start: %d ticks, lateness p50 %.1f ms, p99 %.1f ms, worst %.1f ms\n",
                first300.ticks, first300.p50, first300.p99, first300.worst);

    // One worker makes the same covers.
    const std::string alone = folder + "cache300-one";
    const CLoadResult one = RunLoad(self, file300, alone, 1, folder);
    const auto many = ReadCovers(folder + "cache300");
    const auto single = ReadCovers(alone);
    int differing = 0;
    for (const auto& [name, bytes] : single)
        if (many.count(name) == 0 || many.at(name) != bytes) ++differing;
    std::printf("Covers of %d workers against one worker's (%.2f s): %zu and %zu files, %d differ\n", workers,
                one.seconds, many.size(), single.size(), differing + static_cast<int>(many.size() - single.size()));
    ok = ok && one.ok && differing == 0 && many.size() == single.size();

    std::printf("\nTargets: the second start under 1 s for 300 galleries; the first within 1.3x of vipsthumbnail; "
                "p99 lateness under 50 ms; the same covers as one worker's.\n");
    return ok ? 0 : 1;
}
