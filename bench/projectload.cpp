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
// does; each project size starts with an empty cache folder of its own.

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

// The child's side: loads the project once and writes the seconds it took
// into the result file.
int Load(const CString& projectFile, const std::string& resultFile)
{
    try
    {
        const double start = Now();
        CGalleryProject project;
        project.Load(projectFile);
        const std::string seconds = std::to_string(Now() - start);
        return WriteFileAtomically(CString::FromUtf8(resultFile), seconds) == 0 ? 0 : 1;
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
    if (argc == 4 && std::strcmp(argv[1], "--load") == 0) return Load(CString::FromUtf8(argv[2]), argv[3]);
    const std::string source = argc > 1 ? argv[1] : "/usr/share/wallpapers";

    const CTempFolder work;
    const std::string folder = work.GetPath().ToUtf8();
    bench::KeepProgramFilesIn(folder);
    const std::vector<std::string> photographs = bench::FindOrMakePhotographs(source, folder + "made/", 4);
    if (photographs.empty()) return 1;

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
    std::printf("Loading a project at a first start (covers made) and at the next (covers found), each in a "
                "process of its own\n\n");
    std::printf("%9s %10s %10s %14s\n", "galleries", "first s", "second s", "second ms/gal");
    bool ok = true;
    for (const int galleries : {30, 100, 300})
    {
        const std::string file = folder + "project" + std::to_string(galleries) + ".gallery";
        if (WriteFileAtomically(CString::FromUtf8(file), bench::ProjectText(galleries, pictures)) != 0) return 1;
        setenv("XDG_CACHE_HOME", (folder + "cache" + std::to_string(galleries)).c_str(), 1);
        double seconds[2] = {};
        for (double& time : seconds)
        {
            const std::string result = folder + "result";
            if (!Run({self, "--load", file, result}).ok)
            {
                ok = false;
                break;
            }
            std::string text;
            if (ReadFileContent(CString::FromUtf8(result), text) != 0) ok = false;
            time = std::atof(text.c_str());
        }
        std::printf("%9d %10.2f %10.3f %14.2f\n", galleries, seconds[0], seconds[1], seconds[1] * 1000 / galleries);
    }
    std::printf("\nTarget: the second start under 1 s for 300 galleries.\n");
    return ok ? 0 : 1;
}
