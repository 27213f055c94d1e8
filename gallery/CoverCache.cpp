#include "gallery/CoverCache.h"

#include "core/CacheFolder.h"
#include "core/String.h"
#include "effects/ImageEffectSource.h"
#include "generation/ContentGeneratorBase.h"
#include "generation/PreviewCache.h"
#include "platform/Picture.h"

namespace {
constexpr wchar_t kCoverFolderName[] = L"covers";
} // namespace

CString GetCoverCacheFolder()
{
    return MakePrivateCacheSubfolder(kCoverFolderName);
}

bool IsCachedCover(const CString& path)
{
    // A cover named before the user's cache was given up still lies there.
    for (const CString& root : {GetUserPreviewCacheFolder(), GetPreviewCacheFolder()})
    {
        const CString folder = root + kCoverFolderName + L"/";
        if (path.GetLength() > folder.GetLength() && path.str().starts_with(folder.str())) return true;
    }
    return false;
}

namespace {
// zlib's fastest level: a cover of 800 × 600 is about a third larger than at
// the default level and is written several times faster.
constexpr int kCachePngCompression = 1;
// As CImageEffectSource::Save writes a JPEG.
constexpr int kCacheJpegQuality = 100;
} // namespace

CString SaveCachedPicture(const CImageEffectSource& source, const CString& path)
{
    source.CheckRead();
    if (!source.GetImage())
    {
        // Fails as any save of no picture does.
        source.Save(path);
        return path;
    }
    const int dot = path.ReverseFind(L'.');
    CString encoderWord;
    CString extension;
    GetOutputFormat(dot < 0 ? CString() : path.Mid(dot + 1), encoderWord, extension);
    const bool png = encoderWord == L"png";
    // The picture's own save: its failure says why the system refused the
    // file, which tells a folder gone from a full disk.
    return WriteIntoCache(path, [&](const CString& target) {
        source.GetImage()->Save(target, png ? CPictureEncoderId::Png : CPictureEncoderId::Jpeg,
                                png ? kCachePngCompression : kCacheJpegQuality);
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
