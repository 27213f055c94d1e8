/*
 * Checks the printf-style CFormattedString: %s takes a wide string, %hs a narrow UTF-8 one, %hc a
 * narrow character and %I64d a 64-bit value. It also checks texts loaded from the string table by
 * number.
 */
#include <gtest/gtest.h>

#include "core/FormattedString.h"

TEST(FormatTextTest, WindowsDirectives)
{
    struct Case
    {
        CString expected;
        CString actual;
    };
    // Missing arguments give empty text, and unknown %q and a lone trailing % stay as written. %u
    // shows -1 as 4294967295, and %hu keeps the low 16 bits of 0xFFFFFFFF, giving 65535.
    const Case cases[] = {
        {L"file a.jpg", CFormattedString(L"file %s", L"a.jpg")},
        {L"file ä.jpg", CFormattedString(L"file %s", CString(L"ä.jpg"))},
        {L"kind ä", CFormattedString(L"kind %hs", "\xc3\xa4")},
        {L"char 'x'", CFormattedString(L"char '%hc'", 'x')},
        {L"part 7", CFormattedString(L"part %d", 7)},
        {L"-12|  -12|-12  |-0012", CFormattedString(L"%d|%5d|%-5d|%05d", -12, -12, -12, -12)},
        {L"ff FF 0x1f 000a", CFormattedString(L"%x %X %#x %04x", 255, 255, 31, 10)},
        {L"4294967295", CFormattedString(L"%u", -1)},
        {L"100%", CFormattedString(L"%d%%", 100)},
        {L"copy a to b", CFormattedString(L"copy %s to %s", L"a", L"b")},
        {L"t\nSource file: x.cpp(12)", CFormattedString(L"%s\nSource file: %hs(%d)", L"t", "x.cpp", 12)},
        {L"1.50 2.5", CFormattedString(L"%.2f %g", 1.5, 2.5)},
        {L"[ab]", CFormattedString(L"[%.2s]", L"abc")},
        {L"no args ", CFormattedString(L"no args %s")},
        {L"x %q y", CFormattedString(L"x %q y", 1)},
        {L"trailing %", CFormattedString(L"trailing %")},
        {L"9223372036854775807", CFormattedString(L"%I64d", 9223372036854775807LL)},
        {L"-1 65535", CFormattedString(L"%d %hu", 0xFFFFFFFFu, 0xFFFFFFFFu)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(FormatTextTest, StringTable)
{
    EXPECT_EQ(LoadStringText(222), CString(L"Unexpected error occured."));
    EXPECT_EQ(LoadStringText(136), CString(L"Template parsing error occured."));
    EXPECT_TRUE(LoadStringText(1).IsEmpty()) << "an unknown id gives an empty text";
    // An unsigned number passed to CFormattedString is taken as a string-table id.
    EXPECT_EQ(CString(CFormattedString(135u)), CString(L"Please send detailed information to customer support service."));
}
