// How long a project takes to load, with its galleries' covers made (the
// first load in a process) and with them found again (the second load):
// projects of 30, 100 and 300 galleries, 10 pictures each, the galleries in
// a tree ten wide. The pictures are ten 1024 × 768 copies made from the
// photographs the site benchmark uses.
//
//   bench_projectload [photograph folder]     (/usr/share/wallpapers by default)
//
// Each project loads in a child process of its own, so that no cover of an
// earlier one is there to be found.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "Photographs.h"
#include "ProjectFiles.h"
#include "core/Exceptions.h"
#include "core/FileContent.h"
#include "core/Paths.h"
#include "core/TempFolder.h"
#include "gallery/GalleryProject.h"
#include "platform/Picture.h"

namespace {

using bench::Now;
using bench::Run;

// The child's side: loads the project twice and prints one row.
int Load(const CString& projectFile, int galleries)
{
    try
    {
        double seconds[2] = {};
        for (double& time : seconds)
        {
            const double start = Now();
            CGalleryProject project;
            project.Load(projectFile);
            time = Now() - start;
        }
        std::printf("%9d %10.2f %10.3f %14.2f\n", galleries, seconds[0], seconds[1], seconds[1] * 1000 / galleries);
        return 0;
    }
    catch (const CExceptionBase& e)
    {
        std::fprintf(stderr, "%s\n", CGenericException::Describe(e).ToUtf8().c_str());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--load") == 0) return Load(CString::FromUtf8(argv[2]), std::atoi(argv[3]));
    const std::string source = argc > 1 ? argv[1] : "/usr/share/wallpapers";

    const std::vector<std::string> photographs = bench::FindPhotographs(source);
    if (photographs.empty())
    {
        std::fprintf(stderr, "no JPEG photographs of 2560 pixels or more under %s "
                             "(Debian: plasma-workspace-wallpapers)\n", source.c_str());
        return 1;
    }
    const CTempFolder work;
    const std::string folder = work.GetPath().ToUtf8();
    setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "cache").c_str(), 1);
    setenv("ORVELSTRAND_MACHINE_STORE", (folder + "machine/registry.xml").c_str(), 1);
    unsetenv("ORVELSTRAND_USER_STORE");

    std::vector<std::string> pictures;
    try
    {
        for (int i = 0; i < 10; ++i)
        {
            const std::string path = folder + "picture" + std::to_string(i) + ".jpg";
            CPicture::Load(CString::FromUtf8(photographs[static_cast<size_t>(i) % photographs.size()]))
                .GetThumbnail(1024, 768)
                .Save(CString::FromUtf8(path), CPictureEncoderId::Jpeg, 85);
            pictures.push_back(path);
        }
    }
    catch (const CExceptionBase& e)
    {
        std::fprintf(stderr, "%s\n", CGenericException::Describe(e).ToUtf8().c_str());
        return 1;
    }

    const std::string self = GetModulePath().ToUtf8();
    std::printf("Loading a project twice in one process: covers made, then found again\n\n");
    std::printf("%9s %10s %10s %14s\n", "galleries", "first s", "second s", "second ms/gal");
    std::fflush(stdout);
    bool ok = true;
    for (const int galleries : {30, 100, 300})
    {
        const std::string file = folder + "project" + std::to_string(galleries) + ".gallery";
        if (WriteFileAtomically(CString::FromUtf8(file), bench::ProjectText(galleries, pictures)) != 0) return 1;
        ok = Run({self, "--load", file, std::to_string(galleries)}).ok && ok;
    }
    std::printf("\nTarget: the second load under 1 s for 300 galleries, and linear in the galleries.\n");
    return ok ? 0 : 1;
}
