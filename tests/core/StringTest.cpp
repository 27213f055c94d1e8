/*
 * Unit tests for CString. They cover conversions between UTF-8, UTF-16 and the wide string, and
 * how bad input in either encoding becomes U+FFFD instead of failing. They also cover the
 * clamping, search, editing, tokenizing and case rules of its slicing and comparison methods. Each
 * test builds its inputs inline and compares them against literal results, so the expected values
 * document the behaviour.
 */
#include <gtest/gtest.h>

#include "core/String.h"

TEST(CStringTest, Utf8RoundTripsEveryPlane)
{
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z"; // a é € 😀 z
    const CString s = CString::FromUtf8(text);
    // GetLength counts characters: five here, while the UTF-16 form checked below needs six units.
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(s.ToUtf8(), text);
    EXPECT_EQ(s.ToUtf16().size(), 6u) << "a character outside the BMP is two UTF-16 units";
    EXPECT_EQ(CString::FromUtf16(s.ToUtf16()), s);
}

TEST(CStringTest, InvalidUtf8IsReplacedNotFatal)
{
    struct Case
    {
        std::string in;
        std::wstring out;
    };
    const Case cases[] = {
        {"\xff", L"\xFFFD"},
        {"a\xc3", L"a\xFFFD"},                 // truncated sequence
        {"\xc0\xaf", L"\xFFFD\xFFFD"},         // overlong "/"
        {"\xed\xa0\x80", L"\xFFFD\xFFFD\xFFFD"}, // encoded surrogate
        {"\xf4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"}, // above U+10FFFF
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    // Each bad unit yields its own replacement: the two-byte overlong form gives two, the
    // four-byte value past the range gives four. The embedded zero is kept, so lengths do not stop
    // at a terminator.
    for (const auto& c : cases) EXPECT_EQ(CString::FromUtf8(c.in).str(), c.out) << c.in;
}

TEST(CStringTest, LoneSurrogatesInUtf16AreReplaced)
{
    const std::u16string lone = {u'a', 0xD800, u'b', 0xDC00};
    // A lone high and a lone low surrogate each become U+FFFD while their neighbours stay as they
    // are.
    EXPECT_EQ(CString::FromUtf16(lone).str(), L"a\xFFFD" L"b\xFFFD");
}

TEST(CStringTest, SlicingClampsLikeTheAtlClass)
{
    const CString s(L"Picture");
    EXPECT_EQ(s.Left(3), CString(L"Pic"));
    // Counts past the end or below zero are clamped instead of failing: 99 gives the whole string,
    // -1 gives an empty one.
    EXPECT_EQ(s.Left(99), s);
    EXPECT_EQ(s.Left(-1), CString());
    EXPECT_EQ(s.Right(4), CString(L"ture"));
    EXPECT_EQ(s.Mid(3), CString(L"ture"));
    EXPECT_EQ(s.Mid(3, 2), CString(L"tu"));
    // A start past the end gives an empty string.
    EXPECT_EQ(s.Mid(50), CString());
    EXPECT_EQ(s.Find(L't'), 3);
    EXPECT_EQ(s.Find(L"ure"), 4);
    EXPECT_EQ(s.Find(L'x'), -1);
    // ReverseFind gives the index of the last match: the final 'e' is the seventh character, index
    // 6.
    EXPECT_EQ(s.ReverseFind(L'e'), 6);
}

TEST(CStringTest, EditingOperations)
{
    CString s(L"  a.b.c  ");
    s.Trim();
    EXPECT_EQ(s, CString(L"a.b.c"));
    EXPECT_EQ(s.Replace(L".", L"::"), 2);
    EXPECT_EQ(s, CString(L"a::b::c"));
    EXPECT_EQ(s.Replace(L"", L"x"), 0) << "an empty search text replaces nothing";
    // Remove returns how many characters it dropped: the two "::" make four colons, leaving "abc".
    // Insert then gives "a-bc", and Delete(0, 2) drops "a-".
    EXPECT_EQ(s.Remove(L':'), 4);
    s.Insert(1, L'-');
    EXPECT_EQ(s, CString(L"a-bc"));
    s.Delete(0, 2);
    EXPECT_EQ(s, CString(L"bc"));

    int pos = 0;
    const CString list(L",one,,two");
    // Tokenize skips leading and repeated delimiters, so the empty field between the commas yields
    // nothing. Once the text runs out it returns empty and sets pos to -1.
    EXPECT_EQ(list.Tokenize(L",", pos), CString(L"one"));
    EXPECT_EQ(list.Tokenize(L",", pos), CString(L"two"));
    EXPECT_EQ(list.Tokenize(L",", pos), CString());
    EXPECT_EQ(pos, -1);
}

TEST(CStringTest, CaseMappingIgnoresTheLocale)
{
    CString s(L"ÄÖÜ Straße ΣΑΣ Привет");
    s.MakeLower();
    // ß stays as it is, and each Σ lowers to σ, with no final-sigma form at the end of a word.
    EXPECT_EQ(s, CString(L"äöü straße σασ привет"));
    EXPECT_EQ(CString(L"RecentFoldersCount").CompareNoCase(L"recentfolderscount"), 0);
    EXPECT_LT(CString(L"abc").CompareNoCase(L"ABD"), 0);
    EXPECT_TRUE(EqualsNoCase(L"ÉTÉ", L"été"));
}
