#pragma once
// The rule for the folders and files that template and style descriptors
// name: they must be relative and stay below the descriptor's folder.
// Otherwise a layout could make the program read, and publish with a site,
// any folder of the user.

#include "core/String.h"

// Raises the catalog's template error naming the path and the descriptor
// when path is absolute or has a ".." component.
void CheckDescriptorRelativePath(const CString& descriptorPath, const CString& path);
