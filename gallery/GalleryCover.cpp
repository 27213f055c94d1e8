#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "core/ContentDigest.h"
#include "core/FileSystem.h"
#include "core/FileSystemPath.h"
#include "core/Paths.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectSource.h"
#include "effects/ImageTransform.h"
#include "effects/StampEffect.h"
#include "gallery/Gallery.h"
#include "gallery/CoverCache.h"
#include "gallery/GalleryManager.h"

namespace {

// The cover is an 800 × 600 framed picture; a composition puts two
// pictures side by side or four in a grid, with a small gap between them.
constexpr int kCoverWidth = 800;
constexpr int kCoverHeight = 600;
constexpr int kCoveredPlaces = 4;

struct CCoverPlace
{
    int alignment;
    int width;
    int height;
};

constexpr CCoverPlace kTwoPictures[] = {
    {CStampPlacement::kLeft, 394, 600},
    {CStampPlacement::kRight, 394, 600},
};

constexpr CCoverPlace kFourPictures[] = {
    {CStampPlacement::kLeft | CStampPlacement::kTop, 394, 294},
    {CStampPlacement::kRight | CStampPlacement::kTop, 394, 294},
    {CStampPlacement::kLeft | CStampPlacement::kBottom, 394, 294},
    {CStampPlacement::kRight | CStampPlacement::kBottom, 394, 294},
};

// What a cover is made of: the form of the cover and, for each picture on
// it, its path, size, modification time and turn. The cover file is named by
// this digest, so that a cover whose inputs are unchanged is found again
// instead of made again (loading a project asks every gallery for its
// cover), and a cover of other pictures gets another name, which tells the
// parent that its own cover is stale.
class CCoverDigest : public CContentDigest
{
public:
    CCoverDigest()
    {
        // Changing how covers look must change this text.
        Add("cover 800x600 frame 12/5/75 two 394x600 four 394x294");
    }

    void AddPicture(const CPictureInfo& item)
    {
        const std::filesystem::path path = ToFileSystemPath(item.GetPath());
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        const auto written = std::filesystem::last_write_time(path, error);
        Add(path.native());
        AddNumber(error ? 0 : static_cast<std::uint64_t>(size));
        AddNumber(error ? 0 : static_cast<std::uint64_t>(written.time_since_epoch().count()));
        AddNumber(static_cast<std::uint64_t>(item.GetRotation()));
    }
};

// Fills the framing chain of a cover.
void MakeFrameChain(CImageEffectCompound& chain, int rotation)
{
    chain.Add(std::make_unique<CImageEffectRename>());
    if (rotation != 0) chain.Add(std::make_unique<CImageEffectRotate>(rotation));
    chain.Add(std::make_unique<CImageEffectResize>(kCoverWidth, kCoverHeight, true, false));
    chain.Add(std::make_unique<CImageEffectPhotoFrame>(12, 5, 75));
}

// The cover file in the user's cover cache: the chain's name for name, then
// the digest and the gallery index before the extension (photo.jpg gives
// photo800600f_<digest>_3.jpg for gallery 3), so that every gallery has
// covers of its own. The digest names what the cover is made of, so a
// cover kept from an earlier run is the cover the inputs give now.
CString GetCoverPath(const CImageEffectCompound& chain, const CString& name, const CCoverDigest& digest,
                     int galleryIndex)
{
    CString fileName = ExtractLastName(chain.GetResultFileName(name));
    CString suffix;
    suffix.Format(L"_%s_%d", digest.GetText().GetString(), galleryIndex);
    const int dot = fileName.ReverseFind(L'.');
    if (dot < 0)
        fileName += suffix;
    else
        fileName.Insert(dot, suffix);
    return GetCoverCacheFolder() + fileName;
}

// The picture of an item (for a sub-gallery its cover) turned and cut to
// fill its place exactly, as a stamp without margin. Without loading, a
// stamp without a picture, which names the composition all the same.
std::unique_ptr<CImageEffect> MakeCoverStamp(const CPictureInfo& item, const CCoverPlace& place, bool load)
{
    if (!load) return std::make_unique<CImageEffectGraphicsStamp>(CString(), nullptr, place.alignment, 0);
    CImageEffectSource picture(item.GetPath());
    CImageEffectCompound fit;
    if (item.GetRotation() != 0) fit.Add(std::make_unique<CImageEffectRotate>(item.GetRotation()));
    fit.Add(std::make_unique<CImageEffectResize>(place.width, place.height, false, true));
    fit.Apply(picture);
    return std::make_unique<CImageEffectGraphicsStamp>(CString(), picture.ReleaseImage(), place.alignment, 0);
}

} // namespace

void CGallery::UpdateCover(int index)
{
    // Later places never show on the cover.
    if (index >= kCoveredPlaces || m_coverHeldBack) return;
    const CString oldCover = m_coverPath;
    const int galleryIndex = GetOwnIndex();
    const int count = m_pictures.GetCount();
    if (count == 0)
    {
        m_coverPath = MakeNewGalleryCover();
    }
    else if (count == 1)
    {
        const CPictureInfo& item = *m_pictures.GetAt(0);
        const CString path = item.GetPath();
        CCoverDigest digest;
        digest.AddPicture(item);
        CImageEffectCompound frame;
        MakeFrameChain(frame, item.GetRotation());
        const CString cover = GetCoverPath(frame, path, digest, galleryIndex);
        if (!FileExists(cover))
        {
            CImageEffectSource source(path);
            frame.Apply(source);
            source.Save(cover);
        }
        else
        {
            KeepCover(cover);
        }
        m_coverPath = cover;
    }
    else
    {
        const int places = count >= kCoveredPlaces ? 4 : 2;
        const CCoverPlace* const layout = places == 4 ? kFourPictures : kTwoPictures;
        CCoverDigest digest;
        CImageEffectCompound naming;
        for (int i = 0; i < places; ++i)
        {
            digest.AddPicture(*m_pictures.GetAt(i));
            naming.Add(MakeCoverStamp(*m_pictures.GetAt(i), layout[i], false));
        }
        CString baseName;
        baseName.Format(L"orv%d.png", galleryIndex);
        CImageEffectCompound frame;
        MakeFrameChain(frame, 0);
        const CString cover = GetCoverPath(frame, naming.GetResultFileName(baseName), digest, galleryIndex);
        if (!FileExists(cover))
        {
            CImageEffectCompound composition;
            for (int i = 0; i < places; ++i) composition.Add(MakeCoverStamp(*m_pictures.GetAt(i), layout[i], true));
            CImageEffectSource canvas(kCoverWidth, kCoverHeight);
            composition.Apply(canvas);
            frame.Apply(canvas);
            canvas.Save(cover);
        }
        else
        {
            KeepCover(cover);
        }
        m_coverPath = cover;
    }

    // The parent files this gallery's item under the cover's path and may
    // show the cover on its own.
    int parentIndex = -1;
    CGallery* const parent = GetParent(parentIndex);
    if (parent && m_coverPath != oldCover) parent->OnChildCoverChanged(oldCover);
}
