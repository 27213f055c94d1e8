// Covers made on the cover workers: a project loads without waiting for its
// covers, anyone who must read a cover still being made gets it made, and
// many workers make the same bytes as one (a parent's cover is made from
// its sub-galleries' covers, so the order in which they are made matters).

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/Paths.h"
#include "effects/ImageEffectSource.h"
#include "effects/ImageTransform.h"
#include "gallery/CoverCache.h"
#include "gallery/CoverWorkers.h"
#include "gallery/ProjectFixture.h"
#include "generation/ContentGeneratorBase.h"
#include "generation/PictureWorkers.h"
#include "generation/PreviewCache.h"
#include "platform/Picture.h"
#include "platform/ThreadPriority.h"
#include "support/ReadBytes.h"
#include "support/TestPictures.h"

namespace {

// Records every cover it hears of.
class CMadeCovers : public CCoverListener
{
public:
    void OnCoverMade(const CString& target) override
    {
        std::lock_guard guard(m_lock);
        m_made.push_back(target.ToUtf8());
    }
    std::vector<std::string> Made()
    {
        std::lock_guard guard(m_lock);
        return m_made;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_made;
};

class CoverWorkersTest : public ProjectTest
{
protected:
    CoverWorkersTest()
    {
        m_store.Environment().Set("XDG_CACHE_HOME", (m_folder / "cache").c_str());
        m_covers = GetCoverCacheFolder().ToUtf8();
    }

    // One gallery of a tree: its own pictures (of one colour, each turned
    // further), then its sub-galleries.
    struct CTreeGallery
    {
        int pictures = 0;
        std::vector<double> colour;
        std::vector<int> children;
    };

    // The project file of the tree, gallery 0 its root; its pictures are
    // made below the scratch folder, numbered across the tree.
    CString SaveTree(const std::string& name, const std::vector<CTreeGallery>& tree)
    {
        std::filesystem::create_directories(m_folder / "pictures");
        int made = 0;
        const auto pictures = [&](int count, std::vector<double> colour) {
            std::string list;
            for (int i = 0; i < count; ++i, ++made)
            {
                const std::string path = m_folder / ("pictures/" + std::to_string(made) + ".jpg");
                colour[static_cast<size_t>(i % 3)] = 40.0 * i;
                testpictures::SaveAs(
                    testpictures::Quadrants(160, 120, {colour, {240, 240, 240}, {60, 60, 60}, {90, 90, colour[0]}}),
                    path, "jpg");
                list += "<picture path=\"" + path + "\" angle=\"" + std::to_string(made % 4) + "\"/>";
            }
            return list;
        };
        const auto children = [](std::vector<int> indices) {
            std::string list;
            for (const int index : indices) list += "<picture index=\"" + std::to_string(index) + "\"/>";
            return list;
        };
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<project version=\"2.0\" root_gallery_index=\"0\" current_gallery_index=\"0\">\n";
        for (size_t index = 0; index < tree.size(); ++index)
            text += "<gallery index=\"" + std::to_string(index) + "\"><picture_list>" +
                    pictures(tree[index].pictures, tree[index].colour) + children(tree[index].children) +
                    "</picture_list></gallery>\n";
        Write(name, text + "</project>\n");
        return Path(name);
    }

    // A tree whose covers are of every kind: the root shows one picture and
    // three sub-galleries, one of which shows a sub-gallery of its own; the
    // others show one, two and four turned pictures.
    CString SaveProject()
    {
        return SaveTree("tree.gallery", {{1, {200, 60, 40}, {1, 2, 3}},
                                         {1, {40, 120, 200}, {4}},
                                         {2, {250, 200, 60}, {}},
                                         {5, {90, 170, 90}, {}},
                                         {3, {160, 80, 190}, {}}});
    }

    // The cover files by name, read back, and the folder emptied.
    std::map<std::string, std::string> TakeCovers()
    {
        std::map<std::string, std::string> covers;
        for (const auto& entry : std::filesystem::directory_iterator(m_covers))
            covers[entry.path().filename().string()] = ReadBytes(entry.path().string());
        for (const auto& [name, bytes] : covers) std::filesystem::remove(m_covers + name);
        return covers;
    }

    // The covers made where they are asked for, as without workers.
    std::map<std::string, std::string> CoversMadeAlone(const CString& file)
    {
        TakeCovers();
        CGalleryProject project;
        project.Load(file);
        return TakeCovers();
    }

    std::string m_covers;
};

// The names whose bytes differ or that only one side has.
std::set<std::string> Differences(const std::map<std::string, std::string>& a,
                                  const std::map<std::string, std::string>& b)
{
    std::set<std::string> names;
    for (const auto& [name, bytes] : a)
        if (b.count(name) == 0 || b.at(name) != bytes) names.insert(name);
    for (const auto& [name, bytes] : b)
        if (a.count(name) == 0) names.insert(name);
    return names;
}

// The same project loaded with one worker and with eight: the same files,
// byte for byte, as when each cover is made where it is asked for.
TEST_F(CoverWorkersTest, ManyWorkersMakeTheSameCoversAsOne)
{
    const CString file = SaveProject();
    const std::map<std::string, std::string> alone = CoversMadeAlone(file);
    ASSERT_EQ(alone.size(), 5u);

    std::map<int, std::map<std::string, std::string>> made;
    for (const int workers : {1, 8})
    {
        CMadeCovers listener;
        CCoverWorkers coverWorkers(workers, &listener);
        CGalleryProject project;
        project.SetCoverWorkers(&coverWorkers);
        project.Load(file);
        coverWorkers.WaitAll();
        for (int index = 0; index <= 4; ++index)
            EXPECT_TRUE(FileExists(project.GetGallery(index)->GetThumbnailPath())) << workers << " workers, " << index;
        made[workers] = TakeCovers();
        EXPECT_EQ(listener.Made().size(), 5u) << "each cover told once";
    }
    EXPECT_EQ(Differences(made[1], alone), std::set<std::string>());
    EXPECT_EQ(Differences(made[8], made[1]), std::set<std::string>());
}

// Loading hands the covers to the workers and returns; while the workers
// are held, a reader of a cover (the site run, the pages' preview) gets it
// made on its own thread, with the sub-galleries' covers it is made from.
TEST_F(CoverWorkersTest, ALoadDoesNotWaitAndAReaderGetsItsCoverMade)
{
    const CString file = SaveProject();
    const std::map<std::string, std::string> expected = CoversMadeAlone(file);

    CMadeCovers listener;
    CCoverWorkers coverWorkers(4, &listener);
    coverWorkers.Hold(true);
    CGalleryProject project;
    project.SetCoverWorkers(&coverWorkers);
    project.Load(file);

    const CString root = project.GetGallery(0)->GetThumbnailPath();
    const CString nested = project.GetGallery(4)->GetThumbnailPath();
    for (int index = 0; index <= 4; ++index)
    {
        const CString cover = project.GetGallery(index)->GetThumbnailPath();
        EXPECT_FALSE(FileExists(cover)) << index;
        EXPECT_TRUE(IsCoverPending(cover)) << index;
    }

    // The root's cover needs the covers of galleries 1 to 3, and 1's needs 4's.
    FinishCover(root);
    EXPECT_TRUE(FileExists(root));
    EXPECT_TRUE(FileExists(nested));
    EXPECT_FALSE(IsCoverPending(root));
    const std::vector<std::string> told = listener.Made();
    EXPECT_EQ(std::set<std::string>(told.begin(), told.end()).size(), 5u);

    coverWorkers.Hold(false);
    coverWorkers.WaitAll();
    EXPECT_EQ(Differences(TakeCovers(), expected), std::set<std::string>());
}

// A cover the open project names that is gone from the cache (another copy
// of the program pruned it, the user deleted the cache) is made again by
// whoever reads it, with the covers it is made from, into a private folder:
// the same bytes as before. Covers no project names any more are left gone.
TEST_F(CoverWorkersTest, ACoverGoneFromTheCacheIsMadeAgainByItsReader)
{
    const CString file = SaveProject();
    const std::map<std::string, std::string> expected = CoversMadeAlone(file);
    CString root;
    {
        CGalleryProject project;
        project.Load(file);
        root = project.GetGallery(0)->GetThumbnailPath();

        // The root's cover is read (the site run, a card): it and the covers
        // of galleries 1 to 4 below it come back.
        std::filesystem::remove_all(m_covers);
        FinishCover(root);
        EXPECT_EQ(Differences(TakeCovers(), expected), std::set<std::string>());
        EXPECT_EQ(std::filesystem::status(m_covers).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);

        // A cover fitted to a card is made from the cover it fits.
        const CString nested = project.GetGallery(4)->GetThumbnailPath();
        CCoverOrder fitted;
        fitted.target = nested + L".fitted";
        fitted.inputs.push_back(nested);
        fitted.make = [](const CString& target) { std::ofstream(target.ToUtf8()) << "fitted"; };
        MakeCoverNow(fitted);
        EXPECT_TRUE(FileExists(nested));

        // The site run makes every cover named that is gone, before it reads any.
        TakeCovers();
        FinishPendingCovers();
        EXPECT_EQ(Differences(TakeCovers(), expected), std::set<std::string>());
    }
    FinishCover(root);
    EXPECT_FALSE(FileExists(root));
}

// A picture that cannot be read fails its cover, not the load: the failure
// is kept for the galleries view to show, and a later order clears it.
TEST_F(CoverWorkersTest, ACoverThatFailsIsToldAndKept)
{
    CMadeCovers listener;
    CCoverWorkers coverWorkers(2, &listener);
    const CString target = CString(m_covers) + L"broken.png";
    CCoverOrder order;
    order.target = target;
    order.make = [](const CString&) { throw CGenericException(L"what", L"why", L"todo"); };
    coverWorkers.Request(order);
    coverWorkers.WaitAll();
    EXPECT_EQ(listener.Made(), std::vector<std::string>{target.ToUtf8()});
    const std::optional<CGenericException> failure = GetCoverFailure(target);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(CString(failure->GetWhy()), CString(L"why"));

    order.make = [](const CString& file) { std::ofstream(file.ToUtf8()) << "made"; };
    coverWorkers.Request(order);
    coverWorkers.WaitAll();
    EXPECT_FALSE(GetCoverFailure(target).has_value());
    EXPECT_EQ(ReadBytes(target.ToUtf8()), "made");
}

// Empties the whole cache folder (as another copy of the program pruning
// it, or a cleaning tool, would) on the thread that has just made the one
// cover it waits for, before that thread goes on: the moment between a
// cover's making and its reading is held still.
class CCacheEmptier : public CCoverListener
{
public:
    explicit CCacheEmptier(std::string cache) : m_cache(std::move(cache)) {}
    void Await(const CString& cover) { m_awaited = cover; }
    void OnCoverMade(const CString& target) override
    {
        if (target != m_awaited) return;
        std::filesystem::remove_all(m_cache);
        ++m_emptied;
    }
    int Emptied() const { return m_emptied; }

private:
    const std::string m_cache;
    CString m_awaited;
    std::atomic<int> m_emptied{0};
};

// The cache is emptied right after a sub-gallery's cover is made and before
// its parent's cover reads it (the parent's order makes it first): the
// parent's cover reads it made again, the same bytes as when nothing is
// removed, and nothing fails; the folders come back private.
TEST_F(CoverWorkersTest, ACoverGoneBetweenItsMakingAndItsReadingIsMadeAgain)
{
    struct CCase
    {
        const char* name;
        std::vector<CTreeGallery> tree;
    };
    const CCase cases[] = {
        {"the sub-gallery's cover framed alone", {{0, {}, {1}}, {2, {250, 200, 60}, {}}}},
        {"the sub-gallery's cover beside a picture", {{1, {200, 60, 40}, {1}}, {2, {250, 200, 60}, {}}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        const CString file = SaveTree("tree" + std::to_string(i) + ".gallery", cases[i].tree);
        const std::map<std::string, std::string> expected = CoversMadeAlone(file);
        ASSERT_EQ(expected.size(), 2u);

        CCacheEmptier emptier(m_folder / "cache/orvelstrand");
        CCoverWorkers coverWorkers(2, &emptier);
        coverWorkers.Hold(true);
        CGalleryProject project;
        project.SetCoverWorkers(&coverWorkers);
        project.Load(file);
        const CString root = project.GetGallery(0)->GetThumbnailPath();
        emptier.Await(project.GetGallery(1)->GetThumbnailPath());

        FinishCover(root);
        EXPECT_EQ(emptier.Emptied(), 1);
        const std::optional<CGenericException> failure = GetCoverFailure(root);
        EXPECT_FALSE(failure.has_value()) << (failure ? CString(failure->GetWhy()).ToUtf8() : std::string());
        EXPECT_EQ(std::filesystem::status(m_covers).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        EXPECT_EQ(Differences(TakeCovers(), expected), std::set<std::string>());
    }
}

// The cache is emptied right after a reader's own FinishCover made the
// cover it reads (the pages view's picture of a sub-gallery's card, a
// card's fitted copy), before the reading began: the cover is made again
// and read, never a failure naming the cache's file.
TEST_F(CoverWorkersTest, ACoverGoneRightAfterItsReaderMadeItIsMadeAgainAndRead)
{
    const CString file = SaveTree("read.gallery", {{2, {250, 200, 60}, {}}});
    CCacheEmptier emptier(m_folder / "cache/orvelstrand");
    CCoverWorkers coverWorkers(1, &emptier);
    coverWorkers.Hold(true);
    CGalleryProject project;
    project.SetCoverWorkers(&coverWorkers);
    project.Load(file);
    const CString cover = project.GetGallery(0)->GetThumbnailPath();
    emptier.Await(cover);
    try
    {
        CImageEffectSource source = ReadSourcePicture(cover);
        source.CheckRead();
        ASSERT_NE(source.GetImage(), nullptr);
        EXPECT_EQ(source.GetImage()->GetWidth(), CPicture::Load(cover).GetWidth());
    }
    catch (const CExceptionBase& e)
    {
        ADD_FAILURE() << CString(e.GetWhat()).ToUtf8() << " " << CString(e.GetWhy()).ToUtf8();
    }
    EXPECT_EQ(emptier.Emptied(), 1);
    EXPECT_TRUE(FileExists(cover));
    coverWorkers.Hold(false);
}

// The cache is emptied on the picture's worker after the page named the
// preview and made its folder, before the preview's source is read and the
// preview written (the pages view's pictures, the folder view's
// thumbnails): the preview's folder is made again, a cover as the source is
// made again, and the preview is made from it.
TEST_F(CoverWorkersTest, APreviewIsMadeWhenTheCacheIsEmptiedWhileItIsMade)
{
    const CString file = SaveTree("previewed.gallery", {{2, {250, 200, 60}, {}}});
    CGalleryProject project;
    project.Load(file);
    const CString cover = project.GetGallery(0)->GetThumbnailPath();
    ASSERT_TRUE(FileExists(cover));

    const std::string cache = m_folder / "cache/orvelstrand";
    int emptied = 0;
    SetPictureGate([&] {
        std::filesystem::remove_all(cache);
        ++emptied;
    });
    struct CCase
    {
        const char* name;
        CString source;
        CString previewName;
        int width;
        int height;
    };
    const CCase cases[] = {
        {"a picture of the folder", Path("pictures/0.jpg"), L"0_preview.jpg", 100, 75},
        {"a gallery's cover", cover, L"cover_preview.png", 100, 75},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CString target = GetPicturesFolder(c.source) + c.previewName;
        emptied = 0;
        try
        {
            MakeProcessedPicture(c.source, CImageEffectResize(c.width, c.height, true, false), target);
        }
        catch (const CExceptionBase& e)
        {
            ADD_FAILURE() << CString(e.GetWhat()).ToUtf8() << " " << CString(e.GetWhy()).ToUtf8();
        }
        EXPECT_EQ(emptied, 1);
        const CPicture preview = CPicture::Load(target);
        EXPECT_EQ(preview.GetWidth(), c.width);
        EXPECT_EQ(preview.GetHeight(), c.height);
    }
    SetPictureGate({});
    EXPECT_TRUE(FileExists(cover));
}

// The cache folder turns into a file while the covers wait on their
// workers (a sub-gallery's cover and its parent's, made from it): their
// writes fail for the cache's sake, which is no answer kept about the
// covers, so no card shows a cache file's failure. They are written into
// the folder standing in for the cache, the parent's made from the
// sub-gallery's there; the project then names its covers in that folder,
// the same bytes as ever, and the user is told once.
TEST_F(CoverWorkersTest, ACoverThatFailedForTheCacheIsNoAnswerAndIsMadeWhereTheCacheStandsIn)
{
    const CString file = SaveTree("spoilt.gallery", {{1, {200, 60, 40}, {1}}, {2, {250, 200, 60}, {}}});
    const std::map<std::string, std::string> expected = CoversMadeAlone(file);
    ASSERT_EQ(expected.size(), 2u);

    CMadeCovers listener;
    CCoverWorkers coverWorkers(2, &listener);
    coverWorkers.Hold(true);
    CGalleryProject project;
    project.SetCoverWorkers(&coverWorkers);
    project.Load(file);
    const std::vector<CString> named{project.GetGallery(0)->GetThumbnailPath(),
                                     project.GetGallery(1)->GetThumbnailPath()};
    const std::string cache = m_folder / "cache/orvelstrand";
    std::filesystem::remove_all(cache);
    std::ofstream(cache) << "not a folder";
    coverWorkers.Hold(false);
    coverWorkers.WaitAll();
    for (const CString& cover : named)
    {
        const std::optional<CGenericException> failure = GetCoverFailure(cover);
        EXPECT_FALSE(failure.has_value()) << cover.ToUtf8() << ": " << CString(failure->GetWhat()).ToUtf8() << " "
                                          << CString(failure->GetWhy()).ToUtf8();
    }
    const std::optional<CGenericException> notice = TakeCacheNotice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(CString(notice->GetWhy()), CString::FromUtf8(std::strerror(ENOTDIR)));

    EXPECT_TRUE(project.FollowCacheFolder());
    coverWorkers.WaitAll();
    const CString covers = GetCoverCacheFolder();
    EXPECT_EQ(covers.Left(GetPreviewCacheFolder().GetLength()), GetPreviewCacheFolder());
    // The same pictures as ever; the parent's name also says when the
    // sub-gallery's cover was made.
    std::set<std::string> made;
    for (const int index : {0, 1})
    {
        const CString cover = project.GetGallery(index)->GetThumbnailPath();
        EXPECT_EQ(cover.Left(covers.GetLength()), covers);
        EXPECT_FALSE(GetCoverFailure(cover).has_value());
        made.insert(ReadBytes(cover.ToUtf8()));
    }
    std::set<std::string> alone;
    for (const auto& [name, bytes] : expected) alone.insert(bytes);
    EXPECT_TRUE(made == alone);
    EXPECT_EQ(expected.count(ExtractLastName(project.GetGallery(1)->GetThumbnailPath()).ToUtf8()), 1u);
    EXPECT_FALSE(project.FollowCacheFolder());
    EXPECT_FALSE(TakeCacheNotice().has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(cache));
}

// What is made from a cover that failed (the pages view's picture of a
// sub-gallery, a card's fitted cover) fails with the cover's failure: the
// user is told of the picture to mend, not of a cache file that is not there.
TEST_F(CoverWorkersTest, AnOrderFromACoverThatFailedFailsWithItsFailure)
{
    CMadeCovers listener;
    CCoverWorkers coverWorkers(1, &listener);
    CCoverOrder cover;
    cover.target = CString(m_covers) + L"cover.png";
    cover.make = [](const CString&) { throw CGenericException(L"Could not read the picture p.jpg.", L"why", L"todo"); };
    CCoverOrder fitted;
    fitted.target = CString(m_covers) + L"fitted.png";
    fitted.inputs = {cover.target};
    bool madeFromNothing = false;
    fitted.make = [&](const CString&) { madeFromNothing = true; };
    coverWorkers.Hold(true);
    coverWorkers.Request(cover);
    coverWorkers.Request(fitted);
    coverWorkers.Hold(false);
    coverWorkers.WaitAll();
    EXPECT_FALSE(madeFromNothing);
    const std::optional<CGenericException> failure = GetCoverFailure(fitted.target);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(CString(failure->GetWhat()), CString(L"Could not read the picture p.jpg."));
    EXPECT_EQ(CString(failure->GetTodo()), CString(L"todo"));
}

// The cache and the folder standing in for it on one full disk: a cover
// and the copy a card makes of it cannot be written anywhere. That is no
// answer about the user's pictures: neither failure is kept to be told as
// a picture that could not be read, and the copy is not made from nothing.
TEST_F(CoverWorkersTest, AFullDiskWhereTheCacheStandsInIsNoPictureThatCouldNotBeRead)
{
    const int errors[] = {ENOSPC, EDQUOT};
    int round = 0;
    for (const int error : errors)
    {
        SCOPED_TRACE(std::strerror(error));
        // Every write into the cache, the user's or the one standing in for
        // it, fails as the picture library's does on a full disk.
        const auto full = [error](const CString& target) {
            WriteIntoCache(target, [error](const CString& path) {
                CFileException failure(path, L"Could not write the picture %s.",
                                       EscapePercent(CString::FromUtf8(std::strerror(error))), CString());
                failure.SetSystemError(error);
                throw failure;
            });
        };
        CMadeCovers listener;
        CCoverWorkers coverWorkers(2, &listener);
        const std::string name = std::to_string(++round);
        CCoverOrder cover;
        cover.target = CString(m_covers) + CString::FromUtf8("cover" + name + ".png");
        cover.make = full;
        CCoverOrder copy;
        copy.target = CString(m_covers) + CString::FromUtf8("copy" + name + ".png");
        copy.inputs = {cover.target};
        bool madeFromNothing = false;
        copy.make = [&](const CString& target) {
            CImageEffectSource source = ReadSourcePicture(cover.target);
            madeFromNothing = true;
            full(target);
        };
        coverWorkers.Hold(true);
        coverWorkers.Request(cover);
        coverWorkers.Request(copy);
        coverWorkers.Hold(false);
        coverWorkers.WaitAll();
        EXPECT_FALSE(madeFromNothing);
        for (const CString& target : {cover.target, copy.target})
        {
            const std::optional<CGenericException> failure = GetCoverFailure(target);
            EXPECT_FALSE(failure.has_value()) << target.ToUtf8() << ": " << CString(failure->GetWhat()).ToUtf8();
        }
    }
    ForgetToldFullDisks();
}

// Covers are background work: they run below the priority of the thread
// that asked for them, so that the UI thread gets a core first; also when
// that thread already runs below the normal priority (the program started
// by a lowered launcher). Each owner is a thread of its own, lowered first:
// a thread cannot take its priority back. The test itself may run lowered
// (under nice): an owner is lowered only as far as leaves its workers a
// step below it, and where nothing is left below it, there is nothing to
// see.
TEST_F(CoverWorkersTest, CoversAreMadeBelowTheOwnersPriority)
{
    constexpr int kLowestNice = 19;
    const int start = GetCurrentThreadNice();
    if (start >= kLowestNice) GTEST_SKIP() << "started at the lowest priority: nothing runs below it";
    for (const int wantedLowering : {0, 12})
    {
        SCOPED_TRACE(wantedLowering);
        const int ownerLowering = std::min(wantedLowering, kLowestNice - 1 - start);
        if (wantedLowering != 0 && ownerLowering == 0) continue;
        std::mutex lock;
        std::vector<int> niceValues;
        int ownerNice = 0;
        std::thread owner([&] {
            if (ownerLowering != 0)
            {
                ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), start + ownerLowering), 0);
            }
            ownerNice = GetCurrentThreadNice();
            CCoverWorkers coverWorkers(2, nullptr);
            for (int i = 0; i < 4; ++i)
            {
                CCoverOrder order;
                order.target = CString(m_covers) + CString::FromUtf8("nice" + std::to_string(wantedLowering) + "_" +
                                                                     std::to_string(i) + ".png");
                order.make = [&](const CString& file) {
                    std::lock_guard guard(lock);
                    niceValues.push_back(GetCurrentThreadNice());
                    std::ofstream(file.ToUtf8()) << "made";
                };
                coverWorkers.Request(order);
            }
            coverWorkers.WaitAll();
        });
        owner.join();
        EXPECT_EQ(ownerNice, start + ownerLowering);
        ASSERT_EQ(niceValues.size(), 4u);
        for (const int nice : niceValues) EXPECT_GT(nice, ownerNice);
    }
}

} // namespace
