#pragma once
// Where the previews (the folder view's thumbnails, the pages view's
// pictures) keep what they make: the user's private cache folder
// ($XDG_CACHE_HOME, else ~/.cache), in orvelstrand/, created with mode 0700
// so no other user can read the previews or plant files that the views would
// show. The pictures stay after the program ends and later runs reuse them.

#include <cstdint>
#include <functional>
#include <optional>

#include "core/Exceptions.h"
#include "core/String.h"

// Previews of about a thousand large photographs.
inline constexpr std::uintmax_t kPreviewCacheBytes = 1ull << 30;

// The cache only saves time. When the user's cache folder cannot be made or
// written for a reason that stays (something else in its place, no
// permission, a full disk), the rest of the run keeps the pictures in a
// private folder of the process's temporary folder instead, which goes when
// the program ends, and the user is told once (TakeCacheNotice).

// The user's cache folder (ending with "/"), usable or not:
// $XDG_CACHE_HOME/orvelstrand/, else ~/.cache/orvelstrand/.
CString GetUserPreviewCacheFolder();

// The previews' cache folder in use (GetPreviewCacheFolder), created when
// missing and narrowed to mode 0700. The user's folder found unusable, the
// folder that stands in for it. Throws CWin32Exception "Could not create
// directory ..." only when that cannot be made either.
CString MakePrivatePreviewCacheFolder();

// The folder (ending with "/") name inside the previews' cache folder in
// use, created when missing and private (0700) like it.
CString MakePrivateCacheSubfolder(const CString& name);

// Runs write with path (where it is now: CurrentCachePath), which writes
// that file, and returns the file written. When path lies in the cache and the write failed for the cache's
// sake (CFileException::GetSystemError), it is done again, whatever other
// workers did meanwhile: a folder gone (the cache emptied while the picture
// was made: another copy of the program pruning it, a cleaning tool, the
// user) is made again, private; a user's cache that cannot be written gives
// way to the folder that stands in for it, and the file is written there,
// under the same name. Any other failure passes to the caller.
CString WriteIntoCache(const CString& path, const std::function<void(const CString& target)>& write);

// Whether path lies in the cache folder in use or in the user's.
bool IsCacheFile(const CString& path);

// Whether the picture of path is there to be used instead of made. A file
// of the cache must also be whole, a PNG or a JPEG from its first bytes to
// its last: one cut short or emptied (a crash or a power cut before the disk
// had all of it), or of other bytes, is removed here, so that it is made
// again as one gone is, and never shown broken. Any other path: whether a
// file is there.
bool IsCachedPictureThere(const CString& path);

// A file of the cache that was there but could not be decoded all the same
// is removed (traced), so that it is made again as one gone is.
void DropDamagedCacheFile(const CString& path);

// Where the file of path is now: one named in the user's cache folder
// before it was given up was written (WriteIntoCache) under the same name
// into the folder that stands in for it. Any other path as it is.
CString CurrentCachePath(const CString& path);

// Whether failure is the failure to keep a picture in the user's cache or
// in the folder standing in for it (a file of the system's refusal, as on a
// full disk), not one of the picture itself: it is no answer about the
// picture to keep, the picture is made again elsewhere or later, and the
// user hears of the cache once only, never of a cache file as a picture
// that could not be read.
bool IsCacheFailure(const CExceptionBase& failure);

// Whether path is one of the program's own pictures in its working folder
// (not of the cache: a new gallery's cover) and is not there: the folder
// could not keep it (a full disk, told once). No picture of the user's, and
// never told as one.
bool IsWorkingFileGone(const CString& path);

// The message that the user's cache folder cannot be used: which folder,
// the system's reason, what to do. Given once, to the first who asks after
// the folder was given up; nothing before and after.
std::optional<CGenericException> TakeCacheNotice();

// Whether the disk that holds folder (or the nearest folder above it that
// is there) has no room left: no block or no file that the user may take.
bool IsDiskFull(const CString& folder);

// One message for a full disk, whoever meets it first (the cache, the
// program's own working folder): true for the first to ask about the disk
// that holds folder, false for every later one. The cache's message for a
// full disk (TakeCacheNotice) asks too, and is not given when another was
// told of that disk already. Any thread.
bool TakeFullDiskTelling(const CString& folder);
// For tests: no full disk was told of.
void ForgetToldFullDisks();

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
