#pragma once
// Where the files that a layout or a style names may come from.
//
// Layouts and styles travel with the projects people send each other, and
// what their files hold goes into the published site. So a name they give
// is read only from their own folder: it must be relative without a ".."
// part, and even then the entry must be reached without leaving the folder:
// every symbolic link on the way is followed only while it stays below the
// folder (a link to an absolute path, or one that climbs above the folder,
// makes the entry count as missing). The folder itself is opened as it is
// named: a layout folder reached through a link (a project kept on another
// disk) is still the layout's folder.
//
// The entry is opened in the same step as the rule is applied, through the
// folder's own descriptor, and read from what was opened: someone who can
// write into the folder and swaps a file or a folder for a link while a
// site is made gets the link refused, never followed out.

#include <filesystem>

#include "core/String.h"
#include "platform/FileDescriptor.h"

// True when name is relative and has no ".." part (dots inside a part are
// fine). An empty name names the folder itself.
bool IsDownwardName(const CString& name);

// Whether realPath is realFolder or lies below it, compared by whole
// components; both are real paths (std::filesystem::canonical).
bool LiesWithin(const std::filesystem::path& realFolder, const std::filesystem::path& realPath);

enum class EConfinedEntry
{
    File,   // a regular file, opened for reading
    Folder, // a folder, which may be the folder itself, opened for listing
};

// Opens the folder for use as the root of the calls below; invalid when it
// cannot be opened as a folder (an empty path never names one).
CFileDescriptor OpenFolder(const CString& folder);

// Opens name below the folder open as folderFd when name is downward and
// the entry is reached under the rule above and is of the kind asked for;
// otherwise invalid.
CFileDescriptor OpenBeneath(int folderFd, const CString& name, EConfinedEntry kind);

// OpenBeneath below OpenFolder(folder).
CFileDescriptor OpenConfined(const CString& folder, const CString& name, EConfinedEntry kind);

// The real path of what fd has open; empty when the system cannot tell.
std::filesystem::path RealPathOf(int fd);

// The real path of OpenConfined(folder, name, kind), or empty. Only a name
// for what was there: read what the path names through OpenConfined, never
// by this path.
std::filesystem::path ResolveConfined(const CString& folder, const CString& name, EConfinedEntry kind);

namespace confined_detail {

// Whether the kernel resolves names confined to a folder (openat2 with
// RESOLVE_BENEATH) in this process; asked once, at the first call.
bool KernelResolvesBeneath();

// OpenBeneath through the kernel's confined resolution: what OpenBeneath
// uses where KernelResolvesBeneath(). Open for tests.
CFileDescriptor OpenBeneathByKernel(int folderFd, const CString& name, EConfinedEntry kind);

// OpenBeneath's walk that opens one component at a time without following
// links and resolves each link itself: what OpenBeneath uses where the
// system has no resolution confined to a folder. Open for tests.
CFileDescriptor OpenBeneathByWalk(int folderFd, const CString& name, EConfinedEntry kind);

} // namespace confined_detail
