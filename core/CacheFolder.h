#pragma once
// A folder of pictures kept between runs that are made again when missing
// (the covers, the previews): held to a size, the files used least
// recently going first. A file's use is its access time, set whenever the
// file is found again instead of made, since the file system may not record
// reads; its modification time stays, because names and digests may be made
// of it. A file that this process still names (a gallery's cover, a
// thumbnail shown) is held and never pruned, whatever its time: the project
// may hold more than the size, and another copy of the program may use
// newer files. Another copy may still prune it, or the user delete it: who
// reads a cache file makes it again when it is gone.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/String.h"

// The file was found again and is used: it is kept longest.
void MarkCacheFileUsed(const CString& path);

// While one lives (or a copy of it), the file of path is named by this
// process: pruning passes it over. Holds of one path add up. Any thread.
class CCacheFileHold
{
public:
    CCacheFileHold() = default;
    explicit CCacheFileHold(const CString& path);

private:
    // The normalised path; its last copy lets the file go.
    std::shared_ptr<const std::string> m_key;
};

// Removes the files below folder (in its subfolders too, except those named
// in skipped, which are held to sizes of their own) whose last use is
// oldest, until the rest hold at most maxBytes; held files (CCacheFileHold)
// stay and count towards the size. A file being written (its
// temporary name ends with ".tmp") is left alone for an hour. Failures are
// traced only: a cache that cannot be pruned still works.
void PruneCacheFolder(const CString& folder, std::uintmax_t maxBytes, const std::vector<CString>& skipped = {});
