// How long the report of what a project misses takes: the count and the
// folders of its missing pictures, which the window makes on its UI thread
// when a project opens and before each deployment. Projects of 10,000,
// 30,000 and 100,000 pictures, each in a folder of its own on a disk that
// is not there, in one gallery and spread over 100 galleries.
//
//   bench_missingcontent [largest count]     (100000 by default)
//
// Ours: CGalleryProject::GetMissingContent over the loaded project, then
// the text the notice shows (DescribeMissingContent). The reference: the
// same picture paths, already in memory, put into a std::set of their
// folders, the least any report that names each folder once must do. The
// project's load is timed as well, for scale; its file lies alone in a
// folder of its own, so that the search for moved pictures has little to
// read. Each figure is the best of three runs (one when a run takes more
// than five seconds).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Photographs.h"
#include "core/Exceptions.h"
#include "core/FileContent.h"
#include "core/FileSystem.h"
#include "core/Paths.h"
#include "core/TempFolder.h"
#include "gallery/GalleryProject.h"
#include "gallery/MissingContent.h"

namespace {

using Clock = std::chrono::steady_clock;

// The best of three runs of the step, in seconds; a run of more than five
// seconds is not repeated.
double Best(const std::function<void()>& step)
{
    double best = 0;
    for (int run = 0; run < 3; ++run)
    {
        const auto start = Clock::now();
        step();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = run == 0 ? seconds : std::min(best, seconds);
        if (seconds > 5) break;
    }
    return best;
}

// A project whose pictures lie in folders of their own under away (which
// does not exist), in that many galleries: gallery 0 lists the others as
// sub-galleries.
std::string ProjectText(const std::vector<std::string>& paths, int galleries)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<project version=\"2.0\" root_gallery_index=\"0\" current_gallery_index=\"0\">\n";
    const size_t share = (paths.size() + galleries - 1) / galleries;
    for (int g = 0; g < galleries; ++g)
    {
        text += "<gallery index=\"" + std::to_string(g) + "\">\n<picture_list>\n";
        for (size_t p = g * share; p < std::min(paths.size(), (g + 1) * share); ++p)
            text += "<picture path=\"" + paths[p] + "\" angle=\"0\" />\n";
        if (g == 0)
            for (int child = 1; child < galleries; ++child)
                text += "<picture index=\"" + std::to_string(child) + "\" />\n";
        text += "</picture_list>\n</gallery>\n";
    }
    return text + "</project>\n";
}

} // namespace

int main(int argc, char** argv)
{
    const int largest = argc > 1 ? std::atoi(argv[1]) : 100000;
    const CTempFolder work;
    const std::string folder = work.GetPath().ToUtf8();
    bench::KeepProgramFilesIn(folder);

    std::printf("The report of a project's missing pictures, each in a folder of its own (best of 3 runs, s)\n\n");
    std::printf("%9s %10s %9s %14s %11s %14s\n", "pictures", "galleries", "load", "GetMissing", "Describe",
                "std::set ref");
    bool ok = true;
    for (const int count : {10000, 30000, 100000})
    {
        if (count > largest) break;
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(folder + "away/f" + std::to_string(i) + "/p" + std::to_string(i) + ".jpg");
        for (const int galleries : {1, 100})
        {
            const std::string projectFolder = folder + "project" + std::to_string(count) + "-" +
                                              std::to_string(galleries) + "/";
            const std::string file = projectFolder + "away.gallery";
            try
            {
                CreateDirectoryRecursive(CString::FromUtf8(projectFolder));
                if (WriteFileAtomically(CString::FromUtf8(file), ProjectText(paths, galleries)) != 0)
                {
                    std::fprintf(stderr, "cannot write %s\n", file.c_str());
                    return 1;
                }
                CGalleryProject project;
                const double load = Best([&] { project.Open(CString::FromUtf8(file)); });
                CMissingContent missing;
                const double report = Best([&] { missing = project.GetMissingContent(); });
                CString text;
                const double describe = Best([&] { text = DescribeMissingContent(missing); });
                std::set<CString> reference;
                const double floor = Best([&] {
                    reference.clear();
                    for (const std::string& path : paths) reference.insert(GetParentFolder(CString::FromUtf8(path)));
                });
                std::printf("%9d %10d %9.3f %14.4f %11.5f %14.4f\n", count, galleries, load, report, describe,
                            floor);
                if (missing.m_pictureCount != count || text.IsEmpty()) ok = false;
            }
            catch (const CExceptionBase& e)
            {
                std::fprintf(stderr, "%s\n", CGenericException::Describe(e).ToUtf8().c_str());
                return 1;
            }
        }
    }
    if (!ok) std::printf("\nA report did not count every picture.\n");
    return ok ? 0 : 1;
}
