#include <memory>

#include "core/Paths.h"
#include "core/TempFolder.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectSource.h"
#include "effects/ImageTransform.h"
#include "effects/StampEffect.h"
#include "gallery/Gallery.h"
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

// Frames the source as the cover and writes it into the process's
// temporary folder under the chain's name for name, with the gallery index
// before the extension (photo.jpg gives photo800600f_3.jpg for gallery 3),
// so that every gallery has covers of its own.
CString WriteFramedCover(CImageEffectSource& source, const CString& name, int rotation, int galleryIndex)
{
    CImageEffectCompound chain;
    chain.Add(std::make_unique<CImageEffectRename>());
    if (rotation != 0) chain.Add(std::make_unique<CImageEffectRotate>(rotation));
    chain.Add(std::make_unique<CImageEffectResize>(kCoverWidth, kCoverHeight, true, false));
    chain.Add(std::make_unique<CImageEffectPhotoFrame>(12, 5, 75));

    CString fileName = ExtractLastName(chain.GetResultFileName(name));
    CString suffix;
    suffix.Format(L"_%d", galleryIndex);
    const int dot = fileName.ReverseFind(L'.');
    if (dot < 0)
        fileName += suffix;
    else
        fileName.Insert(dot, suffix);
    const CString output = GetProcessTempFolder().GetPath() + fileName;
    chain.Apply(source);
    source.Save(output);
    return output;
}

// The picture of an item (for a sub-gallery its cover) turned and cut to
// fill its place exactly, as a stamp without margin.
std::unique_ptr<CImageEffect> MakeCoverStamp(const CPictureInfo& item, const CCoverPlace& place)
{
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
    if (index >= kCoveredPlaces) return;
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
        CImageEffectSource source(path);
        m_coverPath = WriteFramedCover(source, path, item.GetRotation(), galleryIndex);
    }
    else
    {
        const bool four = count >= kCoveredPlaces;
        CImageEffectCompound composition;
        if (four)
            for (int i = 0; i < 4; ++i) composition.Add(MakeCoverStamp(*m_pictures.GetAt(i), kFourPictures[i]));
        else
            for (int i = 0; i < 2; ++i) composition.Add(MakeCoverStamp(*m_pictures.GetAt(i), kTwoPictures[i]));
        CImageEffectSource canvas(kCoverWidth, kCoverHeight);
        composition.Apply(canvas);
        CString baseName;
        baseName.Format(L"orv%d.png", galleryIndex);
        m_coverPath = WriteFramedCover(canvas, composition.GetResultFileName(baseName), 0, galleryIndex);
    }

    // The parent files this gallery's item under the cover's path and may
    // show the cover on its own.
    int parentIndex = -1;
    CGallery* const parent = GetParent(parentIndex);
    if (parent && m_coverPath != oldCover) parent->OnChildCoverChanged(oldCover);
}
