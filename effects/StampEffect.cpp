/*
 * Puts a watermark picture or a text on a picture at one of nine places, and names each output
 * after the settings that change it. Apply is shared by both kinds. It makes a canvas of the
 * picture's size, asks the subclass for the stamp's size on it and places that with PlaceStamp. It
 * then draws the picture and lets the subclass draw the stamp over it. The graphics stamp keeps
 * its watermark in memory through Decoded. The text stamp builds its font once and, when no colour
 * is set, picks black or white from the pixels under the text.
 */
#include "effects/StampEffect.h"

#include <algorithm>

#include "core/NumberText.h"
#include "effects/EffectNames.h"
#include "effects/ImageEffectSource.h"
#include "platform/PictureCanvas.h"

namespace {

// A fresh canvas is fully transparent black, as a new bitmap is.
constexpr ARGB kClearCanvas = 0x00000000;
constexpr ARGB kOpaqueBlack = 0xFF000000;
constexpr ARGB kOpaqueWhite = 0xFFFFFFFF;
// Samples taken along the diagonal of the text's place to choose its colour.
constexpr int kColorSamples = 5;

// The site's picture workers draw one stamp on many pictures at once. A
// picture still read lazily from its file would have them all read and
// decode it through one reader, whose file one of them closes while
// another reads; decoded here, once, they only read its pixels.
std::unique_ptr<CPicture> Decoded(std::unique_ptr<CPicture> picture)
{
    // When KeepInMemory returns false, the stamp gets an empty picture, which Draw skips. A null
    // or already empty picture passes through unchanged.
    if (picture && !picture->IsEmpty() && !picture->KeepInMemory()) return std::make_unique<CPicture>();
    return picture;
}

} // namespace

CPictureRect PlaceStamp(int canvasWidth, int canvasHeight, CPictureSize stamp, const CStampPlacement& placement)
{
    const int alignment = placement.m_alignment;
    const int margin = placement.m_margin;
    // Without alignment, the stamp's rectangle, one pixel larger than the stamp, is centred: a
    // canvas of 800×600 and a stamp of 100×20 give x 349 and y 289.
    int y = (canvasHeight - stamp.height - 1) / 2;
    // Top wins over bottom, and left over right, when both bits are set.
    if (alignment & CStampPlacement::kTop) y = margin;
    else if (alignment & CStampPlacement::kBottom) y = canvasHeight - stamp.height - margin - 1;
    int x = (canvasWidth - stamp.width - 1) / 2;
    if (alignment & CStampPlacement::kLeft) x = margin;
    else if (alignment & CStampPlacement::kRight) x = canvasWidth - stamp.width - margin - 1;
    // At bottom-right with margin 10, the same stamp lands at x 689 and y 569, so its
    // 101-pixel-wide rectangle ends exactly 10 pixels from the right edge.
    return {x, y, stamp.width + 1, stamp.height + 1};
}

CImageEffectStamp::CImageEffectStamp(wchar_t kind, const CString& source)
    : m_tag(CString(kind) + ToSignedDecimal(SumUtf16Units(source)))
{
}

// With no detail, only the tag, alignment and margin name the output.
CString CImageEffectStamp::GetResultFileName(const CString& name) const { return StampName(name, CString()); }

CString CImageEffectStamp::StampName(const CString& name, const CString& detail) const
{
    const CResultName parts = SplitResultName(name);
    const CStampPlacement placement = GetPlacement();
    // Alignment and margin are both written in base 32 with nothing between them.
    return parts.base + m_tag + ToBase32(static_cast<uint32_t>(placement.m_alignment)) +
           ToBase32(static_cast<uint32_t>(placement.m_margin)) + detail + parts.ext;
}

void CImageEffectStamp::Apply(CImageEffectSource& source) const
{
    const CPicture* picture = source.GetImage();
    const int width = picture ? picture->GetWidth() : 0;
    const int height = picture ? picture->GetHeight() : 0;
    // A missing picture gives a 0×0 canvas; the stamp is still measured and drawn on it.
    CPictureCanvas canvas(width, height, kClearCanvas);
    // The size is taken before the picture is drawn; the text stamp measures against the canvas's
    // clip bounds, not its pixels.
    const CPictureRect rect = PlaceStamp(width, height, GetSize(canvas), GetPlacement());
    // The picture is drawn first so that the stamp lies over it and the text colour can be sampled
    // from it.
    if (picture) canvas.DrawPicture(*picture, {0, 0, width, height});
    Draw(canvas, rect);
    source.SetImage(std::make_unique<CPicture>(canvas.TakePicture()));
}

CImageEffectGraphicsStamp::CImageEffectGraphicsStamp(const CImageStampSettings& settings)
    : CImageEffectStamp(L'g', settings.m_file), m_settings(settings)
{
    // An empty path leaves no watermark, and GetSize then gives 0×0 and Draw draws nothing.
    if (!settings.m_file.IsEmpty()) m_picture = Decoded(std::make_unique<CPicture>(CPicture::Load(settings.m_file)));
}

CImageEffectGraphicsStamp::CImageEffectGraphicsStamp(const CString& filePath, std::unique_ptr<CPicture> picture,
                                                     int alignment, int margin)
    : CImageEffectStamp(L'g', filePath), m_picture(Decoded(std::move(picture)))
{
    // Only the file, alignment and margin are set; the other settings keep their
    // default-constructed values.
    m_settings.m_file = filePath;
    m_settings.m_placement.m_alignment = alignment;
    m_settings.m_placement.m_margin = margin;
}

// Goes through Decoded like both constructors, so a replacement watermark is also held in memory.
void CImageEffectGraphicsStamp::SetImage(std::unique_ptr<CPicture> picture) { m_picture = Decoded(std::move(picture)); }

CString CImageEffectGraphicsStamp::GetResultFileName(const CString& name) const
{
    // The transparency goes in as decimal after "s", since the tag covers only the path.
    return StampName(name, L"s" + CString(std::to_wstring(m_settings.m_transparency)));
}

CPictureSize CImageEffectGraphicsStamp::GetSize(const CPictureCanvas&) const
{
    if (!m_picture) return {};
    return {m_picture->GetWidth(), m_picture->GetHeight()};
}

void CImageEffectGraphicsStamp::Draw(CPictureCanvas& canvas, const CPictureRect& rect) const
{
    if (!m_picture || m_picture->IsEmpty()) return;
    CColorMatrix matrix = CColorMatrix::Identity();
    // Only the alpha is scaled: a transparency of 30 multiplies each pixel's alpha by 0.7.
    matrix.m[3][3] = static_cast<float>(100 - m_settings.m_transparency) * 0.01f;
    // The source rectangle has the destination's size, so the watermark is not stretched.
    canvas.DrawPicture(*m_picture, rect, {0, 0, rect.width, rect.height}, matrix);
}

CImageEffectTextStamp::CImageEffectTextStamp(const CTextStampSettings& settings)
    : CImageEffectStamp(L't', settings.m_text), m_settings(settings),
      m_font(settings.m_fontName, static_cast<float>(settings.m_fontSize), settings.m_fontStyle)
{
}

namespace {
CTextStampSettings DefaultTextSettings(const CString& text, int alignment)
{
    CTextStampSettings settings;
    settings.m_text = text;
    settings.m_placement.m_alignment = alignment;
    return settings;
}
} // namespace

CImageEffectTextStamp::CImageEffectTextStamp(const CString& text, int alignment)
    : CImageEffectTextStamp(DefaultTextSettings(text, alignment))
{
}

CString CImageEffectTextStamp::GetResultFileName(const CString& name) const
{
    // Unsigned arithmetic wraps modulo 2^32. The font name's sum goes in the low bits, the colour
    // and size are added from bit 16 and the style from bit 24.
    const uint32_t code = SumUtf16Units(m_settings.m_fontName) + m_settings.m_color * 65536u +
                          static_cast<uint32_t>(m_settings.m_fontSize) * 65536u +
                          static_cast<uint32_t>(m_settings.m_fontStyle) * 16777216u;
    return StampName(name, ToSignedDecimal(code));
}

CPictureSize CImageEffectTextStamp::GetSize(const CPictureCanvas& canvas) const
{
    // Measured in the full clip bounds, the same box Draw lays out in, so the lines match.
    return canvas.MeasureString(m_settings.m_text, m_font, canvas.GetClipBounds());
}

ARGB CImageEffectTextStamp::ChooseColor(const CPictureCanvas& canvas, const CPictureRect& rect) const
{
    const uint32_t color = m_settings.m_color;
    // A set colour is read with red in its lowest byte, green next and blue in the third; its top
    // byte is ignored and the text is opaque.
    if (color != 0) return MakeARGB(255, color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    // The canvas already shows the picture: sample what lies under the text.
    const CPictureRect clip = canvas.GetClipBounds();
    // The text rectangle is clipped to the canvas so the samples fall on it.
    const int left = std::max(clip.x, rect.x);
    const int top = std::max(clip.y, rect.y);
    const int width = std::min(clip.x + clip.width, rect.x + rect.width) - left;
    const int height = std::min(clip.y + clip.height, rect.y + rect.height) - top;
    int red = 0;
    int green = 0;
    int blue = 0;
    // The five points run along the diagonal from the top-left corner: for a 100×20 area they lie
    // at steps of 20 across and 4 down.
    for (int i = 0; i < kColorSamples; ++i)
    {
        ARGB sample = 0;
        if (!canvas.GetPixel(left + (width / kColorSamples) * i, top + (height / kColorSamples) * i, sample))
            continue;
        red += RedOf(sample);
        green += GreenOf(sample);
        blue += BlueOf(sample);
    }
    // Each channel is averaged over the five samples, then the three averages are averaged:
    // all-white samples give 255 and black text.
    const int brightness = (red / kColorSamples + green / kColorSamples + blue / kColorSamples) / 3;
    return brightness > 127 ? kOpaqueBlack : kOpaqueWhite;
}

void CImageEffectTextStamp::Draw(CPictureCanvas& canvas, const CPictureRect& rect) const
{
    // Laid out in the same box as GetSize measured it, so it fills the
    // rectangle with the same lines.
    canvas.DrawString(m_settings.m_text, m_font, canvas.GetClipBounds(), rect, ChooseColor(canvas, rect));
}
