#pragma once
// The rule for the folders and files that template and style descriptors
// name: they must be relative and stay below the descriptor's folder.
// Otherwise a layout could make the program read, and publish with a site,
// any folder of the user. This is the check of the names as text, made when
// a descriptor is read; where the files are read, their real paths are
// checked as well (core/ConfinedPath.h). Also how a descriptor's key is
// taken apart when it is looked up.

#include "core/String.h"

// Raises the catalog's template error naming the path and the descriptor
// when path is absolute or has a ".." component.
void CheckDescriptorRelativePath(const CString& descriptorPath, const CString& path);

// The descriptor file name of a key: what follows its last "/" or "\". A
// project made on Windows names its layouts and styles by paths such as
// C:\Program Files\...\Styles\Night.xml.
CString DescriptorFileName(const CString& key);

// The path a key of this system names, as a project file may spell it
// ("..", "." and repeated "/" in it): made lexically normal. A key of
// another system (not starting with "/") as it stands.
CString NormalisedDescriptorKey(const CString& key);

// Whether a path (a key, a picture's) was written on this system: it
// starts at its root. One written on Windows (C:\...\Styles\Night.xml,
// \\server\share\x.jpg) never names a file here.
bool IsPathOfThisSystem(const CString& path);

// The two folders of one kind (layouts or styles) that the catalog reads:
// the one beside the project file (empty for a new project) and the
// program's own.
struct CDescriptorFolders
{
    CString m_besideProject;
    CString m_program;
};
