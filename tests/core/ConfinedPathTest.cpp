#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "core/ConfinedPath.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(int fd)
{
    std::string bytes;
    char block[4096];
    ssize_t n = 0;
    while ((n = read(fd, block, sizeof(block))) > 0) bytes.append(block, static_cast<size_t>(n));
    return bytes;
}

} // namespace

TEST(ConfinedPathTest, NamesThatStayBelowTheFolder)
{
    struct Case
    {
        const wchar_t* name;
        bool downward;
    };
    const Case cases[] = {
        {L"page.html", true},  {L"parts/head.htm", true}, {L"a..b/..c", true},     {L"./x", true},
        {L"", true},           {L"/etc/passwd", false},   {L"..", false},          {L"../x", false},
        {L"a/../../x", false}, {L"a/..", false},          {L"a//../b", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDownwardName(c.name), c.downward) << CString(c.name).ToUtf8();
}

TEST(ConfinedPathTest, OnlyEntriesWhoseRealPathStaysInsideAreFound)
{
    CScratchFolder outside;
    outside.Write("id_rsa", "secret");
    fs::create_directories(outside / "folder");
    CScratchFolder scratch;
    fs::create_directories(scratch / "style/img");
    fs::create_directories(scratch / "other");
    scratch.Write("style/style.css", "css");
    scratch.Write("style/img/a.png", "png");
    scratch.Write("other/b.css", "b");
    fs::create_symlink(outside / "id_rsa", scratch / "style/notes.css");
    fs::create_symlink("../id_rsa", scratch / "style/img/up.png");
    fs::create_symlink("style.css", scratch / "style/alias.css");
    fs::create_symlink("../style.css", scratch / "style/img/back.css");
    fs::create_symlink("../other/b.css", scratch / "style/sibling.css");
    fs::create_symlink("gone.css", scratch / "style/broken.css");
    fs::create_directory_symlink(outside / "folder", scratch / "style/out");
    fs::create_directory_symlink("img", scratch / "style/pictures");

    // Links that lead out at a deeper level, and ones that are absolute even
    // when they point inside.
    fs::create_directories(scratch / "style/deep/er");
    scratch.Write("style/deep/er/own.css", "own");
    fs::create_directory_symlink("../../out", scratch / "style/deep/er/up");
    fs::create_directory_symlink("../..", scratch / "style/deep/er/top");
    fs::create_symlink(scratch / "style/style.css", scratch / "style/absolute.css");
    fs::create_symlink("loop.css", scratch / "style/loop.css");
    mkfifo((scratch / "style/pipe.css").c_str(), 0600);

    const CString style = CString::FromUtf8(scratch / "style");
    const fs::path real = fs::canonical(scratch / "style");
    struct Case
    {
        const wchar_t* name;
        EConfinedEntry kind;
        const char* found; // relative to the real folder; null when missing
    };
    const Case cases[] = {
        {L"style.css", EConfinedEntry::File, "style.css"},
        {L"alias.css", EConfinedEntry::File, "style.css"},
        {L"img/back.css", EConfinedEntry::File, "style.css"},
        {L"pictures/a.png", EConfinedEntry::File, "img/a.png"},
        {L"deep/er/top/style.css", EConfinedEntry::File, "style.css"},
        {L"./deep//er/own.css", EConfinedEntry::File, "deep/er/own.css"},
        {L"notes.css", EConfinedEntry::File, nullptr},
        {L"img/up.png", EConfinedEntry::File, nullptr},
        {L"sibling.css", EConfinedEntry::File, nullptr},
        {L"broken.css", EConfinedEntry::File, nullptr},
        {L"../other/b.css", EConfinedEntry::File, nullptr},
        {L"missing.css", EConfinedEntry::File, nullptr},
        {L"img", EConfinedEntry::File, nullptr},
        {L"", EConfinedEntry::File, nullptr},
        {L"out/secret.css", EConfinedEntry::File, nullptr},
        {L"deep/er/up/secret.css", EConfinedEntry::File, nullptr},
        {L"deep/er/top/../out/secret.css", EConfinedEntry::File, nullptr},
        {L"absolute.css", EConfinedEntry::File, nullptr},
        {L"loop.css", EConfinedEntry::File, nullptr},
        {L"pipe.css", EConfinedEntry::File, nullptr},
        {L"img", EConfinedEntry::Folder, "img"},
        {L"pictures", EConfinedEntry::Folder, "img"},
        {L"", EConfinedEntry::Folder, ""},
        {L"deep/er/top", EConfinedEntry::Folder, ""},
        {L"out", EConfinedEntry::Folder, nullptr},
        {L"deep/er/up", EConfinedEntry::Folder, nullptr},
        {L"style.css", EConfinedEntry::Folder, nullptr},
    };
    outside.Write("folder/secret.css", "secret");
    // The kernel's confined resolution and the walk used without it answer
    // alike, and what is opened is what the path names.
    using COpener = CFileDescriptor (*)(int, const CString&, EConfinedEntry);
    const std::pair<const char*, COpener> openers[] = {{"kernel", &OpenBeneath},
                                                       {"walk", &confined_detail::OpenBeneathByWalk}};
    const CFileDescriptor folder = OpenFolder(style);
    ASSERT_TRUE(folder.IsValid());
    for (const auto& [how, open] : openers)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(how) + " " + CString(c.name).ToUtf8());
            const CFileDescriptor opened = open(folder.Get(), c.name, c.kind);
            if (!c.found)
            {
                EXPECT_FALSE(opened.IsValid()) << "found " << RealPathOf(opened.Get());
                continue;
            }
            EXPECT_EQ(RealPathOf(opened.Get()), fs::canonical(real / c.found));
            if (c.kind == EConfinedEntry::File)
            {
                EXPECT_EQ(ReadAll(opened.Get()), ReadBytes((real / c.found).string()));
            }
        }
    for (const Case& c : cases)
    {
        const fs::path found = ResolveConfined(style, c.name, c.kind);
        if (c.found)
            EXPECT_EQ(found, fs::canonical(real / c.found)) << CString(c.name).ToUtf8();
        else
            EXPECT_TRUE(found.empty()) << CString(c.name).ToUtf8() << " found " << found;
    }

    // A folder reached through a link is its real folder.
    fs::create_directory_symlink(scratch / "style", scratch / "linked");
    EXPECT_EQ(ResolveConfined(CString::FromUtf8(scratch / "linked"), L"alias.css", EConfinedEntry::File),
              real / "style.css");
    EXPECT_TRUE(ResolveConfined(CString::FromUtf8(scratch / "none"), L"x", EConfinedEntry::File).empty());
    // No folder is no folder, never the current one.
    EXPECT_FALSE(OpenFolder(CString()).IsValid());
}
