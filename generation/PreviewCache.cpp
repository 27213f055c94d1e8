#include "generation/PreviewCache.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/CacheFolder.h"
#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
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
// owned by someone else, or a link, is refused.
void MakePrivateFolder(const CString& folder)
{
    const std::string path = folder.ToUtf8();
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) ThrowFolderError(errno, folder);
    struct stat info{};
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        ThrowFolderError(EACCES, folder);
    if ((info.st_mode & 0777) != 0700 && chmod(path.c_str(), 0700) != 0)
        ThrowFolderError(errno, folder);
}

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
    CreateDirectoryRecursive(GetParentFolder(withoutSlash));
    MakePrivateFolder(withoutSlash);
    return folder;
}

CString MakePrivateCacheSubfolder(const CString& name)
{
    const CString folder = MakePrivatePreviewCacheFolder() + name;
    MakePrivateFolder(folder);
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

void PrunePreviewCache(std::uintmax_t maxBytes)
{
    PruneCacheFolder(GetPreviewCacheFolder(), maxBytes, {L"covers"});
}
