#pragma once
// A drawing surface on a bitmap: the effects build their results with it.
//
// Drawing always resamples at high quality and anti-aliases text; colours
// blend over what is there by their alpha. The canvas owns its bitmap;
// GetPicture shows everything drawn so far. A canvas with a side that is
// not positive has no bitmap, and every draw on it fails.

#include "core/String.h"
#include "platform/Picture.h"
#include "platform/PictureFont.h"
#include "platform/PictureTypes.h"

class CPictureCanvas
{
public:
    // A new width × height bitmap cleared to color.
    CPictureCanvas(int width, int height, ARGB color);
    // Draws on the given bitmap.
    explicit CPictureCanvas(CPicture bitmap);

    // The whole bitmap.
    CPictureRect GetClipBounds() const;

    void Clear(ARGB color);
    void FillRectangle(ARGB color, const CPictureRect& rect);
    // A one-pixel outline through (x, y) and (x + width, y + height), both
    // corners included.
    void DrawRectangle(ARGB color, const CPictureRect& rect);

    // Draws the whole picture scaled into dest. False when nothing could be
    // drawn: an empty picture, rectangle or canvas, or a library failure.
    bool DrawPicture(const CPicture& picture, const CPictureRect& dest);
    // Draws the source rectangle of the picture (in its pixels; parts outside
    // the picture draw nothing) scaled into dest, each pixel passed through
    // the colour matrix.
    bool DrawPicture(const CPicture& picture, const CPictureRect& dest, const CPictureRect& source,
                     const CColorMatrix& matrix);

    // The size of the text laid out in a box as wide as layout (longer lines
    // wrap), lines centred; 0 × 0 for a text with nothing to draw.
    CPictureSize MeasureString(const CString& text, const CPictureFont& font, const CPictureRect& layout) const;
    // The text laid out as MeasureString does in layout's width, centred in
    // rect horizontally and starting at its top, clipped to rect. Pass the
    // layout the text was measured in: laid out in a narrower box, the text
    // would wrap again and lose its last line at rect's bottom.
    bool DrawString(const CString& text, const CPictureFont& font, const CPictureRect& layout,
                    const CPictureRect& rect, ARGB color);

    // False outside the bitmap.
    bool GetPixel(int x, int y, ARGB& color) const;

    const CPicture& GetPicture() const { return m_bitmap; }
    // Hands the bitmap over; the canvas is left without one.
    CPicture TakePicture();

private:
    struct Overlay;
    void Compose(const Overlay& overlay);

    CPicture m_bitmap;
    // While the bitmap is one fully transparent colour, drawing on it is just
    // placing: nothing under it needs blending.
    bool m_transparentBlank = false;
    ARGB m_blankColor = 0;
};
