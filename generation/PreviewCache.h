#pragma once
// Where the previews (the folder view's thumbnails, the pages view's
// pictures) keep what they make: the user's private cache folder
// ($XDG_CACHE_HOME, else ~/.cache), in orvelstrand/, created with mode 0700
// so no other user can read the previews or plant files that the views would
// show. The pictures stay after the program ends and later runs reuse them.

#include <cstdint>
#include <functional>

#include "core/String.h"

// Previews of about a thousand large photographs.
inline constexpr std::uintmax_t kPreviewCacheBytes = 1ull << 30;

// The previews' cache folder (GetPreviewCacheFolder), created when missing
// and narrowed to mode 0700. Throws CWin32Exception "Could not create
// directory ..." when it cannot be made private to the user.
CString MakePrivatePreviewCacheFolder();

// The folder (ending with "/") name inside the previews' cache folder,
// created when missing and private (0700) like it.
CString MakePrivateCacheSubfolder(const CString& name);

// Runs write, which writes the file of path. When path lies in the cache
// folder and the write failed because the file's folder is gone (the cache
// emptied while the picture was made: another copy of the program pruning
// it, a cleaning tool, the user), the folder is made again, private, and
// the write repeated. Any other failure passes to the caller.
void WriteIntoCache(const CString& path, const std::function<void()>& write);

// The folder for the thumbnails of a picture: "<cache>/orvelstrand/
// <name of the picture's folder>_<hash of that folder's path>_imgs/",
// created when missing. The hash keeps apart two folders of the same name
// (two "Trip" folders), whose equal file names would otherwise share one
// thumbnail. A path without a folder part gives the cache folder itself.
CString GetPicturesFolder(const CString& picturePath);

// The name from which a picture's previews are named: its file name with a
// tag of its size and modification time before the extension, so that a
// picture changed in place gets new previews instead of the old ones. A
// picture that cannot be read keeps its plain name.
CString GetCachedPictureName(const CString& picturePath);

// Holds the previews (every file of the cache folder but the covers, which
// have their own size) to maxBytes, the ones used least recently going
// first: a picture edited or turned gets previews of a new name, and the
// old ones would stay for ever. A preview found again is marked used
// (MarkCacheFileUsed); one a view shows is held (CCacheFileHold) and stays.
// Failures are traced only.
void PrunePreviewCache(std::uintmax_t maxBytes = kPreviewCacheBytes);
