#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/ContentDigest.h"
#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FileSystemPath.h"
#include "core/Paths.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectSource.h"
#include "effects/ImageTransform.h"
#include "effects/StampEffect.h"
#include "gallery/Gallery.h"
#include "gallery/CoverCache.h"
#include "gallery/CoverWorkers.h"
#include "gallery/GalleryManager.h"
#include "gallery/GalleryPictureInfo.h"
#include "gallery/StampSettings.h"
#include "generation/PreviewCache.h"
#include "generation/PictureWorkers.h"
#include "platform/PictureCanvas.h"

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

// A picture of a cover (for a sub-gallery its cover) and its turn.
struct CCoverInput
{
    CString path;
    int rotation = 0;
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
        Add("cover 800x600 frame 12/5/75 two 394x600 four 394x294, places made in the frame");
    }

    void AddPicture(const CPictureInfo& item)
    {
        const std::filesystem::path path = ToFileSystemPath(item.GetPath());
        // A sub-gallery's cover is named by what it is made of, and it may
        // not be made yet: its name alone says which picture it is.
        if (dynamic_cast<const CGalleryPictureInfo*>(&item))
        {
            Add(path.native());
            AddNumber(static_cast<std::uint64_t>(item.GetRotation()));
            return;
        }
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        const auto written = std::filesystem::last_write_time(path, error);
        Add(path.native());
        AddNumber(error ? 0 : static_cast<std::uint64_t>(size));
        AddNumber(error ? 0 : static_cast<std::uint64_t>(written.time_since_epoch().count()));
        AddNumber(static_cast<std::uint64_t>(item.GetRotation()));
    }
};

CImageEffectPhotoFrame MakeCoverFrame() { return CImageEffectPhotoFrame(12, 5, 75); }

// Fills the framing chain of a cover. It names the cover; the cover itself
// is made in fewer steps to the same look (MakeOnePictureCover and
// MakeComposedCover), each picture scaled once.
void MakeFrameChain(CImageEffectCompound& chain, int rotation)
{
    chain.Add(std::make_unique<CImageEffectRename>());
    if (rotation != 0) chain.Add(std::make_unique<CImageEffectRotate>(rotation));
    chain.Add(std::make_unique<CImageEffectResize>(kCoverWidth, kCoverHeight, true, false));
    chain.Add(std::make_unique<CImageEffectPhotoFrame>(MakeCoverFrame()));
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

// The stamp of a place, without its picture: the stamps of a composition
// name its cover.
std::unique_ptr<CImageEffect> MakeCoverStamp(const CCoverPlace& place)
{
    return std::make_unique<CImageEffectGraphicsStamp>(CString(), nullptr, place.alignment, 0);
}

void TurnPicture(CImageEffectSource& picture, int rotation)
{
    if (rotation != 0) CImageEffectRotate(rotation).Apply(picture);
}

// A picture framed on its own: fitted into the cover (kept if smaller),
// then read once more straight into its place inside the frame, instead of
// being scaled twice.
void MakeOnePictureCover(const CCoverInput& input, const CString& target)
{
    CImageEffectSource source = ReadSourcePicture(input.path);
    const CWholeDecodeScope decoding(source.GetImage());
    TurnPicture(source, input.rotation);
    const CPicture* picture = source.GetImage();
    const int width = picture ? picture->GetWidth() : 0;
    const int height = picture ? picture->GetHeight() : 0;
    const CPictureSize size = width <= kCoverWidth && height <= kCoverHeight
                                  ? CPictureSize{width, height}
                                  : FitPictureSize(width, height, kCoverWidth, kCoverHeight, false);
    const CImageEffectPhotoFrame frame = MakeCoverFrame();
    const CPictureRect inside = frame.GetPictureRect(size.width, size.height);
    const CPicture scaled = picture ? picture->GetThumbnail(inside.width, inside.height) : CPicture();
    source.SetImage(std::make_unique<CPicture>(frame.FrameAround(&scaled, size.width, size.height)));
    SaveCachedPicture(source, target);
}

// The side of a place in the 800 × 600 composition, scaled to the frame's
// inside, so that neighbouring places keep their gap.
int ScaleSide(int position, int inside, int whole) { return (position * inside * 2 + whole) / (whole * 2); }

// A place's picture. A sub-gallery's cover whose making failed leaves its
// place empty rather than failing the whole composition: the failure is the
// sub-gallery's picture, which that sub-gallery's own card tells. The
// gallery's own pictures fail it as before.
CImageEffectSource ReadPlacePicture(const CString& path)
{
    try
    {
        return ReadSourcePicture(path);
    }
    catch (const CExceptionBase&)
    {
        if (!IsCachedCover(path)) throw;
        return CImageEffectSource();
    }
}

// Two or four pictures, each turned and cut to fill its place, laid out on
// the frame's card at the size they are shown: the composition is made once,
// in the frame, and never scaled again.
void MakeComposedCover(const std::vector<CCoverInput>& inputs, const CCoverPlace* layout, const CString& target)
{
    const CImageEffectPhotoFrame frame = MakeCoverFrame();
    const CPictureRect inside = frame.GetPictureRect(kCoverWidth, kCoverHeight);
    CPictureCanvas canvas(inside.width, inside.height, CImageEffectPhotoFrame::kCardColor);
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const CCoverPlace& place = layout[i];
        const int x = (place.alignment & CStampPlacement::kRight) ? kCoverWidth - place.width : 0;
        const int y = (place.alignment & CStampPlacement::kBottom) ? kCoverHeight - place.height : 0;
        const int left = ScaleSide(x, inside.width, kCoverWidth);
        const int top = ScaleSide(y, inside.height, kCoverHeight);
        const CPictureRect rect{left, top, ScaleSide(x + place.width, inside.width, kCoverWidth) - left,
                                ScaleSide(y + place.height, inside.height, kCoverHeight) - top};
        CImageEffectSource picture = ReadPlacePicture(inputs[i].path);
        const CWholeDecodeScope decoding(picture.GetImage());
        TurnPicture(picture, inputs[i].rotation);
        CImageEffectResize(rect.width, rect.height, false, true).Apply(picture);
        // A picture that cannot be read, or a sub-gallery's cover that could
        // not be made, leaves its place empty.
        if (picture.GetImage()) canvas.DrawPicture(*picture.GetImage(), rect);
    }
    const CPicture composition = canvas.TakePicture();
    CImageEffectSource framed(std::make_unique<CPicture>(frame.FrameAround(&composition, kCoverWidth, kCoverHeight)));
    SaveCachedPicture(framed, target);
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
        m_coverRecipe = CCoverRecipe();
    }
    else
    {
        // The order holds copies only: it is made on a worker while the
        // gallery goes on changing.
        const int places = count == 1 ? 1 : count >= kCoveredPlaces ? 4 : 2;
        std::vector<CCoverInput> inputs;
        CCoverDigest digest;
        for (int i = 0; i < places; ++i)
        {
            const CPictureInfo& item = *m_pictures.GetAt(i);
            digest.AddPicture(item);
            inputs.push_back({item.GetPath(), item.GetRotation()});
        }
        CCoverOrder order;
        CImageEffectCompound frame;
        if (places == 1)
        {
            MakeFrameChain(frame, inputs[0].rotation);
            order.target = GetCoverPath(frame, inputs[0].path, digest, galleryIndex);
            order.make = [input = inputs[0]](const CString& target) { MakeOnePictureCover(input, target); };
        }
        else
        {
            const CCoverPlace* const layout = places == 4 ? kFourPictures : kTwoPictures;
            CImageEffectCompound naming;
            for (int i = 0; i < places; ++i) naming.Add(MakeCoverStamp(layout[i]));
            CString baseName;
            baseName.Format(L"orv%d.png", galleryIndex);
            MakeFrameChain(frame, 0);
            order.target = GetCoverPath(frame, naming.GetResultFileName(baseName), digest, galleryIndex);
            order.make = [inputs, layout](const CString& target) { MakeComposedCover(inputs, layout, target); };
            order.placesMayFail = true;
        }
        for (const CCoverInput& input : inputs) order.inputs.push_back(input.path);
        const CString cover = order.target;
        m_coverRecipe = CCoverRecipe(order);
        // A cover cut short by a crash is made again as one gone.
        if (IsCachedPictureThere(cover))
            KeepCover(cover);
        else
            m_manager->MakeCover(std::move(order), false);
        m_coverPath = cover;
    }

    // The parent files this gallery's item under the cover's path and may
    // show the cover on its own.
    int parentIndex = -1;
    CGallery* const parent = GetParent(parentIndex);
    if (parent && m_coverPath != oldCover) parent->OnChildCoverChanged(oldCover);
}
