#include "core/CacheFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "core/FileSystemPath.h"
#include "core/TraceLog.h"

namespace {

// A temporary file younger than this may still be written.
constexpr std::time_t kTemporaryAge = 3600;

struct CCachedFile
{
    std::filesystem::path path;
    struct timespec used;
    std::uintmax_t size;
};

bool UsedEarlier(const CCachedFile& a, const CCachedFile& b)
{
    return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec : a.used.tv_nsec < b.used.tv_nsec;
}

// The files held by this process, by normalised path, with their holds.
struct CHeldFiles
{
    std::mutex lock;
    std::map<std::string, int> counts;
};

CHeldFiles& HeldFiles()
{
    static CHeldFiles held;
    return held;
}

// One spelling of a path, so that "a//b" and "a/b" are one file.
std::string HoldKey(const std::filesystem::path& path)
{
    return path.lexically_normal().native();
}

} // namespace

CCacheFileHold::CCacheFileHold(const CString& path)
{
    auto key = std::make_unique<const std::string>(HoldKey(ToFileSystemPath(path)));
    if (key->empty()) return;
    CHeldFiles& held = HeldFiles();
    {
        std::lock_guard guard(held.lock);
        ++held.counts[*key];
    }
    // Should the pointer fail to be made, the hold is let go at once.
    m_key = std::shared_ptr<const std::string>(key.release(), [](const std::string* released) {
        CHeldFiles& files = HeldFiles();
        {
            std::lock_guard guard(files.lock);
            const auto count = files.counts.find(*released);
            if (count != files.counts.end() && --count->second == 0) files.counts.erase(count);
        }
        delete released;
    });
}

void MarkCacheFileUsed(const CString& path)
{
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    utimensat(AT_FDCWD, path.ToUtf8().c_str(), times, 0);
}

void PruneCacheFolder(const CString& folder, std::uintmax_t maxBytes, const std::vector<CString>& skipped)
{
    namespace fs = std::filesystem;
    const fs::path root = ToFileSystemPath(folder);
    std::vector<fs::path> skippedPaths;
    for (const CString& name : skipped) skippedPaths.push_back(root / ToFileSystemPath(name));
    std::vector<CCachedFile> files;
    std::uintmax_t total = 0;
    const std::time_t now = std::time(nullptr);
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
    {
        std::error_code entryError;
        if (it->is_directory(entryError))
        {
            if (std::find(skippedPaths.begin(), skippedPaths.end(), it->path()) != skippedPaths.end())
                it.disable_recursion_pending();
            continue;
        }
        // The time of its last use; regular files only, never through a link.
        struct stat info{};
        if (lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (it->path().extension() == ".tmp" && now - info.st_mtim.tv_sec < kTemporaryAge) continue;
        const std::uintmax_t size = static_cast<std::uintmax_t>(info.st_size);
        files.push_back({it->path(), info.st_atim, size});
        total += size;
    }
    if (error && error != std::errc::no_such_file_or_directory)
        Trace(CString(L"The cache ") + folder + L" could not be read: " + CString::FromUtf8(error.message()));
    if (total <= maxBytes) return;
    std::sort(files.begin(), files.end(), UsedEarlier);
    // No file is held anew while the others go.
    CHeldFiles& held = HeldFiles();
    std::lock_guard guard(held.lock);
    for (const CCachedFile& file : files)
    {
        if (total <= maxBytes) break;
        if (held.counts.count(HoldKey(file.path)) != 0) continue;
        std::error_code removeError;
        if (fs::remove(file.path, removeError)) total -= file.size;
    }
}
