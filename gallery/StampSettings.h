#pragma once
// A gallery's stamp settings for one picture size class: where a stamp sits,
// the watermark image and the text signature. Plain values, copied member
// by member; each gallery holds three of each kind, the stamp dialogs edit
// them, the gallery iterator turns them into stamp effects and the project
// file stores them.

#include <cstdint>

#include "core/String.h"
#include "platform/PictureFont.h"

class CXmlNode;

class CStampPlacement
{
public:
    // Alignment bits; an axis with neither of its bits set is centred, and
    // when both are set left and top win.
    static constexpr int kLeft = 1;
    static constexpr int kRight = 2;
    static constexpr int kTop = 4;
    static constexpr int kBottom = 8;

    int m_alignment = 0;
    // Pixels between the stamp and each edge its alignment names.
    int m_margin = 10;
};

class CImageStampSettings
{
public:
    CStampPlacement m_placement;
    // Full path of the watermark picture; empty: no watermark.
    CString m_file;
    // 0 (opaque) to 100 percent.
    int m_transparency = 0;
};

// The font fields of the system font dialog's description of a font, as the
// signature dialog presets and reads it. Value-initialise it to zero it.
struct CLogFont
{
    static constexpr int kFaceSize = 32;

    int32_t lfHeight;
    int32_t lfWidth;
    int32_t lfEscapement;
    int32_t lfOrientation;
    int32_t lfWeight;
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    wchar_t lfFaceName[kFaceSize];
};

class CTextStampSettings
{
public:
    // Style bits: m_fontStyle goes to the picture services' fonts as it is.
    static constexpr int kBold = kFontStyleBold;
    static constexpr int kItalic = kFontStyleItalic;
    static constexpr int kUnderline = kFontStyleUnderline;
    static constexpr int kStrikeOut = kFontStyleStrikeout;

    CStampPlacement m_placement;
    // The signature; empty: no signature.
    CString m_text;
    CString m_fontName = L"MS Sans Serif";
    // Points.
    int m_fontSize = 8;
    int m_fontStyle = 0;
    // Red in the low byte, then green, then blue; 0 means automatic: black or
    // white, whichever shows better on the picture under the text.
    uint32_t m_color = 0;

    // Zeroes logFont, then sets the face (cut to 31 characters), the height
    // (minus the size), the weight (700 bold, else 400) and the italic,
    // underline and strike-out flags.
    void ToLogFont(CLogFont& logFont) const;
    // Takes the face, the size (the height without its sign) and the style
    // (bold above weight 400); text, colour and placement stay.
    void FromLogFont(const CLogFont& logFont);
};

// The project writer's part of a stamp element: "index" = the size class
// (0 to 2), "position" = the alignment, "margin" = the margin.
void WriteStampPlacement(int index, CXmlNode& element, const CStampPlacement& placement);
