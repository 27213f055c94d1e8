#include "ftpengine/UploadItem.h"

#include <filesystem>
#include <system_error>

#include "core/FileSystemPath.h"

CFTPUploadItem::CFTPUploadItem(const CString& localPath, const CString& fileName, const CString& remoteFolder)
    : m_localPath(localPath), m_fileName(fileName), m_remoteFolder(remoteFolder)
{
    // Only the size is asked for: the file is neither read nor locked, so
    // whoever is still writing or reading it is not disturbed.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(ToFileSystemPath(localPath), error);
    if (!error) m_size = static_cast<std::uint32_t>(size);
}
