#include "generation/UploadItemsFiller.h"

CFTPUploadItemsFiller::CFTPUploadItemsFiller(CFTPUploadList& items, int rootLength, const std::atomic<bool>& abort)
    : m_items(&items), m_rootLength(rootLength), m_abort(&abort)
{
    m_items->clear();
}

int CFTPUploadItemsFiller::OnFile(const CString& path, std::uint32_t)
{
    const int lastSlash = path.ReverseFind(L'/');
    // A link is never followed (it could lead out of the site to any file
    // of the user), nor is anything sent that is not a plain file.
    if (lastSlash >= 0 && IsPlainFile(path))
    {
        // The walk joins folder and name with a single "/", so the remote
        // folder is relative ("3/pictures") whether or not the work folder
        // was given with its final "/", and empty for the site's top.
        const CString remoteFolder =
            lastSlash > m_rootLength ? path.Mid(m_rootLength, lastSlash - m_rootLength) : CString();
        m_items->insert_or_assign(path, CFTPUploadItem(path, path.Mid(lastSlash + 1), remoteFolder));
    }
    return m_abort->load() ? 0 : 1;
}

int CFTPUploadItemsFiller::GetRootLength(const CString& workFolder)
{
    return workFolder.GetLength() + (workFolder.IsEmpty() || workFolder[workFolder.GetLength() - 1] != L'/' ? 1 : 0);
}
