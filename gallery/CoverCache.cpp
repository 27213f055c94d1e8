#include "gallery/CoverCache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/FileSystemPath.h"
#include "core/String.h"
#include "effects/ImageEffectSource.h"
#include "core/TraceLog.h"
#include "generation/PreviewCache.h"

CString GetCoverCacheFolder()
{
    return MakePrivateCacheSubfolder(L"covers");
}

namespace {
// zlib's fastest level: a cover of 800 × 600 is about a third larger than at
// the default level and is written several times faster.
constexpr int kCachePngCompression = 1;
} // namespace

void SaveCachedPicture(const CImageEffectSource& source, const CString& path)
{
    const int dot = path.ReverseFind(L'.');
    const bool png = dot >= 0 && EqualsNoCase(path.Mid(dot + 1).str(), L"png");
    if (!png || !source.GetImage())
    {
        source.Save(path);
        return;
    }
    source.GetImage()->Save(path, CPictureEncoderId::Png, kCachePngCompression);
}

void KeepCover(const CString& cover)
{
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    utimensat(AT_FDCWD, cover.ToUtf8().c_str(), times, 0);
}

void PruneCoverCache(std::uintmax_t maxBytes)
{
    namespace fs = std::filesystem;
    struct CCachedCover
    {
        fs::path path;
        struct timespec used;
        std::uintmax_t size;
    };
    std::vector<CCachedCover> covers;
    std::uintmax_t total = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator(ToFileSystemPath(GetCoverCacheFolder()), error);
         !error && it != fs::directory_iterator(); it.increment(error))
    {
        std::error_code entryError;
        if (!it->is_regular_file(entryError)) continue;
        // The time of its last use (a cover found again is marked used).
        struct stat info{};
        if (stat(it->path().c_str(), &info) != 0) continue;
        const std::uintmax_t size = static_cast<std::uintmax_t>(info.st_size);
        covers.push_back({it->path(), info.st_atim, size});
        total += size;
    }
    if (error) Trace(CString(L"The cover cache could not be read: ") + CString::FromUtf8(error.message()));
    if (total <= maxBytes) return;
    std::sort(covers.begin(), covers.end(),
              [](const CCachedCover& a, const CCachedCover& b) {
                  return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec : a.used.tv_nsec < b.used.tv_nsec;
              });
    for (const CCachedCover& cover : covers)
    {
        if (total <= maxBytes) break;
        std::error_code removeError;
        if (fs::remove(cover.path, removeError)) total -= cover.size;
    }
}
