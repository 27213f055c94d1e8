#include <gtest/gtest.h>

#include <filesystem>

#include "core/FileSystemPath.h"
#include "support/ScratchFolder.h"

// The tests run without LANG, so the C locale would refuse every character
// below if the conversion went through it.
TEST(FileSystemPathTest, TextBecomesItsUtf8Bytes)
{
    const CString text = L"/tmp/caf\u00e9/\u65e5\u672c/\U0001F600.htm";
    const std::filesystem::path path = ToFileSystemPath(text);
    EXPECT_EQ(path.native(), "/tmp/caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x98\x80.htm");
    EXPECT_EQ(FromFileSystemPath(path), text);
    EXPECT_EQ(FromFileSystemPath(path.filename()), CString(L"\U0001F600.htm"));
}

TEST(FileSystemPathTest, BytesThatAreNotUtf8BecomeReplacementCharacters)
{
    EXPECT_EQ(FromFileSystemPath(std::filesystem::path("caf\xE9.htm")), CString(L"caf\uFFFD.htm"));
}

TEST(FileSystemPathTest, FileSystemSeesTheSameName)
{
    CScratchFolder folder;
    folder.Write("\xC3\xA9t\xC3\xA9.txt", "x");
    EXPECT_TRUE(std::filesystem::is_regular_file(ToFileSystemPath(CString::FromUtf8(folder.Path()) + L"/\u00e9t\u00e9.txt")));
}
