#pragma once
// A folder of pictures kept between runs that are made again when missing
// (the covers, the previews): held to a size, the files used least
// recently going first. A file's use is its access time, set whenever the
// file is found again instead of made, since the file system may not record
// reads; its modification time stays, because names and digests may be made
// of it.

#include <cstdint>
#include <vector>

#include "core/String.h"

// The file was found again and is used: it is kept longest.
void MarkCacheFileUsed(const CString& path);

// Removes the files below folder (in its subfolders too, except those named
// in skipped, which are held to sizes of their own) whose last use is
// oldest, until the rest hold at most maxBytes. A file being written (its
// temporary name ends with ".tmp") is left alone for an hour. Failures are
// traced only: a cache that cannot be pruned still works.
void PruneCacheFolder(const CString& folder, std::uintmax_t maxBytes, const std::vector<CString>& skipped = {});
