#pragma once
// Shared pieces of the writer tests: pictures made at test time and a base
// writer with the preview defaults.

#include <string>

#include "core/String.h"
#include "generation/ContentGeneratorBase.h"
#include "generation/PreviewCache.h"
#include "platform/Picture.h"
#include "support/FakeImageIterator.h"
#include "support/PageRendering.h"

// The security policy at the head of every preview page: local scripts,
// styles and pictures only, nothing from the network.
inline constexpr const char* kPreviewPolicy =
    "\n<meta http-equiv=\"Content-Security-Policy\" content=\"default-src file: data: blob:;"
    " script-src file: 'unsafe-inline' 'unsafe-eval'; style-src file: 'unsafe-inline';"
    " object-src 'none'; form-action 'none'; base-uri 'none'\">";

// A JPEG of one colour.
inline void MakePicture(const std::string& path, int width, int height, ARGB color = MakeARGB(255, 40, 90, 200))
{
    CPicture::NewBitmap(width, height, color).Save(CString::FromUtf8(path), CPictureEncoderId::Jpeg, 90);
}

// Where the previews keep the processed picture of source whose effects add
// suffix (for example "12090.jpg", a resize to 120 × 90) to its name.
inline std::string PreviewPicturePath(const std::string& source, const std::string& suffix)
{
    const std::string tagged = GetCachedPictureName(CString::FromUtf8(source)).ToUtf8();
    return GetPicturesFolder(CString::FromUtf8(source)).ToUtf8() + tagged.substr(0, tagged.rfind('.')) + suffix;
}

inline std::pair<int, int> PictureSize(const std::string& path)
{
    const CPicture picture = CPicture::Load(CString::FromUtf8(path));
    return {picture.GetWidth(), picture.GetHeight()};
}

// The base writer as the previews start from it: no menus, the preview
// cache, pictures reused.
class CBaseWriter : public CContentGeneratorBase
{
protected:
    void WriteAdvertisementBlock(const CString& html, std::ostream& out) override
    {
        out << "<ad>" << html.ToUtf8() << "</ad>";
    }
    void WriteCurrentURL(CImageIterator&, std::ostream& out) override { out << "\"here\""; }
};
