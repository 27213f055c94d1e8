#pragma once
// One file of an upload and the list that an upload walks. The site-
// generation run fills the list from the generated site; the upload task
// sends the files in key order; the deploy page sizes its progress by it.

#include <cstdint>
#include <map>

#include "core/String.h"
#include "core/Utf16Order.h"

class CFTPUploadItem
{
public:
    // Keeps the three texts and reads the file's size now (0 when the file
    // cannot be reached). `remoteFolder` is relative to the upload's base
    // folder, its parts separated by "/"; empty for the base folder itself.
    CFTPUploadItem(const CString& localPath, const CString& fileName, const CString& remoteFolder);

    CString GetLocalPath() const { return m_localPath; }
    CString GetFileName() const { return m_fileName; }
    CString GetRemoteFolder() const { return m_remoteFolder; }
    // The low 32 bits of the size when the item was made; only for progress.
    std::uint32_t GetSize() const { return m_size; }

private:
    CString m_localPath;
    CString m_fileName;
    CString m_remoteFolder;
    std::uint32_t m_size = 0;
};

// Keyed by the local path, ordered by the UTF-16 code units (case-sensitive),
// so two paths that differ only in case are two entries.
using CFTPUploadList = std::map<CString, CFTPUploadItem, CUtf16OrdinalLess>;
