// How fast the folder view scans a folder of large photographs into its
// thumbnails, beside a vipsthumbnail run making pictures of the same size
// from the same files in the same run, and how late the UI thread's 10 ms
// timer fires while the scan runs.
//
//   bench_folderscan [photograph folder] [pictures]
//       (/usr/share/wallpapers and 200 by default)
//
// The photographs are the distinct JPEG files of at least 2560 pixels found
// under the folder (Debian's plasma-workspace-wallpapers), copied under
// other names until there are enough. Ours: the folder view's logic over
// its real worker thread with a view 600 pixels wide (555 × 416 thumbnails
// with the file's date stamped on them), from the first request until the
// folder page is written; its UI thread runs a 10 ms timer and handles the
// scan's progress reports meanwhile, and the timer's lateness is recorded.
// The reference: "vipsthumbnail --size 555x416" over the same files through
// "xargs -P <cores>", as many processes as the view has picture workers, each
// given an equal share of the files (quality 100, no metadata, as the chain saves). Without photographs under
// the folder, eight of 16 MP are made first. The page cache is warmed by an
// untimed reference run first; each side starts with an empty thumbnail
// folder.

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "Photographs.h"
#include "UiThread.h"
#include "core/FileSystem.h"
#include "core/TempFolder.h"
#include "gallery/GalleryProject.h"
#include "generation/PictureWorkers.h"
#include "views/ViewFolder.h"

namespace {

using bench::ChildRun;
using bench::Run;
using bench::CEventQueue;
using bench::Clock;

class CPageSink : public CHTMLPageHost
{
public:
    void Load(const std::string& html) override { m_bytes += html.size(); }
    size_t m_bytes = 0;
};

class CQueuedNotifier : public CViewNotifier
{
public:
    CQueuedNotifier(CEventQueue& queue, std::function<void(const CViewNotification&)> route)
        : m_queue(queue), m_route(std::move(route))
    {
    }
    void Notify(CViewNotification n) override
    {
        m_queue.Post([this, n = std::move(n)] { m_route(n); });
    }

private:
    CEventQueue& m_queue;
    std::function<void(const CViewNotification&)> m_route;
};

class CQueuedProgress : public CViewFolderProgressSink
{
public:
    explicit CQueuedProgress(CEventQueue& queue) : m_queue(queue) {}
    CViewFolder* m_view = nullptr;
    void PostProgress(std::uint64_t scan, int count) override
    {
        m_queue.Post([this, scan, count] { m_view->OnProgress(scan, count); });
    }

private:
    CEventQueue& m_queue;
};

struct CScanResult
{
    double seconds = 0;
    double p50 = 0, p99 = 0, worst = 0;
    size_t ticks = 0;
};

CScanResult ScanWithOurView(const std::string& folder)
{
    CGalleryProject project;
    project.New();
    project.AddFolder(CString::FromUtf8(folder));
    project.SetRecentFolder(CString::FromUtf8(folder));

    CEventQueue queue;
    CPageSink host;
    CViewFolder* viewPointer = nullptr;
    CQueuedNotifier notifier(queue, [&](const CViewNotification& n) {
        viewPointer->UpdateProject(n.code, n.argument, &project);
    });
    CQueuedProgress progress(queue);
    CViewFolder view(host, notifier, progress);
    viewPointer = &view;
    progress.m_view = &view;
    view.AddConsumer(&view);
    view.SetPaneWidth(600, 17);
    view.Create();

    const auto start = Clock::now();
    view.UpdateView(HINT_PROJECT_LOADED, &project);
    const bench::CLateness lateness = bench::RunWithTimer(queue, start, [&] { return view.IsFolderShown(); });
    CScanResult result;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.p50 = lateness.p50;
    result.p99 = lateness.p99;
    result.worst = lateness.worst;
    result.ticks = lateness.ticks;
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string source = argc > 1 ? argv[1] : "/usr/share/wallpapers";
    const int pictures = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    const CTempFolder work;
    const std::string folder = work.GetPath().ToUtf8();
    // The program's settings and caches stay in the work folder.
    bench::KeepProgramFilesIn(folder);
    const std::vector<std::string> photographs = bench::FindOrMakePhotographs(source, folder + "made/", 8);
    if (photographs.empty()) return 1;

    const std::string input = folder + "photos/";
    CreateDirectoryRecursive(CString::FromUtf8(input));
    std::vector<std::string> files;
    for (int i = 0; i < pictures; ++i)
    {
        files.push_back(input + "IMG_" + std::to_string(1000 + i) + ".jpg");
        const std::string& from = photographs[static_cast<size_t>(i) % photographs.size()];
        if (CopyFile(CString::FromUtf8(from), CString::FromUtf8(files.back()), false) != 0) return 1;
    }

    const std::string output = folder + "vipsthumbnail/";
    CreateDirectoryRecursive(CString::FromUtf8(output));
    const int workers = GetPictureWorkerCount();
    const std::vector<std::string> reference{
        "sh", "-c",
        "ls " + input + "*.jpg | xargs -P " + std::to_string(workers) + " -n " +
            std::to_string((pictures + workers - 1) / workers) + " vipsthumbnail --size 555x416 -o '" +
            output + "vt_%s.jpg[Q=100,strip]'"};
    Run(reference, true); // warms the page cache

    const CScanResult ours = ScanWithOurView(input.substr(0, input.size() - 1));
    const ChildRun theirs = Run(reference);
    if (!theirs.ok)
    {
        std::fprintf(stderr, "the vipsthumbnail run failed (Debian: libvips-tools)\n");
        return 1;
    }
    std::printf("%d copies of %zu distinct photographs, thumbnails of 555 x 416, %d workers and processes\n\n",
                pictures, photographs.size(), workers);
    std::printf("%-28s %10s %12s\n", "", "seconds", "ms/picture");
    std::printf("%-28s %10.2f %12.1f\n", "folder view scan (ours)", ours.seconds, ours.seconds * 1000 / pictures);
    std::printf("%-28s %10.2f %12.1f\n", "vipsthumbnail, xargs -P", theirs.seconds, theirs.seconds * 1000 / pictures);
    std::printf("%-28s %10.2f\n\n", "ratio", ours.seconds / theirs.seconds);
    std::printf("UI thread, 10 ms timer during the scan: %zu ticks, lateness p50 %.1f ms, p99 %.1f ms, worst %.1f ms\n",
                ours.ticks, ours.p50, ours.p99, ours.worst);
    std::printf("\nTargets: a ratio of at most 1.2; p99 lateness under 50 ms.\n");
    return 0;
}
