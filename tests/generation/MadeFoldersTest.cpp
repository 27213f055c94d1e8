#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/Exceptions.h"
#include "generation/MadeFolders.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// The folders made for a deployment go again only as they were made:
// empty, and still the very folders made. One that something else was put
// in, that was replaced by another folder of its name, or by a link to a
// folder elsewhere, stays (and so does what the link leads to), and so do
// the folders above it. Nothing that existed before is ever removed.
TEST(MadeFoldersTest, OnlyTheEmptyFoldersThatWereMadeGoAgain)
{
    struct Case
    {
        const char* name;
        std::function<void(const CScratchFolder&)> meanwhile;
        const char* outermostRemoved; // relative; "" when none
        const char* stays;            // the innermost that stays; "" when none
    };
    const Case cases[] = {
        {"untouched", [](const CScratchFolder&) {}, "a", ""},
        {"a file put in the innermost", [](const CScratchFolder& s) { s.Write("a/b/c/notes.txt", "x"); }, "", "a/b/c"},
        {"a file put in a parent", [](const CScratchFolder& s) { s.Write("a/notes.txt", "x"); }, "a/b", "a"},
        {"the innermost replaced by another folder",
         [](const CScratchFolder& s) {
             // Made while the other is there, so that it cannot get its inode.
             fs::create_directory(s / "a/b/other");
             fs::remove(s / "a/b/c");
             fs::rename(s / "a/b/other", s / "a/b/c");
         },
         "", "a/b/c"},
        {"a parent replaced by a link to a folder elsewhere",
         [](const CScratchFolder& s) {
             fs::create_directories(s / "elsewhere/c");
             fs::remove_all(s / "a/b");
             fs::create_directory_symlink(s / "elsewhere", s / "a/b");
         },
         "", "a/b/c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CScratchFolder scratch;
        CMadeFolders made;
        made.Make(CString::FromUtf8(scratch / "a/b/c/"));
        ASSERT_TRUE(fs::is_directory(scratch / "a/b/c"));
        // Made already: nothing more to take away.
        made.Make(CString::FromUtf8(scratch / "a/b"));
        c.meanwhile(scratch);
        const CMadeFoldersRemoval removal = made.Remove();
        EXPECT_TRUE(removal.made);
        EXPECT_EQ(removal.outermost, *c.outermostRemoved ? CString::FromUtf8(scratch / c.outermostRemoved) : CString());
        EXPECT_TRUE(fs::is_directory(scratch.Path()));
        if (*c.stays)
        {
            EXPECT_TRUE(fs::exists(scratch / c.stays));
        }
        else
        {
            EXPECT_FALSE(fs::exists(scratch / "a"));
        }
        EXPECT_TRUE(made.IsEmpty());
        if (fs::exists(scratch / "elsewhere"))
        {
            EXPECT_TRUE(fs::is_directory(scratch / "elsewhere/c"));
        }
        EXPECT_FALSE(made.Remove().made);
    }

    // A file in the way: nothing is left of what the call made.
    const CScratchFolder scratch;
    fs::create_directory(scratch / "a");
    scratch.Write("a/file", "x");
    CMadeFolders made;
    EXPECT_THROW(made.Make(CString::FromUtf8(scratch / "a/file/b")), CWin32Exception);
    EXPECT_THROW(made.Make(CString::FromUtf8(scratch / "a/file")), CWin32Exception);
    EXPECT_TRUE(made.IsEmpty());
    EXPECT_TRUE(fs::is_regular_file(scratch / "a/file"));
}

} // namespace
