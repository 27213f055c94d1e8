// How fast a whole site is generated from a folder of real photographs, and
// with how much memory, beside fgallery (Debian package fgallery) making
// pictures of comparable sizes from the same folder in the same run.
//
//   bench_sitegen [photograph folder]     (/usr/share/wallpapers by default)
//
// The photographs are the distinct JPEG files of at least 2560 pixels on
// their long side found under the folder (Debian's
// plasma-workspace-wallpapers has about 18), copied under other names until
// there are 90. Each side runs in a child process of its own, once on 45
// and once on 90 pictures: ours generates a one-gallery project with the
// shipped layout (a 190 × 190 thumbnail and a 1280 × 960 picture of every
// photograph, the pages and the style folders) into a new folder; fgallery
// runs as "fgallery -s -d -k -j 1" (one job, no originals, no archive).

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
#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/Paths.h"
#include "core/TempFolder.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "generation/DeploySession.h"

namespace {

namespace fs = std::filesystem;
using bench::ChildRun;
using bench::Run;

// The child's side: a project with every picture of the folder in its root
// gallery, generated into the site folder as the deployment wizard runs it.
int Generate(const CString& pictureFolder, const CString& siteFolder)
{
    try
    {
        CGalleryProject project;
        project.New();
        CGallery* gallery = project.GetGallery(project.GetRootGalleryIndex());
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(pictureFolder.ToUtf8())) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) gallery->AddPicture(CString::FromUtf8(file));
        project.GetDeploySettings().SetFolder(siteFolder);
        CDeploySession session(project);
        session.Start(nullptr);
        session.Wait();
        if (const CExceptionBase* error = session.GetError())
        {
            std::fprintf(stderr, "%s\n", CGenericException::Describe(*error).ToUtf8().c_str());
            return 1;
        }
        return 0;
    }
    catch (const CExceptionBase& e)
    {
        std::fprintf(stderr, "%s\n", CGenericException::Describe(e).ToUtf8().c_str());
        return 1;
    }
}

void Report(int pictures, const ChildRun& ours, const ChildRun& fgallery)
{
    std::printf("%8d %10.2f %10.1f %12.2f %12.1f %8.1f\n", pictures, ours.seconds, ours.peakKiB / 1024.0,
                fgallery.seconds, fgallery.peakKiB / 1024.0, fgallery.seconds / ours.seconds);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0)
        return Generate(CString::FromUtf8(argv[2]), CString::FromUtf8(argv[3]));
    const std::string source = argc > 1 ? argv[1] : "/usr/share/wallpapers";

    const std::vector<std::string> photographs = bench::FindPhotographsOrExplain(source);
    if (photographs.empty()) return 1;
    const CTempFolder work;
    const std::string folder = work.GetPath().ToUtf8();
    // The program's settings and caches stay in the work folder.
    bench::KeepProgramFilesIn(folder);

    const std::string self = GetModulePath().ToUtf8();
    std::printf("%zu distinct photographs, copied under other names; wall time and peak memory of each process\n\n",
                photographs.size());
    std::printf("%8s %10s %10s %12s %12s %8s\n", "pictures", "ours s", "ours MiB", "fgallery s", "fgallery MiB",
                "ratio");
    std::vector<double> ourTimes;
    bool ok = true;
    for (const int pictures : {45, 90})
    {
        const std::string input = folder + "in" + std::to_string(pictures) + "/";
        CreateDirectoryRecursive(CString::FromUtf8(input));
        for (int i = 0; i < pictures; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "photo%03d.jpg", i);
            if (CopyFile(CString::FromUtf8(photographs[static_cast<size_t>(i) % photographs.size()]),
                         CString::FromUtf8(input + name), false) != 0)
                return 1;
        }
        const std::string ourSite = folder + "site" + std::to_string(pictures);
        const std::string theirSite = folder + "fgallery" + std::to_string(pictures);
        // The first round of each is untimed: it fills the page cache.
        if (pictures == 45)
        {
            Run({self, "--generate", input, folder + "warm-ours"}, true);
            Run({"fgallery", "-s", "-d", "-k", "-j", "1", input, folder + "warm-fgallery"}, true);
        }
        const ChildRun ours = Run({self, "--generate", input, ourSite});
        const ChildRun fgallery = Run({"fgallery", "-s", "-d", "-k", "-j", "1", input, theirSite}, true);
        if (!ours.ok || !fgallery.ok)
        {
            std::fprintf(stderr, "%d pictures: %s failed\n", pictures, ours.ok ? "fgallery" : "our generation");
            ok = false;
            continue;
        }
        ourTimes.push_back(ours.seconds);
        Report(pictures, ours, fgallery);
    }
    if (ourTimes.size() == 2)
        std::printf("\nours, 90 against 45 pictures: %.2f times the time; %.3f s a picture from 45 to 90\n",
                    ourTimes[1] / ourTimes[0], (ourTimes[1] - ourTimes[0]) / 45);
    std::printf("Target: a ratio of at least 5, under 300 MiB, about 2 times the time for twice the pictures.\n");
    return ok ? 0 : 1;
}
