#include "core/FileSystemPath.h"

std::filesystem::path ToFileSystemPath(const CString& path)
{
    // The narrow string is the native format here: no conversion happens.
    return std::filesystem::path(path.ToUtf8());
}

CString FromFileSystemPath(const std::filesystem::path& path)
{
    return CString::FromUtf8(path.native());
}
