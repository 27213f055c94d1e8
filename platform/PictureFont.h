#pragma once
// A font for drawing text on pictures: a family, a size in points and style
// bits. A family the system does not know falls back to the generic
// sans-serif family when the text is laid out.

#include "core/String.h"

// Style bits, combined with "|". Signature settings hold them as they are and
// project files store the number, so the values must never change.
inline constexpr int kFontStyleBold = 1;
inline constexpr int kFontStyleItalic = 2;
inline constexpr int kFontStyleUnderline = 4;
inline constexpr int kFontStyleStrikeout = 8;

class CPictureFont
{
public:
    CPictureFont(const CString& family, float sizePoints, int style)
        : m_family(family), m_sizePoints(sizePoints), m_style(style)
    {
    }

    const CString& GetFamily() const { return m_family; }
    float GetSizePoints() const { return m_sizePoints; }
    int GetStyle() const { return m_style; }

private:
    CString m_family;
    float m_sizePoints;
    int m_style;
};
