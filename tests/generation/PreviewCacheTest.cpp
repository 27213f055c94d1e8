// Writes into the user's cache folder while it is emptied, and a cache
// folder that cannot be used at all: the pictures are made all the same.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/Exceptions.h"
#include "core/Paths.h"
#include "generation/ContentGeneratorBase.h"
#include "generation/PreviewCache.h"
#include "platform/Picture.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"

namespace {

class PreviewCacheTest : public testing::Test
{
protected:
    PreviewCacheTest() { UseCacheHome("cache"); }
    ~PreviewCacheTest() override { ForgetToldFullDisks(); }

    // The cache's base ($XDG_CACHE_HOME) from now on: a fresh folder of the
    // scratch folder, so that what one case does to its cache is its own.
    void UseCacheHome(const std::string& name)
    {
        m_keys.Environment().Set("XDG_CACHE_HOME", (m_folder / name).c_str());
        m_cache = m_folder / (name + "/orvelstrand");
    }

    void Save(const CString& path) const { m_picture.Save(path, CPictureEncoderId::Png, 1); }

    static unsigned Mode(const std::string& path)
    {
        struct stat info{};
        return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
    }

    CScratchFolder m_folder;
    CScopedKeyStore m_keys;
    std::string m_cache;
    const CPicture m_picture = CPicture::NewBitmap(8, 6, 0xff3080c0);
};

// The cache is emptied while a picture is written into it, and another
// worker makes the folder again for a picture of its own before this write
// looks at its failure: the write is done again, into its folder made again
// private, and neither picture is lost.
TEST_F(PreviewCacheTest, AWriteWhoseFolderWentIsDoneAgainWhateverOtherWorkersDidMeanwhile)
{
    std::filesystem::create_directories(m_folder / "shots");
    const struct
    {
        const char* name;
        std::function<CString()> folder;
    } cases[] = {
        {"a folder of previews", [&] { return GetPicturesFolder(CString::FromUtf8(m_folder / "shots/a.jpg")); }},
        {"the covers' folder", [] { return MakePrivateCacheSubfolder(L"covers"); }},
        {"the cache folder itself", [] { return MakePrivatePreviewCacheFolder(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CString folder = c.folder();
        const CString target = folder + L"mine.png";
        const CString others = folder + L"others.png";
        int writes = 0;
        CString written;
        try
        {
            written = WriteIntoCache(target, [&](const CString& path) {
                if (++writes == 1)
                {
                    std::filesystem::remove_all(m_cache);
                    try
                    {
                        Save(path);
                    }
                    catch (const CExceptionBase&)
                    {
                        // The other worker's picture goes into the same
                        // folder, which it finds gone and makes again.
                        std::thread other([&] { WriteIntoCache(others, [&](const CString& p) { Save(p); }); });
                        other.join();
                        throw;
                    }
                    ADD_FAILURE() << "the folder was still there";
                    return;
                }
                Save(path);
            });
        }
        catch (const CExceptionBase& e)
        {
            ADD_FAILURE() << CString(e.GetWhat()).ToUtf8() << " " << CString(e.GetWhy()).ToUtf8();
        }
        EXPECT_EQ(writes, 2);
        EXPECT_EQ(written, target);
        for (const CString& file : {target, others})
            EXPECT_EQ(CPicture::Load(file).GetWidth(), 8) << file.ToUtf8();
        EXPECT_EQ(Mode(m_cache), 0700u);
        EXPECT_EQ(Mode(GetParentFolder(target).ToUtf8()), 0700u);
    }
}

// The user's cache folder cannot be written for a reason that stays: the
// picture is written under its name into a private temporary folder that
// stands in for the cache from now on, and the user is told once which
// folder failed, the system's reason and what to do.
TEST_F(PreviewCacheTest, ACacheThatCannotBeWrittenGivesWayToATemporaryFolderAndIsToldOnce)
{
    std::filesystem::create_directories(m_folder / "shots");
    const CString source = CString::FromUtf8(m_folder / "shots/a.jpg");
    const struct
    {
        const char* name;
        // Spoils the cache after the picture's name was taken.
        std::function<void(const std::string& cache)> spoil;
        // Writes as the picture library does; a full disk is its failure.
        bool diskFull;
        int error;
        const wchar_t* todo;
    } cases[] = {
        {"a file in the cache folder's place",
         [](const std::string& cache) {
             std::filesystem::remove_all(cache);
             std::ofstream(cache) << "not a folder";
         },
         false, ENOTDIR, L"move that file or link away"},
        {"a full disk", [](const std::string&) {}, true, ENOSPC, L"Free some space on its disk"},
    };
    int home = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UseCacheHome("home" + std::to_string(++home));
        const CString user = GetUserPreviewCacheFolder();
        const CString target = GetPicturesFolder(source) + L"a_preview.png";
        ASSERT_EQ(target.Left(user.GetLength()), user);
        c.spoil(m_cache);
        CString written;
        try
        {
            written = WriteIntoCache(target, [&](const CString& path) {
                if (c.diskFull && path.Left(user.GetLength()) == user)
                {
                    CFileException full(path, L"Could not write the picture %s.", EscapePercent(CString::FromUtf8(std::strerror(ENOSPC))),
                                        CString());
                    full.SetSystemError(ENOSPC);
                    throw full;
                }
                Save(path);
            });
        }
        catch (const CExceptionBase& e)
        {
            ADD_FAILURE() << CString(e.GetWhat()).ToUtf8() << " " << CString(e.GetWhy()).ToUtf8();
        }
        const CString standIn = GetPreviewCacheFolder();
        EXPECT_NE(standIn, user);
        EXPECT_EQ(written.Left(standIn.GetLength()), standIn) << written.ToUtf8();
        EXPECT_EQ(written.Mid(standIn.GetLength()), target.Mid(user.GetLength()));
        EXPECT_EQ(CPicture::Load(written).GetWidth(), 8);
        EXPECT_EQ(Mode(standIn.ToUtf8()), 0700u);

        const std::optional<CGenericException> notice = TakeCacheNotice();
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(CString(notice->GetWhat()),
                  L"Pictures cannot be kept in the cache folder " + user.Left(user.GetLength() - 1) + L".");
        EXPECT_EQ(CString(notice->GetWhy()), CString::FromUtf8(std::strerror(c.error)));
        EXPECT_NE(CString(notice->GetTodo()).Find(c.todo), -1) << CString(notice->GetTodo()).ToUtf8();
        EXPECT_NE(CString(notice->GetTodo()).Find(L"temporary folder"), -1);

        // The rest of the run keeps its pictures there, told no more.
        const CString covers = MakePrivateCacheSubfolder(L"covers");
        EXPECT_EQ(covers, standIn + L"covers/");
        const CString cover = covers + L"c.png";
        EXPECT_EQ(WriteIntoCache(cover, [&](const CString& path) { Save(path); }), cover);
        EXPECT_FALSE(TakeCacheNotice().has_value());
        // The user's folder is left as it was.
        EXPECT_EQ(std::filesystem::is_regular_file(m_cache), !c.diskFull);
    }
}

// The cache folder is a link (the cache moved to another disk): one to a
// folder of the user's is followed, the folder narrowed to the user alone,
// and the pictures are kept there, without a word. A link to anything else
// is refused as before, and the user is told that it is a link and where it
// leads.
TEST_F(PreviewCacheTest, ACacheFolderThatIsALinkIsFollowedOnlyToAFolderOfTheUsers)
{
    namespace fs = std::filesystem;
    const struct
    {
        const char* name;
        // Makes what the link leads to.
        std::function<void(const std::string& target)> make;
        // The system's reason for a refusal; 0 when followed.
        int error;
    } cases[] = {
        {"a folder of the user's",
         [](const std::string& target) {
             fs::create_directories(target);
             fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
         },
         0},
        {"a file", [](const std::string& target) { std::ofstream(target) << "not a folder"; }, ENOTDIR},
        {"nothing", [](const std::string&) {}, ENOENT},
        {"a folder of another user",
         [](const std::string& target) {
             fs::create_directories(target);
             ASSERT_EQ(chown(target.c_str(), geteuid() + 1, getegid()), 0);
         },
         EACCES},
    };
    int home = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UseCacheHome("linked" + std::to_string(++home));
        const std::string target = m_folder / ("other disk " + std::to_string(home) + "/cache");
        fs::create_directories(fs::path(target).parent_path());
        c.make(target);
        fs::create_directories(fs::path(m_cache).parent_path());
        fs::create_directory_symlink(target, m_cache);
        const CString user = GetUserPreviewCacheFolder();

        const CString covers = MakePrivateCacheSubfolder(L"covers");
        const CString written = WriteIntoCache(covers + L"c.png", [&](const CString& path) { Save(path); });
        EXPECT_EQ(CPicture::Load(written).GetWidth(), 8);
        const std::optional<CGenericException> notice = TakeCacheNotice();
        EXPECT_TRUE(fs::is_symlink(m_cache));
        if (c.error == 0)
        {
            EXPECT_FALSE(notice.has_value()) << CString(notice->GetWhy()).ToUtf8();
            EXPECT_EQ(GetPreviewCacheFolder(), user);
            EXPECT_EQ(written, user + L"covers/c.png");
            EXPECT_TRUE(fs::is_regular_file(target + "/covers/c.png"));
            EXPECT_EQ(Mode(target), 0700u);
            continue;
        }
        EXPECT_NE(GetPreviewCacheFolder(), user);
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(CString(notice->GetWhat()),
                  L"Pictures cannot be kept in the cache folder " + user.Left(user.GetLength() - 1) + L".");
        EXPECT_EQ(CString(notice->GetWhy()), L"It is a link to " + CString::FromUtf8(target) +
                                                 L", which is not a folder of yours that you may write (" +
                                                 CString::FromUtf8(std::strerror(c.error)) + L").");
        EXPECT_EQ(CString(notice->GetTodo()).Find(L"Let the link lead to a folder of yours"), 0)
            << CString(notice->GetTodo()).ToUtf8();
    }
}

// The cache and the program's own working folder on one full disk: the user
// hears of the full disk once, from whoever met it first. The cache keeps
// its pictures where it stands in all the same.
TEST_F(PreviewCacheTest, AFullDiskIsToldOnceWhoeverMeetsItFirst)
{
    std::filesystem::create_directories(m_folder / "shots");
    std::filesystem::create_directories(m_folder / "work");
    const CString source = CString::FromUtf8(m_folder / "shots/a.jpg");
    const CString work = CString::FromUtf8(m_folder / "work");
    const struct
    {
        const char* name;
        bool cacheFirst;
        int error;
    } cases[] = {
        {"the cache first", true, ENOSPC},
        {"the working folder first", false, ENOSPC},
        {"the cache first, over its quota", true, EDQUOT},
    };
    int home = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ForgetToldFullDisks();
        UseCacheHome("full" + std::to_string(++home));
        const CString user = GetUserPreviewCacheFolder();
        const CString target = GetPicturesFolder(source) + L"a_preview.png";
        if (!c.cacheFirst)
        {
            EXPECT_TRUE(TakeFullDiskTelling(work));
        }
        const CString written = WriteIntoCache(target, [&](const CString& path) {
            if (path.Left(user.GetLength()) == user)
            {
                CFileException full(path, L"Could not write the picture %s.",
                                    EscapePercent(CString::FromUtf8(std::strerror(c.error))), CString());
                full.SetSystemError(c.error);
                throw full;
            }
            Save(path);
        });
        EXPECT_EQ(CPicture::Load(written).GetWidth(), 8);
        const std::optional<CGenericException> notice = TakeCacheNotice();
        EXPECT_EQ(notice.has_value(), c.cacheFirst);
        if (notice)
        {
            EXPECT_EQ(CString(notice->GetWhy()), CString::FromUtf8(std::strerror(c.error)));
        }
        EXPECT_FALSE(TakeFullDiskTelling(work)) << "the same disk, told once";
    }
}

} // namespace
