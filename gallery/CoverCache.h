#pragma once
// Where the galleries' covers are kept between runs: covers/ in the user's
// private cache folder (GetPreviewCacheFolder). A cover's file name says
// what it is made of, so a project opened again finds its covers there
// instead of making them anew. The folder is held to a size: the covers used
// least recently go first, never one that a gallery or a card names.

#include <cstdint>

#include "core/String.h"

// About a thousand covers of large galleries (a composed cover is a PNG of
// up to about 1 MB).
inline constexpr std::uintmax_t kCoverCacheBytes = 1ull << 30;

// The folder, ending with "/", created private (0700) when missing. Throws
// CWin32Exception when it cannot be made private to the user.
CString GetCoverCacheFolder();

// Whether the file lies in that folder (asking makes no folder). Such a
// file is never changed in place: its name alone says which picture it is,
// before it is made as after.
bool IsCachedCover(const CString& path);

class CImageEffectSource;

// Writes the picture into the cache and returns the file written
// (WriteIntoCache: a folder of the cache found gone is made again, a user's
// cache that cannot be written gives way to the folder standing in for
// it): a PNG compressed only a little, since it is made again more often
// than it is copied, and zlib's default level takes longer than making the
// picture itself; any other name in the format CImageEffectSource::Save
// gives it. Throws the picture's CFileException, with the system's error.
CString SaveCachedPicture(const CImageEffectSource& source, const CString& path);

// A file of the cache is used: it is kept longest when the cache is pruned.
// Its access time says so; its modification time is part of the digest of
// any parent cover made from it and stays.
void KeepCover(const CString& cover);

// Removes the files of the folder whose last use (access time: a cover found
// again is marked used) is oldest until the rest hold at most maxBytes;
// covers named (CCoverRecipe, CCacheFileHold) stay.
// Failures are traced only: a cache that cannot be pruned still works.
void PruneCoverCache(std::uintmax_t maxBytes = kCoverCacheBytes);
