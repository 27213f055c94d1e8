#pragma once
// Ours
#include "core/String.h"

// The text a followed link hands to its view's CContentURLLoader: a leading
// "about:blank" (any case) is dropped, since a page shown from memory once
// had that base address and relative links arrived with it in front; then
// the text is cut at its first "#" (a target of "#" gives an empty text).
// Anything else arrives as the page wrote it.
CString NormaliseFollowedLink(const CString& target);
