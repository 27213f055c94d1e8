#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/ConfinedPath.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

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
        {L"notes.css", EConfinedEntry::File, nullptr},
        {L"img/up.png", EConfinedEntry::File, nullptr},
        {L"sibling.css", EConfinedEntry::File, nullptr},
        {L"broken.css", EConfinedEntry::File, nullptr},
        {L"../other/b.css", EConfinedEntry::File, nullptr},
        {L"missing.css", EConfinedEntry::File, nullptr},
        {L"img", EConfinedEntry::File, nullptr},
        {L"", EConfinedEntry::File, nullptr},
        {L"img", EConfinedEntry::Folder, "img"},
        {L"pictures", EConfinedEntry::Folder, "img"},
        {L"", EConfinedEntry::Folder, ""},
        {L"out", EConfinedEntry::Folder, nullptr},
        {L"style.css", EConfinedEntry::Folder, nullptr},
    };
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
}
