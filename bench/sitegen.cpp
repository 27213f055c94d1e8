// How fast a whole site is generated from large photographs, and with how
// much memory, beside vipsthumbnail making the same two sizes of the same
// files over as many processes (xargs -P) in the same run.
//
//   bench_sitegen [photograph folder] [pictures] [workers]
//       (none, 40, the machine's cores by default)
//
// Ours runs plain and with stamps (a watermark picture with transparency
// and a text signature on every picture, as a user who signs a site has
// them), on that many workers and on one. Its memory is the whole process's:
// the peak resident size the kernel counted for it (VmHWM: every heap, the
// picture library's threads and buffers), not a figure of one piece.
//
// Without a folder (or with "-") the photographs are eight made here as
// phones and cameras give them to the web: progressive JPEG files of up to
// 5120 x 2880 pixels with a photograph's grain (the decoder of a progressive
// file holds all of its coefficients, which is what a site run's memory
// goes to). With a folder, they are the distinct JPEG files of at least 2560
// pixels on their long side found under it. They are copied under other
// names until there are enough. Each side runs in a child process of its
// own: ours generates a one-gallery project with the shipped layout (a
// 190 x 190 thumbnail and a 1280 x 960 picture of every photograph, the
// pages and the style folders) into a new folder with that many picture
// workers, once with one worker too; the anchor runs "vipsthumbnail -s
// 190x190" and then "vipsthumbnail -s 1280x960" over the files through
// "xargs -P <workers>", each process given an equal share of the files
// (quality 100, no metadata, as ours saves). Peak memory is ours only: a
// spawned child starts with its parent's peak (the photographs are made by
// a child of their own so that this parent stays small), and the anchor's
// processes each hold one picture.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "Photographs.h"
#include "SiteProject.h"
#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/Paths.h"
#include "core/TempFolder.h"
#include "core/WorkerPool.h"
#include "gallery/GalleryProject.h"

namespace {

namespace fs = std::filesystem;
using bench::ChildRun;
using bench::Run;

constexpr int kMadePhotographs = 8;

// The child's side: a project with every picture of the folder in its root
// gallery, generated into the site folder as the deployment wizard runs it;
// with a watermark file, every size class is stamped with it at 30 % and
// signed.
int Generate(const CString& pictureFolder, const CString& siteFolder, int workers, const CString& watermark)
{
    try
    {
        CGalleryProject project;
        project.New();
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(pictureFolder.ToUtf8())) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        bench::AddSitePictures(project, files, watermark);
        project.GetDeploySettings().SetFolder(siteFolder);
        return bench::GenerateSite(project, workers);
    }
    catch (const CExceptionBase& e)
    {
        std::fprintf(stderr, "%s\n", CGenericException::Describe(e).ToUtf8().c_str());
        return 1;
    }
}

// Both sizes of every file through vipsthumbnail, workers processes at once,
// each given an equal share of the files (one start a process).
std::vector<std::string> AnchorCommand(const std::string& input, const std::string& output, int pictures,
                                       int workers)
{
    const int share = (pictures + workers - 1) / workers;
    const std::string each = "ls " + input + "*.jpg | xargs -P " + std::to_string(workers) + " -n " +
                             std::to_string(share) + " vipsthumbnail ";
    return {"sh", "-c",
            each + "-s 190x190 -o '" + output + "%s_t.jpg[Q=100,strip]' && " + each + "-s 1280x960 -o '" + output +
                "%s_p.jpg[Q=100,strip]'"};
}

void Report(const char* name, const ChildRun& run, bool withMemory)
{
    if (withMemory)
        std::printf("%-34s %10.2f %10.1f\n", name, run.seconds, run.peakKiB / 1024.0);
    else
        std::printf("%-34s %10.2f %10s\n", name, run.seconds, "-");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--generate") == 0)
        return Generate(CString::FromUtf8(argv[2]), CString::FromUtf8(argv[3]), std::atoi(argv[4]),
                        CString::FromUtf8(argv[5]));
    if (argc == 3 && std::strcmp(argv[1], "--make") == 0)
        return bench::MakeLargePhotographs(argv[2], kMadePhotographs).empty() ? 1 : 0;
    if (argc == 3 && std::strcmp(argv[1], "--make-watermark") == 0) return bench::MakeWatermark(argv[2]) ? 0 : 1;
    const std::string source = argc > 1 ? argv[1] : "-";
    const int pictures = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40;
    const int workers = argc > 3 ? std::max(1, std::atoi(argv[3])) : CWorkerPool::GetCoreCount();

    const CTempFolder work;
    const std::string folder = work.GetPath().ToUtf8();
    // The program's settings and caches stay in the work folder.
    bench::KeepProgramFilesIn(folder);
    const std::string self = GetModulePath().ToUtf8();
    std::vector<std::string> photographs;
    if (source == "-")
    {
        // Made by a child: the children spawned later would start with the
        // peak memory of a parent that made them itself.
        const std::string made = folder + "made/";
        CreateDirectoryRecursive(CString::FromUtf8(made));
        if (!Run({self, "--make", made}).ok) return 1;
        for (const auto& entry : fs::directory_iterator(made)) photographs.push_back(entry.path());
        std::sort(photographs.begin(), photographs.end());
    }
    else
    {
        photographs = bench::FindPhotographsOrExplain(source);
    }
    if (photographs.empty()) return 1;

    const std::string input = folder + "in/";
    if (bench::CopyPhotographs(photographs, input, pictures).empty()) return 1;
    // Made by a child too, for the same reason.
    const std::string watermark = folder + "watermark.png";
    if (!Run({self, "--make-watermark", watermark}).ok) return 1;
    const auto ours = [&](int count, const std::string& site, bool stamped = false) {
        return Run({self, "--generate", input, folder + site, std::to_string(count), stamped ? watermark : ""});
    };
    const auto anchor = [&](int count, const std::string& output) {
        CreateDirectoryRecursive(CString::FromUtf8(folder + output));
        return Run(AnchorCommand(input, folder + output, pictures, count), true);
    };
    // Untimed rounds first: they fill the page cache.
    ours(workers, "warm-ours");
    anchor(workers, "warm-anchor/");

    const ChildRun oursMany = ours(workers, "site");
    const ChildRun anchorMany = anchor(workers, "anchor/");
    const ChildRun oursOne = ours(1, "site1");
    const ChildRun anchorOne = anchor(1, "anchor1/");
    const ChildRun stampedMany = ours(workers, "stamped", true);
    const ChildRun stampedOne = ours(1, "stamped1", true);
    if (!oursMany.ok || !anchorMany.ok || !oursOne.ok || !anchorOne.ok || !stampedMany.ok || !stampedOne.ok)
    {
        std::fprintf(stderr, "a run failed (the anchor needs vipsthumbnail: Debian libvips-tools)\n");
        return 1;
    }
    std::printf("%d copies of %zu distinct photographs; a 190 x 190 and a 1280 x 960 picture of each\n\n", pictures,
                photographs.size());
    std::printf("%-34s %10s %10s\n", "", "seconds", "peak MiB");
    const std::string manyOurs = "ours, " + std::to_string(workers) + " workers";
    const std::string manyAnchor = "vipsthumbnail, xargs -P " + std::to_string(workers);
    Report(manyOurs.c_str(), oursMany, true);
    Report(manyAnchor.c_str(), anchorMany, false);
    Report("ours, 1 worker", oursOne, true);
    Report("vipsthumbnail, xargs -P 1", anchorOne, false);
    const std::string manyStamped = "ours with stamps, " + std::to_string(workers) + " workers";
    Report(manyStamped.c_str(), stampedMany, true);
    Report("ours with stamps, 1 worker", stampedOne, true);
    std::printf("\nratio ours / anchor: %.2f with %d workers, %.2f with 1\n", oursMany.seconds / anchorMany.seconds,
                workers, oursOne.seconds / anchorOne.seconds);
    double load[3] = {};
    if (getloadavg(load, 3) == 3) std::printf("load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("Targets: at most 1.2 with %d workers; with stamps on the large photographs, under 500 MiB at 8 "
                "workers and under 300 MiB at 1.\n",
                workers);
    return 0;
}
