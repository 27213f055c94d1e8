#pragma once
// The photographs the benchmarks work on: real camera-sized JPEG files from
// a folder (Debian's plasma-workspace-wallpapers under /usr/share/wallpapers).

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "platform/Picture.h"

namespace bench {

// Distinct JPEG photographs (links resolved) of at least 2560 pixels on
// their long side, in path order.
inline std::vector<std::string> FindPhotographs(const std::string& folder)
{
    std::set<std::string> found;
    std::error_code error;
    namespace fs = std::filesystem;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error))
    {
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension != ".jpg" && extension != ".jpeg") continue;
        const std::filesystem::path real = fs::canonical(it->path(), error);
        if (error || found.contains(real.string())) continue;
        try
        {
            const CPicture picture = CPicture::Load(CString::FromUtf8(real.string()));
            if (std::max(picture.GetWidth(), picture.GetHeight()) >= 2560) found.insert(real.string());
        }
        catch (const CExceptionBase&)
        {
        }
    }
    return {found.begin(), found.end()};
}

} // namespace bench
