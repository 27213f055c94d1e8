/*
 * Checks that walking a staging folder with CFTPUploadItemsFiller turns each regular file into an
 * upload item keyed by its local path, with its file name, its folder relative to the work folder
 * and its size. Fill seeds a stale entry, builds the filler from the list, GetRootLength of the
 * work folder and the shared abort flag, then hands the filler to WalkDirectory. The tests check
 * the item fields, that links and pipes are left out, and that a set abort flag cuts each folder's
 * walk short.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "generation/UploadItemsFiller.h"
#include "support/ScratchFolder.h"

namespace {

// A small generated site: the root gallery's page, gallery 3 with a picture,
// a style file.
class UploadItemsFillerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* folder : {"stage/3/pictures", "stage/Common"})
            std::filesystem::create_directories(m_scratch / folder);
        m_scratch.Write("stage/index.html", "<html></html>");
        m_scratch.Write("stage/3/index.html", "<p>3</p>");
        m_scratch.Write("stage/3/pictures/a.jpg", std::string(1234, 'x'));
        m_scratch.Write("stage/Common/gallery.css", "body{}");
    }

    CFTPUploadList Fill(const CString& workFolder)
    {
        CFTPUploadList items;
        // A stale entry goes in first so the size checks also prove the filler empties the list
        // before filling it.
        items.emplace(L"left over", CFTPUploadItem(L"left over", L"x", L""));
        // The root length lets the filler cut the work folder off each path: for
        // ".../stage/3/pictures/a.jpg" the remote folder becomes "3/pictures".
        CFTPUploadItemsFiller filler(items, CFTPUploadItemsFiller::GetRootLength(workFolder), m_abort);
        WalkDirectory(workFolder, filler);
        return items;
    }

    CScratchFolder m_scratch;
    std::atomic<bool> m_abort{false};
};

struct ExpectedItem
{
    const char* relativePath; // below the work folder
    const char* fileName;
    const char* remoteFolder;
};

TEST_F(UploadItemsFillerTest, EveryFileBecomesAnItemUnderItsPlaceInTheSite)
{
    const std::vector<ExpectedItem> expected = {{"index.html", "index.html", ""},
                                                {"3/index.html", "index.html", "3"},
                                                {"3/pictures/a.jpg", "a.jpg", "3/pictures"},
                                                {"Common/gallery.css", "gallery.css", "Common"}};
    // The staging folder's path ends with "/"; the same remote folders come
    // out without it.
    for (const char* workFolderSuffix : {"/stage/", "/stage"})
    {
        SCOPED_TRACE(workFolderSuffix);
        const CString workFolder = CString::FromUtf8(m_scratch.Path() + workFolderSuffix);
        const CFTPUploadList items = Fill(workFolder);
        ASSERT_EQ(items.size(), expected.size()) << "the list starts empty and holds one item per file";
        for (const ExpectedItem& item : expected)
        {
            // Both passes look up the same keys, so a work folder given with a trailing "/" still
            // yields paths with a single separator.
            const CString key = CString::FromUtf8(m_scratch / "stage/" + item.relativePath);
            SCOPED_TRACE(key.ToUtf8());
            const auto found = items.find(key);
            ASSERT_NE(found, items.end());
            EXPECT_EQ(found->second.GetLocalPath(), key);
            EXPECT_EQ(found->second.GetFileName(), CString::FromUtf8(item.fileName));
            EXPECT_EQ(found->second.GetRemoteFolder(), CString::FromUtf8(item.remoteFolder));
            // The size is the file's size on disk, for example 1234 bytes for a.jpg.
            EXPECT_EQ(found->second.GetSize(), std::filesystem::file_size(key.ToUtf8()));
        }
    }
}

TEST_F(UploadItemsFillerTest, OnlyRegularFilesOfTheSiteAreListed)
{
    namespace fs = std::filesystem;
    CScratchFolder outside;
    const std::string secret = outside.Write("id_rsa", "secret");
    fs::create_directories(outside / "folder");
    outside.Write("folder/other", "secret");
    fs::create_symlink(secret, m_scratch / "stage/Common/notes.css");
    // A link inside the site is left out too, even one that points at a regular file of the site
    // such as gallery.css.
    fs::create_symlink("gallery.css", m_scratch / "stage/Common/alias.css");
    fs::create_directory_symlink(outside / "folder", m_scratch / "stage/3/out");
    ASSERT_EQ(mkfifo((m_scratch / "stage/pipe").c_str(), 0600), 0);

    const CFTPUploadList items = Fill(CString::FromUtf8(m_scratch / "stage"));
    std::vector<std::string> listed;
    // The expected order is the list's key order, so "3/" comes before "Common/" and that before
    // "index.html".
    for (const auto& [key, item] : items) listed.push_back(fs::relative(key.ToUtf8(), m_scratch / "stage").string());
    EXPECT_EQ(listed, (std::vector<std::string>{"3/index.html", "3/pictures/a.jpg", "Common/gallery.css",
                                                "index.html"}));
}

TEST_F(UploadItemsFillerTest, AbortStopsEachFolderAfterTheFileInHand)
{
    // The flag is set before the walk starts; the first file is still listed, and adding b.jpg
    // shows the walk stops after that one file.
    m_abort = true;
    const CFTPUploadList items = Fill(CString::FromUtf8(m_scratch / "stage/3/pictures"));
    m_scratch.Write("stage/3/pictures/b.jpg", "b");
    const CFTPUploadList fewer = Fill(CString::FromUtf8(m_scratch / "stage/3/pictures"));
    EXPECT_EQ(items.size(), 1u);
    EXPECT_EQ(fewer.size(), 1u) << "one of two files, then the walk of the folder stops";
}

} // namespace
