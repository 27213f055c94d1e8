#pragma once
// Where the files that a layout or a style names may come from.
//
// Layouts and styles travel with the projects people send each other, and
// what their files hold goes into the published site. So a name they give
// is read only from their own folder: it must be relative without a ".."
// part, and even then its real path (every symbolic link resolved) must lie
// inside the real folder, or the entry counts as missing. The folder itself
// is taken as its real path: a layout folder reached through a link (a
// project kept on another disk) is still the layout's folder.

#include <filesystem>

#include "core/String.h"

// True when name is relative and has no ".." part (dots inside a part are
// fine). An empty name names the folder itself.
bool IsDownwardName(const CString& name);

// Whether realPath is realFolder or lies below it, compared by whole
// components; both are real paths (std::filesystem::canonical).
bool LiesWithin(const std::filesystem::path& realFolder, const std::filesystem::path& realPath);

enum class EConfinedEntry
{
    File,   // a regular file
    Folder, // a folder, which may be the folder itself
};

// The real path of folder + "/" + name when name is downward, the entry
// exists as the kind asked for, and its real path lies within the real
// folder; otherwise empty. An empty folder is the current folder, against
// which the system resolves a bare name.
std::filesystem::path ResolveConfined(const CString& folder, const CString& name, EConfinedEntry kind);
