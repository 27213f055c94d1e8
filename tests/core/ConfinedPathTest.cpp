#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <linux/filter.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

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

// A layout's style folder, with links that stay inside it and links that
// lead out, and what each name must open: the same for every way of
// opening.
class CConfinementTable
{
public:
    struct Case
    {
        const wchar_t* name;
        EConfinedEntry kind;
        const char* found; // relative to the real folder; null when missing
    };

    CConfinementTable()
    {
        m_outside.Write("id_rsa", "secret");
        fs::create_directories(m_outside / "folder");
        m_outside.Write("folder/secret.css", "secret");
        fs::create_directories(m_scratch / "style/img");
        fs::create_directories(m_scratch / "other");
        m_scratch.Write("style/style.css", "css");
        m_scratch.Write("style/img/a.png", "png");
        m_scratch.Write("other/b.css", "b");
        fs::create_symlink(m_outside / "id_rsa", m_scratch / "style/notes.css");
        fs::create_symlink("../id_rsa", m_scratch / "style/img/up.png");
        fs::create_symlink("style.css", m_scratch / "style/alias.css");
        fs::create_symlink("../style.css", m_scratch / "style/img/back.css");
        fs::create_symlink("../other/b.css", m_scratch / "style/sibling.css");
        fs::create_symlink("gone.css", m_scratch / "style/broken.css");
        fs::create_directory_symlink(m_outside / "folder", m_scratch / "style/out");
        fs::create_directory_symlink("img", m_scratch / "style/pictures");

        // Links that lead out at a deeper level, and ones that are absolute
        // even when they point inside.
        fs::create_directories(m_scratch / "style/deep/er");
        m_scratch.Write("style/deep/er/own.css", "own");
        fs::create_directory_symlink("../../out", m_scratch / "style/deep/er/up");
        fs::create_directory_symlink("../..", m_scratch / "style/deep/er/top");
        fs::create_symlink(m_scratch / "style/style.css", m_scratch / "style/absolute.css");
        fs::create_symlink("loop.css", m_scratch / "style/loop.css");
        mkfifo((m_scratch / "style/pipe.css").c_str(), 0600);
    }

    CString Style() const { return CString::FromUtf8(m_scratch / "style"); }
    fs::path Real() const { return fs::canonical(m_scratch / "style"); }
    const CScratchFolder& Scratch() const { return m_scratch; }

    static const std::vector<Case>& Cases()
    {
        static const std::vector<Case> cases = {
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
        return cases;
    }

    // Each case that open answers wrongly, said in a line: none when all is
    // well. Plain text, not test assertions, so that a child process can
    // tell it too.
    std::vector<std::string> Mismatches(const std::function<CFileDescriptor(int, const CString&, EConfinedEntry)>& open) const
    {
        std::vector<std::string> wrong;
        const CFileDescriptor folder = OpenFolder(Style());
        if (!folder.IsValid()) return {"the folder does not open"};
        const fs::path real = Real();
        for (const Case& c : Cases())
        {
            const std::string name = CString(c.name).ToUtf8() + (c.kind == EConfinedEntry::File ? " (file)" : " (folder)");
            const CFileDescriptor opened = open(folder.Get(), c.name, c.kind);
            const fs::path found = RealPathOf(opened.Get());
            if (!c.found)
            {
                if (opened.IsValid()) wrong.push_back(name + ": found " + found.string());
                continue;
            }
            if (found != fs::canonical(real / c.found))
                wrong.push_back(name + ": found \"" + found.string() + "\", not " + c.found);
            else if (c.kind == EConfinedEntry::File && ReadAll(opened.Get()) != ReadBytes((real / c.found).string()))
                wrong.push_back(name + ": reads other bytes");
        }
        return wrong;
    }

private:
    CScratchFolder m_outside;
    CScratchFolder m_scratch;
};

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Makes every openat2 in this process fail with EPERM, as the call filters
// of container runtimes do with calls they do not know. No architecture
// check: the process only runs this test's own code.
bool RefuseOpenat2()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return false;
    open_how how{};
    return syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof(how)) < 0 && errno == EPERM;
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
    const CConfinementTable table;
    // The kernel's confined resolution and the walk used without it answer
    // alike, and what is opened is what the path names.
    if (confined_detail::KernelResolvesBeneath())
        EXPECT_EQ(Lines(table.Mismatches(&confined_detail::OpenBeneathByKernel)), "");
    else
        std::cout << "This system refuses openat2 with RESOLVE_BENEATH: only the walk is checked.\n";
    EXPECT_EQ(Lines(table.Mismatches(&confined_detail::OpenBeneathByWalk)), "");
    EXPECT_EQ(Lines(table.Mismatches(&OpenBeneath)), "");
    const CString style = table.Style();
    const fs::path real = table.Real();
    const CScratchFolder& scratch = table.Scratch();
    for (const CConfinementTable::Case& c : CConfinementTable::Cases())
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

// Where openat2 is refused, with EPERM rather than ENOSYS, names are resolved
// by the walk: before, every entry counted as missing there, and layouts,
// their includes and their styles vanished. In a new process, so that the
// first use decides with the call refused.
TEST(ConfinedPathTest, EntriesAreFoundWhereTheConfinedOpenIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int wrong = 0;
            {
                const CConfinementTable table;
                if (!RefuseOpenat2()) _exit(100);
                const std::vector<std::string> mismatches = table.Mismatches(&OpenBeneath);
                std::fputs(Lines(mismatches).c_str(), stderr);
                wrong = static_cast<int>(mismatches.size());
            }
            _exit(std::min(wrong, 99));
        },
        testing::ExitedWithCode(0), "");
}
