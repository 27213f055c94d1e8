/*
 * Tests the path and name helpers: last name and parent of a path, image files by extension, page
 * file names split into base, number and extension, small in-place text edits, web-safe encoding
 * of names, and where the program's data folders are looked for. BuildPaths.h supplies
 * ORV_SOURCE_DIR for the source-tree case.
 */
#include "BuildPaths.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "core/Paths.h"

TEST(PathsTest, NamesAndParents)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* lastName;
        const wchar_t* parent;
    };
    // The parent of "/a" is empty, not "/", and a path ending in "/" has an empty last name.
    const Case cases[] = {
        {L"/a/b.jpg", L"b.jpg", L"/a"},
        {L"b.jpg", L"b.jpg", L""},
        {L"/a/", L"", L"/a"},
        {L"/a", L"a", L""},
        {L"", L"", L""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ExtractLastName(c.path), CString(c.lastName)) << CString(c.path);
        EXPECT_EQ(GetParentFolder(c.path), CString(c.parent)) << CString(c.path);
    }
    // AddTrailingBackslash appends "/" only when it is missing, so an empty path becomes "/".
    for (const auto& [in, out] : {std::pair{L"/a", L"/a/"}, {L"/a/", L"/a/"}, {L"", L"/"}})
    {
        CString path(in);
        AddTrailingBackslash(path);
        EXPECT_EQ(path, CString(out));
    }
}

TEST(PathsTest, ImageFilesByTheTextAfterTheLastDot)
{
    // The check ignores case and looks only after the last dot. "a.b.jpg" passes, while
    // "dir.jpg/file" fails because its last dot lies in a folder name. A trailing space or a
    // missing dot also fails.
    for (const wchar_t* yes : {L"x.JPG", L"/p/a.png", L"a.Gif", L"b.bmp", L"c.PcX", L"a.b.jpg"})
        EXPECT_TRUE(IsImageFile(yes)) << CString(yes);
    for (const wchar_t* no : {L"x.jpeg", L"noext", L"/photos/dir.jpg/file", L"x.jpg ", L"jpg"})
        EXPECT_FALSE(IsImageFile(no)) << CString(no);
}

TEST(PathsTest, SplitPageFileName)
{
    struct Case
    {
        const wchar_t* name;
        bool splits;
        const wchar_t* base;
        int number;
        const wchar_t* extension;
    };
    // The extension starts at the last dot, and the digits ending the base become number with
    // leading zeros dropped, or 0 when there are none. A name with no dot, with nothing left for
    // the base, or with too large a number fails and leaves all three outputs untouched.
    const Case cases[] = {
        {L"index.html", true, L"index", 0, L".html"},
        {L"photo.page.html", true, L"photo.page", 0, L".html"},
        {L"gallery07.htm", true, L"gallery", 7, L".htm"},
        {L"index12.html", true, L"index", 12, L".html"},
        {L"a.html", true, L"a", 0, L".html"},
        {L"a2.html", true, L"a", 2, L".html"},
        {L"page2.", true, L"page", 2, L"."},
        {L"noext", false, nullptr, 0, nullptr},
        {L"12.html", false, nullptr, 0, nullptr},
        {L".html", false, nullptr, 0, nullptr},
        {L"", false, nullptr, 0, nullptr},
        {L"index99999999999.html", false, nullptr, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        CString base(L"b?"), extension(L"e?");
        int number = -1;
        EXPECT_EQ(SplitPageFileName(c.name, base, number, extension), c.splits) << CString(c.name);
        EXPECT_EQ(base, CString(c.splits ? c.base : L"b?")) << CString(c.name);
        EXPECT_EQ(number, c.splits ? c.number : -1) << CString(c.name);
        EXPECT_EQ(extension, CString(c.splits ? c.extension : L"e?")) << CString(c.name);
    }
}

TEST(PathsTest, TextHelpersInPlace)
{
    struct Case
    {
        void (*edit)(CString&);
        const wchar_t* in;
        const wchar_t* out;
    };
    // RemoveExtension cuts at the first dot, so "my.project.gallery" becomes "my" and ".hidden"
    // becomes empty; StripTrailingDigits removes only a trailing run of 0-9.
    const Case cases[] = {
        {RemoveExtension, L"my.project.gallery", L"my"},
        {RemoveExtension, L"noext", L"noext"},
        {RemoveExtension, L".hidden", L""},
        {StripTrailingDigits, L"Gallery 12", L"Gallery "},
        {StripTrailingDigits, L"2008", L""},
        {StripTrailingDigits, L"a1b", L"a1b"},
        {StripTrailingDigits, L"x\x0663", L"x\x0663"}, // only 0-9 are digits
    };
    for (const Case& c : cases)
    {
        CString text(c.in);
        c.edit(text);
        EXPECT_EQ(text, CString(c.out)) << CString(c.in);
    }
    EXPECT_EQ(CountLeadingSpaces(L"  x y"), 2);
    // Only the space character counts, so a leading tab gives 0.
    EXPECT_EQ(CountLeadingSpaces(L"\t x"), 0);
    EXPECT_EQ(CountLeadingSpaces(L"   "), 3);
    EXPECT_EQ(CountLeadingSpaces(L""), 0);
    EXPECT_TRUE(IsDigit(L'0'));
    EXPECT_TRUE(IsDigit(L'9'));
    EXPECT_FALSE(IsDigit(L'a'));
    EXPECT_FALSE(IsDigit(L'\x0660'));
}

TEST(PathsTest, WebSafeNamesEncodeEveryUtf16Unit)
{
    struct Case
    {
        char16_t unit;
        const wchar_t* code;
    };
    // The expected codes write the code unit in base 32 with digits 0-9 then a-v. Space is 32,
    // giving "10"; '\\' is 92 = 2*32+28, giving "2s"; 0xFFFF gives "1vvv". Letters, digits, '-',
    // '_' and '.' stay as they are, and unit 0 gives "0".
    const Case units[] = {
        {u' ', L"10"}, {u'(', L"18"}, {u')', L"19"}, {u'&', L"16"},     {u'\x00E9', L"79"}, {u'\\', L"2s"},
        {u':', L"1q"}, {u'/', L"1f"}, {u'a', L"a"},  {u'Z', L"Z"},      {u'-', L"-"},       {u'_', L"_"},
        {u'.', L"."},  {u'0', L"0"},  {0, L"0"},     {u'\xFFFF', L"1vvv"},
    };
    for (const Case& c : units) EXPECT_EQ(EncodeFileNameChar(c.unit), CString(c.code)) << int(c.unit);

    struct Name
    {
        const wchar_t* in;
        const wchar_t* out;
    };
    // In "My Photo (1).JPG" the space becomes 10, "(" becomes 18 and ")" becomes 19, while the
    // digit 1 between them stays.
    const Name names[] = {
        {L"My Photo (1).JPG", L"My10Photo1018119.JPG"},
        {L"IMG_0001.jpg", L"IMG_0001.jpg"},
        {L"caf\x00E9.jpg", L"caf79.jpg"},
        // U+1F600 is the pair D83D DE00: each unit is encoded on its own.
        {L"\U0001F600.png", L"1m1t1ng0.png"},
        {L"", L""},
    };
    for (const Name& n : names) EXPECT_EQ(MakeWebSafeFileName(n.in), CString(n.out)) << CString(n.in);
}

TEST(PathsTest, ProgramFolders)
{
    const CString module = GetModulePath();
    // The test binary is named test_core.
    EXPECT_EQ(ExtractLastName(module), CString(L"test_core"));
    const CString programFolder = GetParentFolder(module);

    // Run from the build folder, the shipped data of the source tree is found.
    EXPECT_EQ(GetProgramFolderPath(L"Templates"), CString(ORV_SOURCE_DIR "/data/Templates"));
    // Nothing anywhere: the place next to the program.
    EXPECT_EQ(GetProgramFolderPath(L"NoSuchData"), programFolder + L"/NoSuchData");

    // Next to the program comes first, then ../share/orvelstrand.
    const CString name = CFormattedString(L"Probe%d", static_cast<int>(getpid()));
    const CString beside = programFolder + L"/" + name;
    const CString shared = GetParentFolder(programFolder) + L"/share/orvelstrand/" + name;
    std::error_code error;
    std::filesystem::create_directories(shared.ToUtf8(), error);
    // If the share folder cannot be made, the remaining checks are skipped.
    if (error) GTEST_SKIP() << "the build folder is not writable: " << error.message();
    // With only the share folder present, that folder is found; once a folder beside the program
    // exists, it wins.
    EXPECT_EQ(GetProgramFolderPath(name), shared);
    std::filesystem::create_directory(beside.ToUtf8());
    EXPECT_EQ(GetProgramFolderPath(name), beside);
    std::filesystem::remove(beside.ToUtf8());
    std::filesystem::remove(shared.ToUtf8());
}
