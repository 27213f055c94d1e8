/*
 * Turns a picture held by an effect source into a renamed, rotated, resized, thumbnailed or framed
 * one, and derives each effect's output file name from its parameters. Resize and thumbnail both
 * size the picture through FitPictureSize, draw it on a canvas at a computed rectangle and hand
 * the result back through SetImage. If drawing fails, they fall back to the picture's own
 * thumbnail. The photo frame builds its background as a plain pixel array before any canvas
 * exists, then draws the picture into the rectangle GetPictureRect gives.
 */
#include "effects/ImageTransform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/Paths.h"
#include "effects/EffectNames.h"
#include "effects/ImageEffectSource.h"
#include "platform/PictureCanvas.h"

namespace {

constexpr ARGB kThumbnailGrey = 0xFFCFCFCF;
constexpr ARGB kOutlineGrey = 0xFF808080;

// Towards zero, and within int where a side of 0 made the ratio infinite.
int TruncateToInt(double value)
{
    // A NaN comes from 0/0, a zero box width divided by a zero ratio, and it gives 0.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// Moves the picture into a new heap object, the form SetImage takes.
std::unique_ptr<CPicture> Wrap(CPicture picture) { return std::make_unique<CPicture>(std::move(picture)); }

} // namespace

CPictureSize FitPictureSize(int sourceWidth, int sourceHeight, int boxWidth, int boxHeight, bool cover)
{
    // With either side 0 the ratio is 0, and a later division by it gives an infinity that
    // TruncateToInt brings back into int.
    const double sourceRatio = sourceHeight == 0 ? 0.0 : double(sourceWidth) / sourceHeight;
    const double boxRatio = boxHeight == 0 ? 0.0 : double(boxWidth) / boxHeight;
    // Contain fills the height when the box is relatively wider than the picture, and cover when
    // it is relatively narrower. Example: 1000×500 into 200×200 has ratios 2 and 1, so contain
    // gives 200×100 and cover gives 400×200.
    const bool fullHeight = cover ? boxRatio < sourceRatio : boxRatio >= sourceRatio;
    CPictureSize size = fullHeight ? CPictureSize{TruncateToInt(boxHeight * sourceRatio), boxHeight}
                                   : CPictureSize{boxWidth, TruncateToInt(boxWidth / sourceRatio)};
    // A long strip would otherwise lose a side to truncation, and no picture
    // can be made 0 pixels high.
    if (sourceWidth > 0 && sourceHeight > 0)
    {
        // Example: a 10000×1 strip into 100×100 fits to 100×0 before these lines and leaves as
        // 100×1.
        size.width = std::max(size.width, 1);
        size.height = std::max(size.height, 1);
    }
    return size;
}

CString CImageEffectRename::GetResultFileName(const CString& name) const
{
    // The folder is everything before the last name and is kept as it is; only the last name is
    // made web-safe.
    const CString lastName = ExtractLastName(name);
    const CString folder = name.Left(name.GetLength() - lastName.GetLength());
    const int dot = lastName.ReverseFind(L'.');
    CString encoderWord;
    CString newExtension;
    // GetOutputFormat reads everything after the last dot as the extension. A name without a dot
    // passes an empty extension and keeps the whole name as the base.
    GetOutputFormat(dot < 0 ? CString() : lastName.Mid(dot + 1), encoderWord, newExtension);
    return folder + MakeWebSafeFileName(dot < 0 ? lastName : lastName.Left(dot)) + newExtension;
}

// The name change is the whole effect.
void CImageEffectRename::Apply(CImageEffectSource&) const {}

CString CImageEffectRotate::GetResultFileName(const CString& name) const
{
    const CResultName parts = SplitResultName(name);
    // The rotate-flip type is written in decimal after "_r", so outputs of different rotations get
    // different names.
    return parts.base + L"_r" + std::to_wstring(m_type) + parts.ext;
}

void CImageEffectRotate::Apply(CImageEffectSource& source) const
{
    // Without a picture nothing happens.
    if (CPicture* picture = source.GetImage()) picture->RotateFlip(m_type);
}

CString CImageEffectResize::GetResultFileName(const CString& name) const
{
    const CResultName parts = SplitResultName(name);
    // The two sides run together with no separator, so 1280 and 720 give "1280720"; "d" marks the
    // exact canvas.
    return parts.base + std::to_wstring(m_maxWidth) + std::to_wstring(m_maxHeight) + (m_exactCanvas ? L"d" : L"") +
           parts.ext;
}

void CImageEffectResize::Apply(CImageEffectSource& source) const
{
    const CPicture* picture = source.GetImage();
    // A missing picture counts as 0×0.
    const int sourceWidth = picture ? picture->GetWidth() : 0;
    const int sourceHeight = picture ? picture->GetHeight() : 0;
    if (m_keepIfSmaller && sourceWidth <= m_maxWidth && sourceHeight <= m_maxHeight) return;
    const CPictureSize size = FitPictureSize(sourceWidth, sourceHeight, m_maxWidth, m_maxHeight, m_exactCanvas);
    // In contain mode the canvas is just the fitted size. In exact-canvas mode it is the whole
    // box, and the fitted picture may overflow it.
    CPictureCanvas canvas(m_exactCanvas ? m_maxWidth : size.width, m_exactCanvas ? m_maxHeight : size.height,
                          kTransparentWhite);
    // Covering the box, the offsets are 0 or negative: the overflow is cut
    // off evenly on both sides.
    const CPictureRect dest{m_exactCanvas ? (m_maxWidth - size.width) / 2 : 0,
                            m_exactCanvas ? (m_maxHeight - size.height) / 2 : 0, size.width, size.height};
    // When drawing fails, the picture's own thumbnail at the fitted size, not the box size,
    // replaces it. With no picture, an empty one replaces it.
    if (picture && canvas.DrawPicture(*picture, dest)) source.SetImage(Wrap(canvas.TakePicture()));
    else source.SetImage(Wrap(picture ? picture->GetThumbnail(size.width, size.height) : CPicture()));
}

CString CImageEffectThumbnail::GetResultFileName(const CString& name) const
{
    const CResultName parts = SplitResultName(name);
    return parts.base + std::to_wstring(m_width) + std::to_wstring(m_height) + parts.ext;
}

void CImageEffectThumbnail::Apply(CImageEffectSource& source) const
{
    const CPicture* picture = source.GetImage();
    const CPictureSize size = FitPictureSize(picture ? picture->GetWidth() : 0, picture ? picture->GetHeight() : 0,
                                             m_width, m_height, false);
    // The canvas is always the full box, so the grey shows on the sides the fitted picture leaves
    // free.
    CPictureCanvas canvas(m_width, m_height, kThumbnailGrey);
    // Centred: 1000×500 into 200×200 fits to 200×100 and lands at (0, 50).
    const CPictureRect dest{(m_width - size.width) / 2, (m_height - size.height) / 2, size.width, size.height};
    if (picture && canvas.DrawPicture(*picture, dest)) source.SetImage(Wrap(canvas.TakePicture()));
    else source.SetImage(Wrap(picture ? picture->GetThumbnail(size.width, size.height) : CPicture()));
}

CString CImageEffectPhotoFrame::GetResultFileName(const CString& name) const
{
    const CResultName parts = SplitResultName(name);
    return parts.base + L"f" + parts.ext;
}

void CImageEffectPhotoFrame::Apply(CImageEffectSource& source) const
{
    const CPicture* picture = source.GetImage();
    // The frame takes the picture's own size, so the picture shrinks into the inner rectangle.
    source.SetImage(Wrap(FrameAround(picture, picture ? picture->GetWidth() : 0, picture ? picture->GetHeight() : 0)));
}

CPictureRect CImageEffectPhotoFrame::GetPictureRect(int width, int height) const
{
    // The left and top edges get the border; the right and bottom get the border plus the shadow
    // offset. Example: 400 wide, border 10 and offset 5 give x 10 and width 375.
    return {m_border, m_border, width - m_shadowOffset - 2 * m_border, height - m_shadowOffset - 2 * m_border};
}

CPicture CImageEffectPhotoFrame::FrameAround(const CPicture* picture, int width, int height) const
{
    // A side of 0 or less can make no frame and no pixel buffer.
    if (width <= 0 || height <= 0) return CPicture();
    // The frame is a few rectangles, drawn in plain memory: each drawing
    // step through the picture library builds operations that take locks
    // every picture worker shares. The shadow lies on the blank and the card
    // and its outline are opaque, so each rectangle simply replaces what it
    // covers.
    std::vector<ARGB> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), kTransparentWhite);
    // Fills the half-open rectangle [left, right) × [top, bottom), clipped to the frame; an empty
    // or inverted rectangle draws nothing.
    const auto fill = [&](ARGB color, int left, int top, int right, int bottom) {
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, width);
        bottom = std::min(bottom, height);
        if (left >= right) return;
        for (int y = top; y < bottom; ++y)
            std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + left,
                      pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + right, color);
    };
    const int offset = m_shadowOffset;
    const int opacity = std::clamp(m_shadowOpacity, 0, 100);
    // The shadow is the card's area shifted by the offset, black at the opacity's alpha: 50
    // percent gives 127. It is filled first so the outline and card overwrite its upper-left part.
    if (opacity > 0) fill(MakeARGB(static_cast<uint8_t>(opacity * 255 / 100), 0, 0, 0), offset, offset, width, height);
    // The card, and around it a one-pixel outline whose right and bottom
    // sides lie just outside it.
    const int cardRight = width - offset;
    const int cardBottom = height - offset;
    // With width 400 and offset 5, the outline covers columns 0 to 395 and the card columns 1 to
    // 394, leaving column 395 grey.
    fill(kOutlineGrey, 0, 0, cardRight + 1, cardBottom + 1);
    fill(kCardColor, 1, 1, cardRight, cardBottom);
    // The filled pixels become the canvas's starting picture.
    CPictureCanvas canvas(CPicture::FromPixels(width, height, pixels));
    // The picture is scaled into GetPictureRect; without one, the empty frame is returned.
    if (picture) canvas.DrawPicture(*picture, GetPictureRect(width, height));
    return canvas.TakePicture();
}
