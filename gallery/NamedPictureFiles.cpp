/*
 * Finds, in a project's gallery XML, which picture files are named directly and which files
 * missing entries would reach through a moved-picture search. A missing path takes a file that was
 * found only when no entry names that file and no other path reached it. AddGallery must be called
 * for every gallery before FindMoved can answer.
 */
#include "gallery/NamedPictureFiles.h"

#include <optional>
#include <vector>

#include "Include/xmldomutils.h"
#include "core/Paths.h"
#include "gallery/Gallery.h"

CNamedPictureFiles::CNamedPictureFiles(const CString& projectPath)
{
    // A project path without "/" leaves m_projectFolder empty, and then Search finds nothing.
    if (projectPath.Find(L'/') >= 0) m_projectFolder = GetParentFolder(projectPath) + L"/";
}

void CNamedPictureFiles::AddGallery(const CXmlNode& galleryElement)
{
    const CXmlNode list = galleryElement.SelectSingleNode(L"picture_list");
    if (list.IsNull()) return;
    for (const CXmlNode& picture : list.SelectNodes(L"picture"))
    {
        if (picture.GetAttribute(L"index")) continue;
        const CString path = GetAttributeString(picture, L"path");
        if (path.IsEmpty()) continue;
        if (const std::optional<CFileIdentity> identity = GetFileIdentity(path))
        {
            m_named.insert(*identity);
            continue;
        }
        // A broken link is not away: the gallery's reader keeps it as it is.
        CString found;
        CFileIdentity identity;
        // Every missing path that reaches the same file is added to that file's set, so FindMoved
        // can see when more than one entry reaches it.
        if (!FileExists(path) && Search(path, found, identity)) m_soughtBy[identity].insert(path);
    }
}

bool CNamedPictureFiles::Search(const CString& path, CString& found, CFileIdentity& identity) const
{
    // FindMovedPicture rewrites found in place, starting from the path as stored.
    found = path;
    if (m_projectFolder.IsEmpty() || !CGallery::FindMovedPicture(found, m_projectFolder)) return false;
    const std::optional<CFileIdentity> reached = GetFileIdentity(found);
    if (!reached) return false;
    identity = *reached;
    return true;
}

bool CNamedPictureFiles::FindMoved(CString& path) const
{
    CString found;
    CFileIdentity identity;
    // A file that an entry names directly is never given to another entry.
    if (!Search(path, found, identity) || m_named.count(identity) != 0) return false;
    // Only the entries read beforehand are known; any other path, or a
    // second one, leaves the file to no one.
    const auto seekers = m_soughtBy.find(identity);
    // For example, two missing entries that both reach one file leave a set of two paths, so
    // neither of them takes the file.
    if (seekers == m_soughtBy.end() || seekers->second != std::set<CString>{path}) return false;
    path = found;
    return true;
}
