/*
 * Checks the stamp settings of a gallery: the defaults of the image and text stamps, the
 * conversion of a text stamp's font to and from the platform's logical-font record, and how a
 * stamp element records its placement in XML. The cases below pin down the font style as a bit
 * set: 1 bold, 2 italic, 4 underline and 8 strike-out.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Include/xmldomutils.h"
#include "gallery/StampSettings.h"

TEST(StampSettings, DefaultsAreThoseOfANewGallery)
{
    const CImageStampSettings image;
    EXPECT_EQ(image.m_placement.m_alignment, 0);
    EXPECT_EQ(image.m_placement.m_margin, 10);
    EXPECT_TRUE(image.m_file.IsEmpty());
    EXPECT_EQ(image.m_transparency, 0);
    const CTextStampSettings text;
    EXPECT_EQ(text.m_placement.m_margin, 10);
    EXPECT_TRUE(text.m_text.IsEmpty());
    EXPECT_EQ(text.m_fontName, CString(L"MS Sans Serif"));
    EXPECT_EQ(text.m_fontSize, 8);
    EXPECT_EQ(text.m_fontStyle, 0);
    EXPECT_EQ(text.m_color, 0u);
}

TEST(StampSettings, ConvertsToTheFontDialogsDescription)
{
    // Each case pairs a style bit set with the fields it must give. For example, 7 = 1+2+4 gives
    // weight 700 with italic and underline, and 14 = 2+4+8 gives italic, underline and strike-out
    // at the normal weight 400.
    const struct
    {
        int style;
        int32_t weight;
        uint8_t italic, underline, strikeOut;
    } cases[] = {{0, 400, 0, 0, 0}, {1, 700, 0, 0, 0}, {7, 700, 1, 1, 0}, {9, 700, 0, 0, 1}, {14, 400, 1, 1, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.style);
        CTextStampSettings settings;
        settings.m_fontStyle = c.style;
        CLogFont logFont;
        // Filling the record with a nonzero byte first proves that ToLogFont clears every field it
        // does not set, rather than leaving what was there.
        std::memset(&logFont, 0x5A, sizeof logFont);
        settings.ToLogFont(logFont);
        EXPECT_STREQ(logFont.lfFaceName, L"MS Sans Serif");
        // The size goes in as a negative height, so size 8 gives -8.
        EXPECT_EQ(logFont.lfHeight, -8);
        EXPECT_EQ(logFont.lfWeight, c.weight);
        EXPECT_EQ(logFont.lfItalic, c.italic);
        EXPECT_EQ(logFont.lfUnderline, c.underline);
        EXPECT_EQ(logFont.lfStrikeOut, c.strikeOut);
        // Everything else is zeroed.
        EXPECT_EQ(logFont.lfWidth, 0);
        EXPECT_EQ(logFont.lfEscapement, 0);
        EXPECT_EQ(logFont.lfCharSet, 0);
        EXPECT_EQ(logFont.lfPitchAndFamily, 0);
        EXPECT_EQ(logFont.lfFaceName[CLogFont::kFaceSize - 1], L'\0');
    }

    // A face name longer than the field is cut to its first 31 characters, which leaves room for
    // the terminator.
    CTextStampSettings longName;
    longName.m_fontName = L"A font family with a name of more than thirty-one characters";
    CLogFont logFont{};
    longName.ToLogFont(logFont);
    EXPECT_EQ(std::wcslen(logFont.lfFaceName), 31u);
    EXPECT_EQ(CString(logFont.lfFaceName), longName.m_fontName.Left(31));
}

TEST(StampSettings, ReadsTheFontDialogsDescription)
{
    // A height of either sign gives the same size, so 13 and -13 both read as 13. Only a weight
    // above 400 counts as bold: 401 sets bit 1 and 399 does not. Italic, underline and strike-out
    // add 2, 4 and 8 as in the conversion above, so weight 900 with italic and strike-out gives
    // 11.
    const struct
    {
        int32_t height, weight;
        uint8_t italic, underline, strikeOut;
        int size, style;
    } cases[] = {{-13, 700, 1, 1, 0, 13, 7}, {13, 400, 0, 0, 0, 13, 0}, {-9, 401, 0, 0, 0, 9, 1},
                 {-9, 399, 0, 0, 1, 9, 8},   {-20, 900, 1, 0, 1, 20, 11}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.weight);
        CLogFont logFont{};
        logFont.lfHeight = c.height;
        logFont.lfWeight = c.weight;
        logFont.lfItalic = c.italic;
        logFont.lfUnderline = c.underline;
        logFont.lfStrikeOut = c.strikeOut;
        std::wcscpy(logFont.lfFaceName, L"DejaVu Serif");
        CTextStampSettings settings;
        // Text, colour and placement are set before the call so the test can see that FromLogFont
        // changes only the font fields.
        settings.m_text = L"(c) Ann";
        settings.m_color = 0x00FF00;
        settings.m_placement = {5, 3};
        settings.FromLogFont(logFont);
        EXPECT_EQ(settings.m_fontName, CString(L"DejaVu Serif"));
        EXPECT_EQ(settings.m_fontSize, c.size);
        EXPECT_EQ(settings.m_fontStyle, c.style);
        // Text, colour and placement stay.
        EXPECT_EQ(settings.m_text, CString(L"(c) Ann"));
        EXPECT_EQ(settings.m_color, 0x00FF00u);
        EXPECT_EQ(settings.m_placement.m_alignment, 5);
        EXPECT_EQ(settings.m_placement.m_margin, 3);
    }
    // A face that fills the field without a terminator is still read safely.
    CLogFont full{};
    // wmemset fills all kFaceSize characters with no terminator, and the read stops at the field's
    // end and keeps every one of them.
    std::wmemset(full.lfFaceName, L'x', CLogFont::kFaceSize);
    CTextStampSettings settings;
    settings.FromLogFont(full);
    EXPECT_EQ(settings.m_fontName.GetLength(), CLogFont::kFaceSize);
}

TEST(StampSettings, WritesThePlacementOfAStampElement)
{
    CXmlDocument document = CreateDOMDocument();
    CXmlNode element = document.CreateElement(L"image_stamp");
    element.SetAttribute(L"file", CString(L"/pictures/logo.png"));
    // Writes the index, the alignment as "position" and a negative margin unchanged, beside the
    // attribute the element already has.
    WriteStampPlacement(2, element, CStampPlacement{10, -3});
    EXPECT_EQ(GetAttributeInt(element, L"index"), 2);
    EXPECT_EQ(GetAttributeInt(element, L"position"), 10);
    EXPECT_EQ(GetAttributeInt(element, L"margin"), -3);
    EXPECT_EQ(GetAttributeString(element, L"file"), CString(L"/pictures/logo.png"));
}
