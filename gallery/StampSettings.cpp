/*
 * Converts a text stamp's font settings to and from the font dialog's font description, and writes
 * a stamp placement's attributes into a project element.
 */
#include "gallery/StampSettings.h"

#include <algorithm>
#include <cstdlib>

#include "platform/XmlDocument.h"

namespace {
constexpr int32_t kWeightNormal = 400;
constexpr int32_t kWeightBold = 700;
} // namespace

void CTextStampSettings::ToLogFont(CLogFont& logFont) const
{
    logFont = CLogFont{};
    // At most kFaceSize - 1 characters are copied, and the zeroed struct supplies the terminator:
    // a 40-character name keeps 31.
    const int length = std::min(m_fontName.GetLength(), CLogFont::kFaceSize - 1);
    std::copy_n(m_fontName.GetString(), length, logFont.lfFaceName);
    // Size 8 becomes height -8, and FromLogFont's abs turns it back into 8.
    logFont.lfHeight = -m_fontSize;
    logFont.lfWeight = (m_fontStyle & kBold) ? kWeightBold : kWeightNormal;
    logFont.lfItalic = (m_fontStyle & kItalic) ? 1 : 0;
    logFont.lfUnderline = (m_fontStyle & kUnderline) ? 1 : 0;
    logFont.lfStrikeOut = (m_fontStyle & kStrikeOut) ? 1 : 0;
}

void CTextStampSettings::FromLogFont(const CLogFont& logFont)
{
    const wchar_t* face = logFont.lfFaceName;
    // The face ends at the first terminator, or after kFaceSize characters when there is none.
    m_fontName = CString(face, static_cast<int>(std::find(face, face + CLogFont::kFaceSize, L'\0') - face));
    m_fontSize = std::abs(logFont.lfHeight);
    m_fontStyle = 0;
    // Any weight above 400 counts as bold, so 600 comes back as 700 after a round trip.
    if (logFont.lfWeight > kWeightNormal) m_fontStyle |= kBold;
    if (logFont.lfItalic) m_fontStyle |= kItalic;
    if (logFont.lfUnderline) m_fontStyle |= kUnderline;
    if (logFont.lfStrikeOut) m_fontStyle |= kStrikeOut;
}

void WriteStampPlacement(int index, CXmlNode& element, const CStampPlacement& placement)
{
    element.SetAttribute(L"index", index);
    element.SetAttribute(L"position", placement.m_alignment);
    element.SetAttribute(L"margin", placement.m_margin);
}
