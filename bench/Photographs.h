#pragma once
// The photographs the benchmarks work on: distinct JPEG files (links
// resolved) of at least 2560 pixels on their long side found under a folder
// (Debian's plasma-workspace-wallpapers puts about 18 under
// /usr/share/wallpapers), in path order.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/FileSystemPath.h"
#include "platform/Picture.h"

namespace bench {

inline std::vector<std::string> FindPhotographs(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::set<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error))
    {
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension != ".jpg" && extension != ".jpeg") continue;
        const fs::path real = fs::canonical(it->path(), error);
        if (error || found.contains(real.native())) continue;
        try
        {
            const CPicture picture = CPicture::Load(FromFileSystemPath(real));
            if (std::max(picture.GetWidth(), picture.GetHeight()) >= 2560) found.insert(real.native());
        }
        catch (const CExceptionBase&)
        {
        }
    }
    return {found.begin(), found.end()};
}

// The photographs under the folder; when there are none, says so on
// standard error with the package that brings some.
inline std::vector<std::string> FindPhotographsOrExplain(const std::string& folder)
{
    std::vector<std::string> found = FindPhotographs(folder);
    if (found.empty())
        std::fprintf(stderr, "no JPEG photographs of 2560 pixels or more under %s "
                             "(Debian: plasma-workspace-wallpapers)\n", folder.c_str());
    return found;
}

// The program's settings, key stores and caches go to the work folder
// (ending with "/"), never to the user's.
inline void KeepProgramFilesIn(const std::string& folder)
{
    setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "cache").c_str(), 1);
    setenv("ORVELSTRAND_MACHINE_STORE", (folder + "machine/registry.xml").c_str(), 1);
    unsetenv("ORVELSTRAND_USER_STORE");
}

} // namespace bench
