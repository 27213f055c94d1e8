#pragma once
// Where the folder view keeps the thumbnails it makes: the user's private
// cache folder ($XDG_CACHE_HOME, else ~/.cache), in orvelstrand/, created
// with mode 0700 so no other user can read the previews or plant files that
// the view would show. The thumbnails stay after the program ends and later
// scans reuse them.

#include "core/String.h"

// The previews' cache folder (GetPreviewCacheFolder), created when missing
// and narrowed to mode 0700. Throws CWin32Exception "Could not create
// directory ..." when it cannot be made private to the user.
CString MakePrivatePreviewCacheFolder();

// The folder for the thumbnails of a picture: "<cache>/orvelstrand/
// <name of the picture's folder>_<hash of that folder's path>_imgs/",
// created when missing. The hash keeps apart two folders of the same name
// (two "Trip" folders), whose equal file names would otherwise share one
// thumbnail. A path without a folder part gives the cache folder itself.
CString GetPicturesFolder(const CString& picturePath);
