/*
 * Implements the canvas with libvips. Each draw becomes an overlay image at a position, and
 * Compose merges it into the bitmap's image after settling that image. Rectangles become solid
 * images; pictures are scaled and, in one overload, cropped and passed through a colour matrix;
 * text is rendered from Pango markup into a coverage mask that becomes the alpha of a solid
 * colour. The drawing methods that call libvips hold a CVipsDecoding while they do, and catch
 * VError by tracing the library's message instead of throwing. m_transparentBlank lets Compose
 * skip blending while the bitmap is still one fully transparent colour.
 */
#include "platform/PictureCanvas.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/TraceLog.h"
#include "platform/VipsPicture.h"

using vips::VError;
using vips::VImage;

namespace {

// The resolution text is laid out at, as on a screen: a font of 8 points is
// 10.7 pixels high.
constexpr int kTextDpi = 96;
// Pango markup gives sizes in 1024ths of a point.
constexpr double kPangoUnitsPerPoint = 1024.0;

// When the rectangles do not overlap, width or height is clamped to 0 and the result is empty;
// {0,0,10,10} and {5,5,10,10} give {5,5,5,5}.
CPictureRect Intersect(const CPictureRect& a, const CPictureRect& b)
{
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width);
    const int bottom = std::min(a.y + a.height, b.y + b.height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

std::string EscapeMarkup(const std::string& text)
{
    // g_markup_escape_text returns a newly allocated string; the unique_ptr frees it with g_free
    // after it is copied into the returned std::string.
    const std::unique_ptr<gchar, decltype(&g_free)> escaped(
        g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size())), &g_free);
    return escaped.get();
}

// Pango markup for the text in the font. The family is followed by the
// generic sans-serif family, which takes over when the system lacks it.
std::string FontMarkup(const CString& text, const CPictureFont& font)
{
    std::string markup = "<span font_family=\"" + EscapeMarkup(font.GetFamily().ToUtf8()) + ",sans-serif\"";
    // Sizes are whole 1024ths of a point: 8 points gives size="8192".
    markup += " size=\"" + std::to_string(std::lround(font.GetSizePoints() * kPangoUnitsPerPoint)) + "\"";
    const int style = font.GetStyle();
    if (style & kFontStyleBold) markup += " weight=\"bold\"";
    if (style & kFontStyleItalic) markup += " style=\"italic\"";
    if (style & kFontStyleUnderline) markup += " underline=\"single\"";
    if (style & kFontStyleStrikeout) markup += " strikethrough=\"true\"";
    return markup + ">" + EscapeMarkup(text.ToUtf8()) + "</span>";
}

// The text's coverage as one band of 8 bits; a null image when there is
// nothing to draw.
VImage RenderText(const CString& text, const CPictureFont& font, int wrapWidth)
{
    // Trim works on a copy only to test for whitespace-only text; the markup below still uses the
    // untrimmed text.
    CString visible = text;
    if (visible.Trim().IsEmpty()) return VImage();
    EnsureVipsStarted();
    auto options = VImage::option()->set("dpi", kTextDpi)->set("align", VIPS_ALIGN_CENTRE);
    // A width of 0 or less leaves the text unwrapped.
    if (wrapWidth > 0) options->set("width", wrapWidth);
    return VImage::text(FontMarkup(text, font).c_str(), options);
}

} // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature, while GCC defines __SANITIZE_ADDRESS__;
// this macro lets one test below cover both.
#define ORV_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ORV_LEAK_CHECKED)
// Text is laid out through Pango, whose font map keeps fontconfig patterns
// for the life of the process; LeakSanitizer reports them at exit in every
// program that draws text. Only sanitizer builds compile this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

// An image to merge into the bitmap with its top left at (x, y) in canvas pixels; it may lie
// partly outside the bitmap.
struct CPictureCanvas::Overlay
{
    VImage image;
    int x = 0;
    int y = 0;
};

CPictureCanvas::CPictureCanvas(int width, int height, ARGB color)
    : m_bitmap(CPicture::NewBitmap(width, height, color)), m_transparentBlank(AlphaOf(color) == 0),
      m_blankColor(color)
{
}

// The given bitmap's content is unknown, so m_transparentBlank keeps its default of false and
// every translucent draw blends.
CPictureCanvas::CPictureCanvas(CPicture bitmap) : m_bitmap(std::move(bitmap)) {}

// On a canvas without a bitmap this is 0 × 0, so every clipped fill draws nothing.
CPictureRect CPictureCanvas::GetClipBounds() const { return {0, 0, m_bitmap.GetWidth(), m_bitmap.GetHeight()}; }

void CPictureCanvas::Clear(ARGB color)
{
    // On a canvas without a bitmap, NewBitmap gets sides of 0 and the canvas stays empty.
    m_bitmap = CPicture::NewBitmap(m_bitmap.GetWidth(), m_bitmap.GetHeight(), color);
    m_transparentBlank = AlphaOf(color) == 0;
    m_blankColor = color;
}

void CPictureCanvas::Compose(const Overlay& overlay)
{
    CPicture::Data& data = m_bitmap.GetData();
    data.Settle();
    VImage& base = data.image;
    const VImage& top = overlay.image;
    const int width = base.width();
    const int height = base.height();
    const int x = overlay.x;
    const int y = overlay.y;
    // An overlay lying wholly outside the bitmap changes nothing, not even m_transparentBlank.
    if (x >= width || y >= height || x + top.width() <= 0 || y + top.height() <= 0) return;
    // Three bands means no alpha channel, so the overlay replaces what lies under it without
    // blending.
    const bool opaque = top.bands() == 3;
    if (opaque && x <= 0 && y <= 0 && x + top.width() >= width && y + top.height() >= height)
    {
        // Covers everything: no need to keep what was there (the usual case
        // of a picture drawn on its new canvas).
        base = (x == 0 && y == 0 && top.width() == width && top.height() == height)
                   ? top
                   : top.extract_area(-x, -y, width, height);
    }
    else if (opaque)
    {
        // When the bitmap has an alpha band, an alpha band is added to the overlay so both images
        // have the same number of bands.
        base = base.insert(base.bands() == 4 ? WithAlpha(top) : top, x, y);
    }
    else if (m_transparentBlank)
    {
        // Around the overlay, the bitmap keeps its blank colour with alpha 0. Placing the overlay
        // on that background gives what blending over a fully transparent bitmap would.
        const std::vector<double> background{double(RedOf(m_blankColor)), double(GreenOf(m_blankColor)),
                                             double(BlueOf(m_blankColor)), 0.0};
        base = top.embed(x, y, width, height,
                         VImage::option()->set("extend", VIPS_EXTEND_BACKGROUND)->set("background", background));
    }
    else
    {
        base = WithAlpha(base).composite2(top, VIPS_BLEND_MODE_OVER, VImage::option()->set("x", x)->set("y", y));
        // When the blend yields another pixel format, the result is cast back to 8 bits a channel,
        // which the rest of the canvas works in.
        if (base.format() != VIPS_FORMAT_UCHAR) base = base.cast(VIPS_FORMAT_UCHAR);
    }
    // After any draw, the bitmap is no longer known to be one blank colour.
    m_transparentBlank = false;
}

void CPictureCanvas::FillRectangle(ARGB color, const CPictureRect& rect)
{
    const CPictureRect visible = Intersect(rect, GetClipBounds());
    // A fully transparent colour would change nothing, so it skips the library call.
    if (visible.IsEmpty() || AlphaOf(color) == 0) return;
    try
    {
        const CVipsDecoding decoding;
        Compose({SolidImage(visible.width, visible.height, color), visible.x, visible.y});
    }
    catch (const VError& e)
    {
        Trace(CString(L"Could not fill a rectangle: ") + TakeVipsMessage(e));
    }
}

void CPictureCanvas::DrawRectangle(ARGB color, const CPictureRect& rect)
{
    // Example: {10,20,5,3} draws rows y=20 and y=23 from x=10 to 15, and columns x=10 and x=15 for
    // y=21 and 22. A height of 0 draws one row and a width of 0 one column.
    if (rect.width < 0 || rect.height < 0) return;
    // Four sides that do not overlap, so a translucent pen does not darken
    // the corners twice.
    FillRectangle(color, {rect.x, rect.y, rect.width + 1, 1});
    if (rect.height == 0) return;
    FillRectangle(color, {rect.x, rect.y + rect.height, rect.width + 1, 1});
    FillRectangle(color, {rect.x, rect.y + 1, 1, rect.height - 1});
    if (rect.width > 0) FillRectangle(color, {rect.x + rect.width, rect.y + 1, 1, rect.height - 1});
}

bool CPictureCanvas::DrawPicture(const CPicture& picture, const CPictureRect& dest)
{
    if (m_bitmap.IsEmpty() || picture.IsEmpty() || dest.IsEmpty()) return false;
    // GetThumbnail gives exactly dest's size, so the whole picture is stretched to dest with no
    // cropping.
    const CPicture scaled = picture.GetThumbnail(dest.width, dest.height);
    if (scaled.IsEmpty()) return false;
    try
    {
        const CVipsDecoding decoding;
        Compose({scaled.GetData().Current(), dest.x, dest.y});
        return true;
    }
    catch (const VError& e)
    {
        Trace(CString(L"Could not draw a picture: ") + TakeVipsMessage(e));
        return false;
    }
}

namespace {

bool IsIdentity(const CColorMatrix& matrix, bool exceptAlphaFactor)
{
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
        {
            // In the alpha-only case, row 3 column 3 (the alpha factor) may take any value.
            if (exceptAlphaFactor && row == 3 && column == 3) continue;
            if (matrix.m[row][column] != (row == column ? 1.0f : 0.0f)) return false;
        }
    return true;
}

// Channels run from 0 to 255 here, so the offsets of row 4 are scaled up.
VImage ApplyColorMatrix(const VImage& rgba, const CColorMatrix& matrix)
{
    if (IsIdentity(matrix, false)) return rgba;
    VImage out;
    if (IsIdentity(matrix, true))
    {
        // Only alpha is scaled. The 0.5 rounds before the cast truncates: factor 0.5 on alpha 255
        // gives 127.5 + 0.5 = 128.
        out = rgba.linear({1.0, 1.0, 1.0, matrix.m[3][3]}, {0.0, 0.0, 0.0, 0.5});
    }
    else
    {
        std::vector<double> coefficients(16);
        for (int outBand = 0; outBand < 4; ++outBand)
            for (int inBand = 0; inBand < 4; ++inBand) coefficients[outBand * 4 + inBand] = matrix.m[inBand][outBand];
        const VImage recomb = VImage::new_matrix(4, 4, coefficients.data(), 16);
        std::vector<double> offsets(4);
        // Row 4 offsets are fractions of full scale: an offset of 0.1 adds 25.5 + 0.5 = 26 before
        // truncation.
        for (int band = 0; band < 4; ++band) offsets[band] = matrix.m[4][band] * 255.0 + 0.5;
        out = rgba.recomb(recomb).linear({1.0, 1.0, 1.0, 1.0}, offsets);
    }
    // The result is marked sRGB so it is composed as colour, not as a generic multiband image.
    return out.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

} // namespace

bool CPictureCanvas::DrawPicture(const CPicture& picture, const CPictureRect& dest, const CPictureRect& source,
                                 const CColorMatrix& matrix)
{
    if (m_bitmap.IsEmpty() || picture.IsEmpty() || dest.IsEmpty() || source.IsEmpty()) return false;
    const CPictureRect inside = Intersect(source, {0, 0, picture.GetWidth(), picture.GetHeight()});
    // A source rectangle lying wholly outside the picture draws nothing and still counts as
    // success.
    if (inside.IsEmpty()) return true;
    try
    {
        const CVipsDecoding decoding;
        const double xScale = double(dest.width) / source.width;
        const double yScale = double(dest.height) / source.height;
        VImage piece = picture.GetData().Current();
        // Only the part of source inside the picture is cut out and scaled; the part outside it
        // shifts where the piece lands in dest.
        if (inside.width != piece.width() || inside.height != piece.height())
            piece = piece.extract_area(inside.x, inside.y, inside.width, inside.height);
        // Example: source {-10,0,100,50} on an 80-pixel-wide picture with dest width 200 gives
        // xScale 2 and inside {0,0,80,50}. The piece is then 160 wide and is placed at dest.x + (0
        // - -10) × 2 = dest.x + 20. Sides never round below 1 pixel.
        const int width = std::max(1, static_cast<int>(std::lround(inside.width * xScale)));
        const int height = std::max(1, static_cast<int>(std::lround(inside.height * yScale)));
        piece = ResampleImage(piece, width, height);
        if (!IsIdentity(matrix, false)) piece = ApplyColorMatrix(WithAlpha(piece), matrix);
        Compose({piece, dest.x + static_cast<int>(std::lround((inside.x - source.x) * xScale)),
                 dest.y + static_cast<int>(std::lround((inside.y - source.y) * yScale))});
        return true;
    }
    catch (const VError& e)
    {
        Trace(CString(L"Could not draw a picture: ") + TakeVipsMessage(e));
        return false;
    }
}

CPictureSize CPictureCanvas::MeasureString(const CString& text, const CPictureFont& font,
                                           const CPictureRect& layout) const
{
    try
    {
        const CVipsDecoding decoding;
        const VImage mask = RenderText(text, font, layout.width);
        // Whitespace-only text gives 0 × 0, as does a library failure below.
        if (mask.is_null()) return {};
        return {mask.width(), mask.height()};
    }
    catch (const VError& e)
    {
        Trace(CString(L"Could not lay out a text: ") + TakeVipsMessage(e));
        return {};
    }
}

bool CPictureCanvas::DrawString(const CString& text, const CPictureFont& font, const CPictureRect& layout,
                                const CPictureRect& rect, ARGB color)
{
    if (m_bitmap.IsEmpty() || rect.IsEmpty()) return false;
    try
    {
        const CVipsDecoding decoding;
        const VImage mask = RenderText(text, font, layout.width);
        // Text with nothing to draw counts as drawn.
        if (mask.is_null()) return true;
        // Horizontally centred in rect: a 60-pixel text in a 100-pixel rect starts 20 pixels in.
        // Text wider than rect gets a negative offset and is clipped on both sides.
        const CPictureRect textRect{rect.x + (rect.width - mask.width()) / 2, rect.y, mask.width(), mask.height()};
        const CPictureRect visible = Intersect(Intersect(textRect, rect), GetClipBounds());
        if (visible.IsEmpty()) return true;
        const VImage coverage =
            mask.extract_area(visible.x - textRect.x, visible.y - textRect.y, visible.width, visible.height);
        const VImage alpha =
            AlphaOf(color) == 255 ? coverage : coverage.linear(AlphaOf(color) / 255.0, 0.5).cast(VIPS_FORMAT_UCHAR);
        // The solid colour is forced opaque, so the only alpha the ink has is the scaled coverage
        // joined to it.
        const VImage ink = SolidImage(visible.width, visible.height, color | 0xFF000000u)
                               .bandjoin(alpha)
                               .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        Compose({ink, visible.x, visible.y});
        return true;
    }
    catch (const VError& e)
    {
        Trace(CString(L"Could not draw a text: ") + TakeVipsMessage(e));
        return false;
    }
}

bool CPictureCanvas::GetPixel(int x, int y, ARGB& color) const { return m_bitmap.GetPixel(x, y, color); }

CPicture CPictureCanvas::TakePicture()
{
    CPicture bitmap = std::move(m_bitmap);
    // The bitmap is reset explicitly instead of relying on the moved-from state, so the canvas is
    // empty and every later draw fails.
    m_bitmap = CPicture();
    m_transparentBlank = false;
    return bitmap;
}
