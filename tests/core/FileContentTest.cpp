#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

#include "core/FileContent.h"
#include "support/ScratchFolder.h"
#include "support/SpecialFiles.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// Files a killed save left beside its target go with the next save of the
// same file, but only when they are old and named as that writer names them.
TEST(FileContentTest, StaleTemporaryFilesOfTheSameFileGo)
{
    CScratchFolder folder;
    const auto age = [&](const std::string& name, std::chrono::minutes minutes) {
        folder.Write(name, "left over");
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - minutes);
    };
    for (const char* name : {"Trip.gallery.1f2e3d4c5b6a7980.tmp", "registry.xml.aB3dE9"})
        age(name, std::chrono::minutes(90));
    // Too young, another file's, another pattern, or the user's own.
    age("Trip.gallery.abc.tmp", std::chrono::minutes(30));
    age("Other.gallery.1f2e.tmp", std::chrono::minutes(90));
    age("Trip.gallery.backup", std::chrono::minutes(90));
    age("Trip.gallery.notes.tmp", std::chrono::minutes(90));
    age("registry.xml.corrupt-1", std::chrono::minutes(90));
    fs::create_directory(folder / "Trip.gallery.dead.tmp");
    fs::create_symlink(folder / "Other.gallery.1f2e.tmp", folder / "Trip.gallery.beef.tmp");
    fs::last_write_time(folder / "Trip.gallery.dead.tmp", fs::file_time_type::clock::now() - std::chrono::hours(2));

    ASSERT_EQ(WriteFileAtomically(CString::FromUtf8(folder / "Trip.gallery"), "<project/>"), 0);
    RemoveStaleTemporaryFiles(CString::FromUtf8(folder / "Trip.gallery"), ETemporaryNames::Atomic);
    ASSERT_EQ(WriteFileAtomically(CString::FromUtf8(folder / "registry.xml"), "<registry/>"), 0);
    RemoveStaleTemporaryFiles(CString::FromUtf8(folder / "registry.xml"), ETemporaryNames::Mkstemp);

    EXPECT_EQ(Names(folder.Path()),
              (std::set<std::string>{"Trip.gallery", "registry.xml", "Trip.gallery.abc.tmp", "Other.gallery.1f2e.tmp",
                                     "Trip.gallery.backup", "Trip.gallery.notes.tmp", "registry.xml.corrupt-1",
                                     "Trip.gallery.dead.tmp", "Trip.gallery.beef.tmp"}));
}

// A project opened through a link is saved into the file the link names;
// the link stays a link, also through a chain of relative links.
TEST(FileContentTest, WritesThroughSymbolicLinks)
{
    CScratchFolder folder;
    fs::create_directories(folder / "real");
    folder.Write("real/Trip.gallery", "old");
    fs::create_symlink("real/Trip.gallery", folder / "inner.gallery");
    fs::create_symlink(folder / "inner.gallery", folder / "Trip.gallery");
    fs::create_symlink("real/New.gallery", folder / "dangling.gallery");

    ASSERT_EQ(WriteFileAtomically(CString::FromUtf8(folder / "Trip.gallery"), "new"), 0);
    ASSERT_EQ(WriteFileAtomically(CString::FromUtf8(folder / "dangling.gallery"), "first"), 0);

    EXPECT_TRUE(fs::is_symlink(folder / "Trip.gallery"));
    EXPECT_TRUE(fs::is_symlink(folder / "inner.gallery"));
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.gallery"));
    EXPECT_EQ(ReadBytes(folder / "real/Trip.gallery"), "new");
    EXPECT_EQ(ReadBytes(folder / "real/New.gallery"), "first");
    EXPECT_EQ(Names(folder / "real"), (std::set<std::string>{"Trip.gallery", "New.gallery"}));

    fs::create_symlink("loop.gallery", folder / "loop.gallery");
    EXPECT_EQ(WriteFileAtomically(CString::FromUtf8(folder / "loop.gallery"), "x"), ELOOP);
}

// A file the user cannot write by its mode bits is refused, not replaced
// through the folder's right, whoever runs the program (root included).
TEST(FileContentTest, RefusesAFileItsModeProtects)
{
    CScratchFolder folder;
    const struct
    {
        const char* name;
        fs::perms mode;
        int expected;
    } cases[] = {
        {"read-only.gallery", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, EACCES},
        {"writable.gallery", fs::perms::owner_read | fs::perms::owner_write, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        folder.Write(c.name, "old");
        fs::permissions(folder / c.name, c.mode);
        EXPECT_EQ(WriteFileAtomically(CString::FromUtf8(folder / c.name), "new"), c.expected);
        EXPECT_EQ(ReadBytes(folder / c.name), c.expected ? "old" : "new");
        EXPECT_EQ(fs::status(folder / c.name).permissions() & fs::perms::all, c.mode) << "its mode is kept";
    }
    // Through a link to a read-only file as well.
    fs::create_symlink(folder / "read-only.gallery", folder / "link.gallery");
    EXPECT_EQ(WriteFileAtomically(CString::FromUtf8(folder / "link.gallery"), "new"), EACCES);
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"read-only.gallery", "writable.gallery", "link.gallery"}));

    // Another user's file that only its owner may write. Only root can make
    // one here; as anyone else the case above already covers the refusal.
    if (geteuid() == 0)
    {
        folder.Write("theirs.gallery", "old");
        fs::permissions(folder / "theirs.gallery", fs::perms::owner_read | fs::perms::owner_write |
                                                       fs::perms::group_read | fs::perms::others_read);
        ASSERT_EQ(chown((folder / "theirs.gallery").c_str(), 65534, 65534), 0);
        EXPECT_EQ(WriteFileAtomically(CString::FromUtf8(folder / "theirs.gallery"), "new"), EACCES);
        EXPECT_EQ(ReadBytes(folder / "theirs.gallery"), "old");
    }
}

// Only a regular file is read whole. A pipe would hold the reader until
// something writes into it, and a device may never end: neither is opened,
// whether named itself or through a link.
TEST(FileContentTest, ReadsOnlyARegularFile)
{
    CScratchFolder folder;
    CWatchedPipe pipe(folder / "pipe.gallery");
    fs::create_symlink(pipe.Path(), folder / "link.gallery");
    MakeSocketFile(folder / "socket.gallery");
    fs::create_directory(folder / "folder.gallery");
    folder.Write("file.gallery", "<project/>");
    const struct
    {
        std::string path;
        int expected;
        const char* content;
    } cases[] = {
        {folder / "pipe.gallery", EINVAL, "before"},  {folder / "link.gallery", EINVAL, "before"},
        {folder / "socket.gallery", EINVAL, "before"}, {"/dev/null", EINVAL, "before"},
        {folder / "folder.gallery", EISDIR, "before"}, {folder / "file.gallery", 0, "<project/>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string content = "before";
        EXPECT_EQ(ReadFileContent(CString::FromUtf8(c.path), content), c.expected);
        EXPECT_EQ(content, c.content);
    }
    EXPECT_FALSE(pipe.WasOpened()) << "the pipe was opened for reading";
    EXPECT_TRUE(pipe.IsThere());
}

} // namespace
