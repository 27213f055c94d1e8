#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/Exceptions.h"
#include "core/TempFolder.h"
#include "effects/ImageTransform.h"
#include "gallery/CoverCache.h"
#include "gallery/Gallery.h"
#include "gallery/ProjectFixture.h"
#include "platform/Picture.h"
#include "support/TestPictures.h"
#include "views/GalleryTreeNode.h"
#include "views/ViewGalleries.h"
#include "views/ViewTestSupport.h"

namespace
{

// The galleries view of a project with a root and five sub-galleries, its
// notifications routed back as the frame does.
class ViewGalleriesTest : public ProjectTest
{
protected:
    ViewGalleriesTest() : m_notifier(m_loop), m_view(m_host, m_notifier)
    {
        m_view.AddConsumer(&m_view);
        // As the frame does, a picture's failure goes to no view.
        m_notifier.m_route = [this](const CViewNotification& n) {
            if (n.code != HINT_PICTURE_NOT_READ) m_view.UpdateProject(n.code, n.argument, &m_project);
        };
        m_view.SetPaneSize(320, 300, 17);
        m_project.New();
        for (int i = 0; i < 5; ++i) m_project.AddSubGallery(0);
        m_view.UpdateView(HINT_VIEW_GALLERIES, &m_project);
    }

    // The address of the cover the card of the gallery shows; empty when it shows none.
    std::string CoverShown(int gallery) const
    {
        const std::vector<std::string> sources =
            FindAll(m_host.Last(), "<img id=\"gl_" + std::to_string(gallery) + "\" src=\"([^\"]*)\"");
        return sources.empty() ? std::string() : sources.front();
    }

    std::vector<std::string> Cards() const { return FindAll(m_host.Last(), "<a href=\"gl_([0-9]+)\">"); }
    std::vector<std::string> Header() const { return FindAll(m_host.Last(), "<th colspan=3 align=left>([^<]*)</th>"); }
    std::vector<int> Children(int index) const
    {
        std::set<int> children;
        m_project.GetGalleryAt(index)->GetChildGalleries(children);
        return std::vector<int>(children.begin(), children.end());
    }

    CTestEventLoop m_loop;
    CRecordingPageHost m_host;
    CRoutingNotifier m_notifier;
    CGalleryProject m_project;
    CViewGalleries m_view;
};

} // namespace

TEST_F(ViewGalleriesTest, GridAroundTheRootWithFiveChildren)
{
    EXPECT_EQ(Header(), std::vector<std::string>{"Gallery tree ( 6 sections )"});
    // Row 2: the root; row 3: the first three children.
    EXPECT_EQ(Cards(), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(m_view.GetShownGalleries(), (std::set<int>{0, 1, 2, 3}));
    const std::string& page = m_host.Last();
    EXPECT_NE(page.find("<table cellpadding=0 cellspacing=0 border=0 width=282 height=243 bgcolor=#cbd5e4>"),
              std::string::npos);
    // Every card has a fitted cover and the root has the short menu.
    EXPECT_EQ(FindAll(page, "<img id=\"gl_([0-9]+)\"").size(), 4u);
    EXPECT_EQ(FindAll(page, "(RemoveGallery\\(0\\))").size(), 0u);
    EXPECT_EQ(FindAll(page, "(AddChildGallery\\(0\\))").size(), 1u);
    EXPECT_EQ(FindAll(page, "(RemoveGallery\\(2\\))").size(), 1u);
}

// Pictures added from the folder view reach this view as the folder view's
// hint, without HINT_VIEW_GALLERIES: a card whose cover they change is drawn
// again at once, anything else draws nothing. Each drawing shows the wait
// cursor around making its page.
TEST_F(ViewGalleriesTest, ACardShowsItsNewCoverAtOnce)
{
    CBusyRecorder busy(m_host);
    m_view.SetBusyIndicator(&busy);
    auto cover = [this](int gallery) { return CoverShown(gallery); };
    const std::string before = cover(1);
    const size_t pages = m_host.m_pages.size();

    m_view.UpdateView(HINT_TEXT_EDITED, &m_project);
    EXPECT_EQ(m_host.m_pages.size(), pages) << "no cover changed";

    m_project.GetGalleryAt(1)->AddPicture(MakePicture("new/first.png", {30, 160, 60}));
    m_view.UpdateView(HINT_PICTURE_ADDED, &m_project);
    ASSERT_EQ(m_host.m_pages.size(), pages + 1);
    EXPECT_NE(cover(1), before);
    EXPECT_TRUE(std::filesystem::exists(PathOfFileAddress(cover(1)))) << cover(1);
    EXPECT_EQ(busy.calls, (std::vector<std::pair<bool, size_t>>{{true, pages}, {false, pages + 1}}));
}

// A card's cover is never pruned while shown; gone all the same (the user
// deleted the cache, or another copy of the program pruned it), with the
// cover it is fitted from, the next drawing shows both made again.
TEST_F(ViewGalleriesTest, ACardWhoseCoverIsGoneShowsItMadeAgain)
{
    m_project.GetGalleryAt(1)->AddPicture(MakePicture("new/first.png", {30, 160, 60}));
    m_view.UpdateView(HINT_PICTURE_ADDED, &m_project);
    const std::string cover = PathOfFileAddress(CoverShown(1));
    const std::string fittedFrom = m_project.GetGalleryAt(1)->GetThumbnailPath().ToUtf8();
    ASSERT_TRUE(std::filesystem::exists(cover)) << cover;

    PruneCoverCache(1);
    EXPECT_TRUE(std::filesystem::exists(cover));
    EXPECT_TRUE(std::filesystem::exists(fittedFrom));

    std::filesystem::remove_all(GetCoverCacheFolder().ToUtf8());
    m_view.UpdateView(HINT_VIEW_GALLERIES, &m_project);
    EXPECT_EQ(PathOfFileAddress(CoverShown(1)), cover);
    EXPECT_TRUE(std::filesystem::exists(cover));
    EXPECT_TRUE(std::filesystem::exists(fittedFrom));
}

// A gallery whose cover cannot be read keeps its card: the card names the
// user's picture (not the cover file that could not be made of it) in lines
// of their own, the view tells the frame why, and the card still selects
// its gallery.
TEST_F(ViewGalleriesTest, ACardWhoseCoverCannotBeReadNamesThePictureAndStaysUsable)
{
    testpictures::StartVips();
    const struct
    {
        const char* name;
        std::function<void(const std::string& path)> make;
    } pictures[] = {
        {"broken.jpg", [](const std::string& path) { std::ofstream(path) << "not a picture"; }},
        {"large.png",
         [](const std::string& path) {
             vips::VImage::black(20000, 15000).pngsave(path.c_str(), vips::VImage::option()->set("bitdepth", 1));
         }},
    };
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE(picture.name);
        CGallery& gallery = *m_project.GetGalleryAt(1);
        while (gallery.GetPictureCount() > 0) gallery.DeletePicture(0);
        const CString added = MakePicture(picture.name, {30, 160, 60});
        gallery.AddPicture(added);
        // The picture is spoilt after it was added, and its cover goes with
        // the cache: the next drawing makes the cover again from it.
        const std::string path = added.ToUtf8();
        picture.make(path);
        std::filesystem::remove_all(GetCoverCacheFolder().ToUtf8());
        ASSERT_EQ(gallery.GetPictureCount(), 1);
        m_notifier.m_delivered.clear();
        m_view.UpdateView(HINT_VIEW_GALLERIES, &m_project);

        const std::vector<std::string> errors = FindAll(m_host.Last(), "<div class=error id=\"gl_1\"([^>]*)>");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("line-height:normal"), std::string::npos) << errors[0];
        const std::vector<std::string> texts = FindAll(m_host.Last(), "<div class=error id=\"gl_1\"[^>]*>([^<]*)</div>");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], "Could not read the picture " + path + ".");
        // Each card that meets it tells the same picture.
        ASSERT_GE(m_notifier.Count(HINT_PICTURE_NOT_READ), 1);
        for (const CViewNotification& n : m_notifier.m_delivered)
        {
            if (n.code != HINT_PICTURE_NOT_READ) continue;
            const CString* told = std::get_if<CString>(&n.argument);
            ASSERT_NE(told, nullptr);
            EXPECT_EQ(told->Find(CString(L"Could not read the picture ") + CString(path) + L"."), 0) << told->ToUtf8();
            EXPECT_EQ(told->Find(GetCoverCacheFolder()), -1) << told->ToUtf8();
        }

        m_view.SetCurrentGallery(1);
        EXPECT_EQ(m_project.GetCurrentGalleryIndex(), 1);
        m_view.SetCurrentGallery(0);
    }
}

// A new gallery's cover is the program's own picture, put in its working
// folder; where that folder cannot keep it (a full disk, told once by the
// frame) the card keeps its place as a plain box, drawing after drawing, and
// the program's file is never told as a picture of the user's that could
// not be read.
TEST_F(ViewGalleriesTest, ANewGallerysCoverTheWorkingFolderCouldNotKeepIsNoPictureOfTheUsers)
{
    const CString cover = m_project.GetGalleryAt(2)->GetThumbnailPath();
    ASSERT_EQ(cover.Find(GetProcessTempFolder().GetPath()), 0) << cover.ToUtf8();
    // Neither it nor its copy fitted to the card (beside it) was kept.
    const std::string fitted = PathOfFileAddress(CoverShown(2));
    ASSERT_FALSE(fitted.empty());
    for (const std::string& file : {cover.ToUtf8(), fitted}) std::filesystem::remove(file);
    m_notifier.m_delivered.clear();
    for (int drawing = 0; drawing < 3; ++drawing)
    {
        SCOPED_TRACE(drawing);
        m_view.UpdateView(HINT_VIEW_GALLERIES, &m_project);
        m_loop.PumpPending();
        EXPECT_EQ(FindAll(m_host.Last(), "<div class=(\\w+) id=\"gl_2\"").size(), 1u) << m_host.Last();
        EXPECT_EQ(FindAll(m_host.Last(), "<div class=pending id=\"gl_2\"").size(), 1u);
        EXPECT_FALSE(CoverShown(1).empty()) << "the other cards show their covers";
    }
    EXPECT_EQ(m_notifier.Count(HINT_PICTURE_NOT_READ), 0);
}

// A sub-gallery whose one picture cannot be read is a tile of its parent's
// cover, not the whole of it: the parent's card shows its cover with that
// tile left empty and its own pictures in theirs, and only the sub-gallery's
// card says which picture could not be read.
TEST_F(ViewGalleriesTest, ASubGalleryThatCannotBeReadLeavesItsTileOfTheParentsCoverEmpty)
{
    testpictures::StartVips();
    // Two places on the cover (one picture and the sub-gallery) and four.
    const struct
    {
        int parent;
        std::vector<ARGB> own;
    } cases[] = {
        {1, {MakeARGB(255, 200, 30, 30)}},
        {2, {MakeARGB(255, 200, 30, 30), MakeARGB(255, 30, 160, 60), MakeARGB(255, 40, 60, 200)}},
    };
    // The middle of each place of a two- and of a four-picture cover.
    const std::vector<std::pair<int, int>> twoPlaces = {{197, 300}, {603, 300}};
    const std::vector<std::pair<int, int>> fourPlaces = {{197, 147}, {603, 147}, {197, 453}, {603, 453}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parent);
        CGallery& parent = *m_project.GetGalleryAt(c.parent);
        for (size_t i = 0; i < c.own.size(); ++i)
        {
            const ARGB color = c.own[i];
            parent.AddPicture(MakePicture("own" + std::to_string(c.parent) + "_" + std::to_string(i) + ".png",
                                          {double(RedOf(color)), double(GreenOf(color)), double(BlueOf(color))}));
        }
        m_project.AddSubGallery(c.parent);
        const std::vector<int> children = SubGalleries(parent);
        ASSERT_EQ(children.size(), 1u);
        const int child = children[0];
        // The picture is spoilt after it was added, and the covers go with
        // the cache: the drawing makes them again from it.
        const CString broken = MakePicture("child" + std::to_string(child) + "/broken.jpg");
        m_project.GetGalleryAt(child)->AddPicture(broken);
        std::ofstream(broken.ToUtf8(), std::ios::trunc) << "not a picture";
        std::filesystem::remove_all(GetCoverCacheFolder().ToUtf8());
        m_notifier.m_delivered.clear();
        m_view.SetCurrentGallery(c.parent);
        ASSERT_EQ(m_project.GetCurrentGalleryIndex(), c.parent);
        ASSERT_EQ(m_view.GetShownGalleries().count(child), 1u);

        // The parent's card shows its cover, not the sub-gallery's failure.
        EXPECT_EQ(FindAll(m_host.Last(), "<div class=error id=\"gl_" + std::to_string(c.parent) + "\"([^>]*)>").size(),
                  0u);
        const std::string shown = CoverShown(c.parent);
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(std::filesystem::exists(PathOfFileAddress(shown))) << shown;

        // Its own pictures fill their places; the sub-gallery's stays the
        // frame's bare card.
        const CPicture cover = CPicture::Load(parent.GetThumbnailPath());
        ASSERT_EQ(cover.GetWidth(), 800);
        const std::vector<std::pair<int, int>>& places = c.own.size() == 1 ? twoPlaces : fourPlaces;
        size_t own = 0;
        for (int i = 0; i < static_cast<int>(places.size()); ++i)
        {
            const bool isChild = parent.GetSubGalleryPicture(i) != nullptr;
            const ARGB expected = isChild ? CImageEffectPhotoFrame::kCardColor : c.own[own++];
            EXPECT_TRUE(testpictures::ColorNear(cover, places[i].first, places[i].second, expected, 8))
                << "place " << i << (isChild ? " (the sub-gallery)" : "");
        }

        // The sub-gallery's own card names the user's picture.
        const std::vector<std::string> texts =
            FindAll(m_host.Last(), "<div class=error id=\"gl_" + std::to_string(child) + "\"[^>]*>([^<]*)</div>");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], "Could not read the picture " + broken.ToUtf8() + ".");
        ASSERT_GE(m_notifier.Count(HINT_PICTURE_NOT_READ), 1);
        for (const CViewNotification& n : m_notifier.m_delivered)
        {
            if (n.code != HINT_PICTURE_NOT_READ) continue;
            const CString* told = std::get_if<CString>(&n.argument);
            ASSERT_NE(told, nullptr);
            EXPECT_EQ(told->Find(CString(L"Could not read the picture ") + broken + L"."), 0) << told->ToUtf8();
        }
        m_view.SetCurrentGallery(0);
    }
}

TEST_F(ViewGalleriesTest, CardCommandsChangeTheTree)
{
    m_view.AddChildGallery(2);
    EXPECT_EQ(Children(2), std::vector<int>{6});

    m_view.LoadURL(L"gl_2");
    EXPECT_EQ(m_project.GetCurrentGalleryIndex(), 2);
    // Now the page shows the root above, siblings 1 and 3 beside, child 6 below.
    EXPECT_EQ(m_view.GetShownGalleries(), (std::set<int>{0, 1, 2, 3, 6}));

    m_view.AddParentGallery(2);
    const int inserted = m_project.GetCurrentGalleryIndex();
    EXPECT_EQ(inserted, 7);
    EXPECT_EQ(Children(7), std::vector<int>{2});

    m_view.SetCurrentGallery(0);
    m_view.RemoveGallery(1);
    EXPECT_EQ(m_project.GetGalleryAt(1), nullptr);
    EXPECT_EQ(Children(0), (std::vector<int>{3, 4, 5, 7}));
    EXPECT_EQ(Header(), std::vector<std::string>{"Gallery tree ( 7 sections )"});
}

TEST_F(ViewGalleriesTest, IndicesOffThePageAreRefused)
{
    const size_t before = m_notifier.m_delivered.size();
    m_view.AddChildGallery(5);   // a gallery, but no card of the page
    m_view.RemoveGallery(42);
    m_view.SetCurrentGallery(-1);
    for (const wchar_t* link : {L"gl_", L"gl_x", L"gl_4", L"gl_1 ", L"addpicture1"}) m_view.LoadURL(link);
    EXPECT_EQ(m_notifier.m_delivered.size(), before);
    EXPECT_EQ(Children(5), std::vector<int>{});
}

TEST_F(ViewGalleriesTest, OnlyTheRootAndAnUnknownCurrentGallery)
{
    CGalleryProject single;
    single.New();
    m_view.UpdateView(HINT_PROJECT_LOADED, &single);
    EXPECT_EQ(Header(), std::vector<std::string>{"Gallery tree ( 1 section )"});
    EXPECT_EQ(Cards(), std::vector<std::string>{"0"});

    // A current gallery outside the tree: the root stands in.
    single.SetCurrentGallery(77);
    m_view.UpdateView(HINT_VIEW_GALLERIES, &single);
    EXPECT_EQ(Cards(), std::vector<std::string>{"0"});
    // Hints for other views draw nothing.
    const size_t pages = m_host.m_pages.size();
    m_view.UpdateView(HINT_PICTURE_ADDED, &single);
    EXPECT_EQ(m_host.m_pages.size(), pages);
}

TEST_F(ViewGalleriesTest, ANewPaneSizeRedrawsThePageShown)
{
    // The first drawing may come while the pane still has the size of the
    // whole column; its cards then sit below the visible part of the pane
    // until the page is drawn again for the pane's own size.
    struct Case
    {
        int width;
        int height;
        bool redrawn;
        const char* table;
    };
    for (const Case& c : {Case{320, 900, true, "width=282 height=843 "}, Case{321, 901, false, nullptr},
                          Case{320, 300, true, "width=282 height=243 "}, Case{500, 300, true, "width=462 height=243 "}})
    {
        const size_t pages = m_host.m_pages.size();
        m_view.SetPaneSize(c.width, c.height, 17);
        ASSERT_EQ(m_host.m_pages.size(), pages + (c.redrawn ? 1 : 0)) << c.width << "x" << c.height;
        if (!c.table) continue;
        EXPECT_NE(m_host.Last().find(c.table), std::string::npos) << c.table;
        EXPECT_EQ(Cards(), (std::vector<std::string>{"0", "1", "2", "3"}));
    }
}

TEST(ViewGalleriesPaneSize, NothingDrawnBeforeAProjectIsShown)
{
    CTestEventLoop loop;
    CRecordingPageHost host;
    CRoutingNotifier notifier(loop);
    CViewGalleries view(host, notifier);
    view.SetPaneSize(800, 900, 17);
    EXPECT_TRUE(host.m_pages.empty());
}

TEST(GalleriesCommandGenerator, WritesTheCallsOfTheCard)
{
    const CGalleriesPictureMenuCommandGenerator generator(12);
    struct Case
    {
        int command;
        const char* call;
    };
    for (const Case& c : {Case{280, "RemoveGallery(12)"}, Case{298, "AddChildGallery(12)"},
                          Case{299, "AddParentGallery(12)"}, Case{282, ""}})
    {
        std::string out;
        generator.WriteCommand(c.command, "gl_12", out);
        EXPECT_EQ(out, c.call);
    }
}
