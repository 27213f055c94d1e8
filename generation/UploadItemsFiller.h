#pragma once
// Lists the files of a generated site as the upload list of an FTP
// deployment: one item per regular file found under the work folder, keyed
// by the path the folder walk reports, stored under its own name in the
// remote folder that mirrors its place below the work folder. Links (the
// walk never enters them) and other entries that are not regular files are
// left out, so an upload sends nothing from outside the site.

#include <atomic>

#include "core/FileSystem.h"
#include "core/String.h"
#include "ftpengine/UploadItem.h"

class CFTPUploadItemsFiller : public CDirectoryProcessor
{
public:
    // Empties the list. rootLength is the length of the work folder's path
    // with its final "/" (one more than the path when it has none); the
    // remote folder of a file is the text from there to the file's last "/".
    // The list and the abort flag are not owned.
    CFTPUploadItemsFiller(CFTPUploadList& items, int rootLength, const std::atomic<bool>& abort);

    // Adds the file; stops the folder's walk once the abort flag is set.
    int OnFile(const CString& path, std::uint32_t attributes) override;

    // The root length for a work folder, as the constructor takes it.
    static int GetRootLength(const CString& workFolder);

private:
    CFTPUploadList* m_items;
    int m_rootLength;
    const std::atomic<bool>* m_abort;
};
