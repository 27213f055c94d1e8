#include "generation/PreviewCache.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/CacheFolder.h"
#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "core/TraceLog.h"
#include "generation/ContentGeneratorBase.h"
#include "platform/ErrorNumbers.h"

namespace
{

[[noreturn]] void ThrowFolderError(int err, const CString& folder)
{
    throw CWin32Exception(static_cast<unsigned>(FileErrorFromErrno(err)),
                          CFormattedString(IDS_CREATE_DIRECTORY_FAILED, folder));
}

// Made with 0700 (an existing folder of ours is narrowed to it); a folder
// owned by someone else, or a link, is refused (EACCES). ENOENT: the folder
// it goes in is gone (the cache emptied meanwhile); the caller makes that
// again. One removed between its making and its check is made again here.
int MakePrivateFolder(const CString& folder)
{
    const std::string path = folder.ToUtf8();
    for (;;)
    {
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        struct stat info{};
        if (lstat(path.c_str(), &info) != 0)
        {
            if (errno == ENOENT) continue;
            return errno;
        }
        if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return EACCES;
        if ((info.st_mode & 0777) != 0700 && chmod(path.c_str(), 0700) != 0)
        {
            if (errno == ENOENT) continue;
            return errno;
        }
        return 0;
    }
}

// How often a folder is made again whose parent went while it was made: the
// cache emptied again and again within microseconds; a parent that stays
// missing (a broken link in its place) fails after these.
constexpr int kFolderAttempts = 16;

// FNV-1a over the bytes: short, stable across runs.
CString PreviewHash(const std::string& bytes)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char byte : bytes)
    {
        hash ^= byte;
        hash *= 16777619u;
    }
    return CFormattedString(L"%08x", hash);
}

} // namespace

CString MakePrivatePreviewCacheFolder()
{
    const CString folder = GetPreviewCacheFolder();
    const CString withoutSlash = folder.Left(folder.GetLength() - 1);
    int error = 0;
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt)
    {
        CreateDirectoryRecursive(GetParentFolder(withoutSlash));
        error = MakePrivateFolder(withoutSlash);
        if (error != ENOENT) break;
    }
    if (error != 0) ThrowFolderError(error, withoutSlash);
    return folder;
}

CString MakePrivateCacheSubfolder(const CString& name)
{
    // The cache may be emptied between the making of its folder and of
    // this one inside it.
    CString folder;
    int error = 0;
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt)
    {
        folder = MakePrivatePreviewCacheFolder() + name;
        error = MakePrivateFolder(folder);
        if (error != ENOENT) break;
    }
    if (error != 0) ThrowFolderError(error, folder);
    return folder + L"/";
}

CString GetPicturesFolder(const CString& picturePath)
{
    // A path without a folder part has no folder to name.
    if (picturePath.GetLength() <= ExtractLastName(picturePath).GetLength()) return MakePrivatePreviewCacheFolder();
    const CString parent = GetParentFolder(picturePath);
    return MakePrivateCacheSubfolder(ExtractLastName(parent) + L"_" + PreviewHash(parent.ToUtf8()) + L"_imgs");
}

CString GetCachedPictureName(const CString& picturePath)
{
    const CString name = ExtractLastName(picturePath);
    struct stat info{};
    if (stat(picturePath.ToUtf8().c_str(), &info) != 0) return name;
    const std::string stamp = std::to_string(info.st_size) + "/" + std::to_string(info.st_mtim.tv_sec) + "." +
                              std::to_string(info.st_mtim.tv_nsec);
    const int dot = name.ReverseFind(L'.');
    const CString tag = L"_" + PreviewHash(stamp);
    return dot < 0 ? name + tag : name.Left(dot) + tag + name.Mid(dot);
}

void WriteIntoCache(const CString& path, const std::function<void()>& write)
{
    const CString cache = GetPreviewCacheFolder();
    const CString folder = GetParentFolder(path);
    for (;;)
    {
        try
        {
            write();
            return;
        }
        catch (const CExceptionBase&)
        {
            if (!path.str().starts_with(cache.str()) || FileExists(folder)) throw;
        }
        Trace(CString(L"The cache folder of ") + path + L" is gone; it is made again");
        if (folder.GetLength() < cache.GetLength())
            MakePrivatePreviewCacheFolder();
        else
            MakePrivateCacheSubfolder(folder.Mid(cache.GetLength()));
    }
}

void PrunePreviewCache(std::uintmax_t maxBytes)
{
    PruneCacheFolder(GetPreviewCacheFolder(), maxBytes, {L"covers"});
}
