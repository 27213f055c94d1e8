#include "views/ViewFolderCache.h"

#include <cerrno>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "generation/ContentGeneratorBase.h"
#include "platform/ErrorNumbers.h"

namespace
{

constexpr unsigned IDS_CREATE_DIRECTORY_FAILED = 12546;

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

// FNV-1a over the path's UTF-8 bytes: short, stable across runs.
CString PathHash(const CString& path)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char byte : path.ToUtf8())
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

CString GetPicturesFolder(const CString& picturePath)
{
    CString folder = MakePrivatePreviewCacheFolder();
    const CString parent = GetParentFolder(picturePath);
    if (picturePath.GetLength() > ExtractLastName(picturePath).GetLength())
    {
        folder += ExtractLastName(parent) + L"_" + PathHash(parent) + L"_imgs";
        MakePrivateFolder(folder);
        folder += L'/';
    }
    return folder;
}
