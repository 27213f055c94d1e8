#pragma once
// Ours
#include "core/String.h"


// The one operation through which a followed link of a preview page reaches
// its view. The text is the link as the page wrote it, after the host's
// normalisation (a leading "about:blank" dropped, cut at the first "#").
class CContentURLLoader
{
public:
    virtual ~CContentURLLoader() = default;
    virtual void LoadURL(const CString& url) = 0;
};

