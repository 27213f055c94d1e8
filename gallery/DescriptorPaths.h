#pragma once
// The rule for the folders and files that template and style descriptors
// name: they must be relative and stay below the descriptor's folder.
// Otherwise a layout could make the program read, and publish with a site,
// any folder of the user. This is the check of the names as text, made when
// a descriptor is read; where the files are read, their real paths are
// checked as well (core/ConfinedPath.h).

#include "core/String.h"

// Raises the catalog's template error naming the path and the descriptor
// when path is absolute or has a ".." component.
void CheckDescriptorRelativePath(const CString& descriptorPath, const CString& path);
