#pragma once
// The picture files a project's entries name, across all its galleries, as
// the file system tells files apart. A picture that is away is looked for
// by its file name inside the project's folder (CGallery::FindMovedPicture),
// and a file found there is taken for it only when it is no other entry's:
// a file that an entry names, in whatever spelling of its path (through a
// link, with "." or ".."), is that entry's picture, and a file that entries
// of two different paths would both find belongs to neither for sure.
// Taken for the wrong one, the other entry's picture would show twice and
// the away one would be lost at the next save.
//
// The project's reader fills it from every gallery element before any
// gallery reads its own, so the answer does not depend on the order of the
// galleries in the file.

#include <map>
#include <set>

#include "core/FileSystem.h"
#include "core/String.h"

class CXmlNode;

class CNamedPictureFiles
{
public:
    // projectPath: the project file; the search looks in its folder. An
    // empty path (a document not read from a file) searches nowhere.
    explicit CNamedPictureFiles(const CString& projectPath);

    // The picture file entries of one gallery element's picture list; an
    // element without a list adds nothing (its own reader reports it).
    void AddGallery(const CXmlNode& galleryElement);

    // For an entry whose file is not at path: the file the search finds,
    // unless an entry names that file or an entry of another path would
    // find it too. On success path becomes the file found.
    bool FindMoved(CString& path) const;

private:
    // The search alone: the file found and its identity.
    bool Search(const CString& path, CString& found, CFileIdentity& identity) const;

    CString m_projectFolder;
    std::set<CFileIdentity> m_named;
    // The file each away entry's search finds, with the paths that find it.
    std::map<CFileIdentity, std::set<CString>> m_soughtBy;
};
