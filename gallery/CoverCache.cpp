#include "gallery/CoverCache.h"

#include "core/CacheFolder.h"
#include "core/String.h"
#include "effects/ImageEffectSource.h"
#include "generation/ContentGeneratorBase.h"
#include "generation/PreviewCache.h"

namespace {
constexpr wchar_t kCoverFolderName[] = L"covers";
} // namespace

CString GetCoverCacheFolder()
{
    return MakePrivateCacheSubfolder(kCoverFolderName);
}

bool IsCachedCover(const CString& path)
{
    const CString folder = GetPreviewCacheFolder() + kCoverFolderName + L"/";
    return path.GetLength() > folder.GetLength() && path.str().starts_with(folder.str());
}

namespace {
// zlib's fastest level: a cover of 800 × 600 is about a third larger than at
// the default level and is written several times faster.
constexpr int kCachePngCompression = 1;
} // namespace

void SaveCachedPicture(const CImageEffectSource& source, const CString& path)
{
    source.CheckRead();
    const int dot = path.ReverseFind(L'.');
    const bool png = dot >= 0 && EqualsNoCase(path.Mid(dot + 1).str(), L"png");
    WriteIntoCache(path, [&] {
        if (!png || !source.GetImage())
            source.Save(path);
        else
            source.GetImage()->Save(path, CPictureEncoderId::Png, kCachePngCompression);
    });
}

void KeepCover(const CString& cover)
{
    MarkCacheFileUsed(cover);
}

void PruneCoverCache(std::uintmax_t maxBytes)
{
    PruneCacheFolder(GetCoverCacheFolder(), maxBytes);
}
