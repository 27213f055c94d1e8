// A project whose galleries hold pictures that cannot be read (a damaged
// file, one over the pixel limit), met as the user meets it: the open, a
// click on a gallery's card in the gallery tree, and a click back. The
// window stays, each picture is told once, and the project keeps them. The
// pictures of one page that cannot be read are told in one box.

// Standard headers
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Third-party
#include <gtest/gtest.h>

// wx
#include <wx/msgdlg.h>
#include <wx/testing.h>

// Ours
#include "WindowTestSupport.h"
#include "app/HTMLView.h"
#include "app/MainFrame.h"
#include "app/ViewGalleriesWindow.h"
#include "app/ViewPages.h"
#include "core/Exceptions.h"
#include "gallery/CoverWorkers.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"
#include "views/MainFrameLogic.h"

namespace {

namespace fs = std::filesystem;

// The root gallery shows the sub-gallery and the large picture, so its
// card's cover is made of the large one too; the sub-gallery's cover is made
// of its four good pictures, and its page shows the damaged one after them.
class UnreadablePictureRealInputTest : public testing::Test
{
protected:
    UnreadablePictureRealInputTest()
    {
        m_store.Environment().Set("XDG_CACHE_HOME", (m_scratch / "cache").c_str());
        fs::create_directories(m_scratch / "pictures");
        testpictures::StartVips();
        vips::VImage::black(20000, 15000).pngsave(m_large.c_str(), vips::VImage::option()->set("bitdepth", 1));
        std::ofstream(m_broken) << "this is no picture";

        CGalleryProject project;
        project.Open(m_trip);
        const int root = project.GetRootGalleryIndex();
        project.AddSubGallery(root);
        CGallery& child = *project.GetGallery(1);
        for (int i = 0; i < 4; ++i) {
            const std::string path = m_scratch / ("pictures/good" + std::to_string(i) + ".jpg");
            testpictures::SaveAs(testpictures::Solid(80, 60, {40.0 + 50 * i, 120, 200}), path, "jpg");
            Add(child, path);
        }
        Add(child, m_broken);
        Add(*project.GetGallery(root), m_large);
        project.SetCurrentGallery(root);
        project.Save(m_trip);
    }

    // Without the window's workers the cover is made at once, and its
    // failure reaches the edit: the picture is in the gallery all the same.
    static void Add(CGallery& gallery, const std::string& path)
    {
        try {
            gallery.AddPicture(CString::FromUtf8(path));
        } catch (const CExceptionBase&) {
        }
    }

    // Whether the error text of the card of that gallery takes the lines
    // it needs; "" when it does, else what it takes.
    static std::string CardTextCut(CHTMLView& view, int gallery)
    {
        return EvalScript(view, "(function () { var e = document.querySelector('div.error#gl_" +
                                    std::to_string(gallery) +
                                    "'); if (!e) return 'no error card';"
                                    " var line = parseFloat(getComputedStyle(e).fontSize);"
                                    " var r = document.createRange(); r.selectNodeContents(e);"
                                    " var tops = new Set(Array.from(r.getClientRects()).map(function (b) {"
                                    " return Math.round(b.top); }));"
                                    " if (e.scrollHeight < tops.size * line) return 'lines of ' + e.scrollHeight +"
                                    " ' px for ' + tops.size + ' lines of ' + line + ' px';"
                                    " return tops.size > 1 ? '' : 'one line: ' + tops.size; })()");
    }

    // Processes what the workers have told so far, and what that showed:
    // both hand their word on to the UI thread's queue.
    static bool Settled(CMainFrame* frame)
    {
        frame->GetPanes().CoverWorkers().WaitAll();
        for (int round = 0; round < 2; ++round) {
            bool reached = false;
            frame->CallAfter([&] { reached = true; });
            if (!RunUntil([&] { return reached; }))
                return false;
        }
        return true;
    }

    CScopedKeyStore m_store;
    CScratchFolder m_scratch;
    std::string m_large = m_scratch / "pictures/large.png";
    std::string m_broken = m_scratch / "pictures/broken.jpg";
    CString m_trip = CString::FromUtf8(m_scratch / "Trip.gallery");
    CMainFrameSettings m_settings{CString::FromUtf8(m_scratch / "Orvelstrand/My Orvelstrand.gallery")};
};

} // namespace

TEST_F(UnreadablePictureRealInputTest, EachPictureIsToldOnceAndTheWindowStays)
{
    std::vector<std::string> told;
    const auto answer = [&](wxMessageDialog* box) {
        told.push_back(std::string(box->GetMessage().utf8_str()));
        return wxID_OK;
    };
    const auto tells = [&](const std::string& picture) {
        return told.size() >= 1 && told.back().starts_with("Could not read the picture " + picture + ".");
    };
    CMainFrame* frame = nullptr;
    wxTEST_DIALOG(
        {
            // The open: the root's card and its page both meet the large
            // picture; the user hears of it once.
            frame = StartMainFrame(m_settings, m_trip);
            CViewGalleriesWindow* galleries = dynamic_cast<CViewGalleriesWindow*>(frame->GetPanes().GalleriesWindow());
            ASSERT_NE(galleries, nullptr);
            CHTMLView& tree = galleries->GetHTMLView();
            ASSERT_TRUE(RunUntil([&] { return told.size() == 1; })) << "the large picture is told";
            EXPECT_TRUE(tells(m_large)) << told.back();
            ASSERT_TRUE(Settled(frame));
            ASSERT_TRUE(WaitForPage(tree));
            EXPECT_EQ(CardTextCut(tree, 0), "");
            SaveShot(frame, "unreadable-picture-card");

            // The sub-gallery's card: its page shows the damaged picture.
            ASSERT_TRUE(ClickElement(tree, "gl_1"));
            ASSERT_TRUE(RunUntil([&] { return told.size() == 2; })) << "the damaged picture is told";
            EXPECT_TRUE(tells(m_broken)) << told.back();
            EXPECT_EQ(frame->GetLogic().GetProject().GetCurrentGalleryIndex(), 1);

            // Back to the root through its card, which shows the message:
            // the large picture is met again and not told again.
            ASSERT_TRUE(Settled(frame));
            ASSERT_TRUE(WaitForPage(tree));
            ASSERT_TRUE(ClickElement(tree, "gl_0"));
            ASSERT_TRUE(RunUntil([&] { return frame->GetLogic().GetProject().GetCurrentGalleryIndex() == 0; }));
            ASSERT_TRUE(Settled(frame));
            EXPECT_EQ(told.size(), 2u);
            EXPECT_TRUE(frame->IsShownOnScreen());
        },
        CAnswer<wxMessageDialog>(answer), CAnswer<wxMessageDialog>(answer));
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(CloseAndWait(frame));

    // Saved at the close with both pictures in it: read as stored, since
    // an open without the window's workers makes the covers at once and
    // stops at the first that fails.
    std::ifstream in(m_trip.ToUtf8());
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& picture : {m_large, m_broken})
        EXPECT_NE(stored.find(fs::path(picture).filename().string()), std::string::npos) << picture;
}

// A gallery of damaged files (or of a folder moved away): its page fails
// picture after picture as the workers reach them. The open asks one OK,
// whose box counts them, names the first few and counts the rest.
TEST_F(UnreadablePictureRealInputTest, ThePicturesOfAPageAreToldInOneBox)
{
    const CString many = CString::FromUtf8(m_scratch / "Many.gallery");
    std::vector<std::string> pictures;
    for (int i = 0; i < 4; ++i)
        pictures.push_back(m_scratch / ("pictures/good" + std::to_string(i) + ".jpg"));
    std::vector<std::string> damaged;
    for (int i = 0; i < 8; ++i) {
        damaged.push_back(m_scratch / ("pictures/damaged" + std::to_string(i) + ".jpg"));
        std::ofstream(damaged.back()) << "this is no picture either";
        pictures.push_back(damaged.back());
    }
    {
        // The cover, of the first pictures, is good: only the page fails.
        CGalleryProject project;
        project.Open(many);
        CGallery& root = *project.GetGallery(project.GetRootGalleryIndex());
        if (root.IsAddToFront())
            std::reverse(pictures.begin(), pictures.end());
        for (const std::string& picture : pictures)
            Add(root, picture);
        project.Save(many);
    }

    std::vector<std::string> told;
    const auto answer = [&](wxMessageDialog* box) {
        told.push_back(std::string(box->GetMessage().utf8_str()));
        return wxID_OK;
    };
    CMainFrame* frame = nullptr;
    wxTEST_DIALOG(
        {
            frame = StartMainFrame(m_settings, many);
            ASSERT_TRUE(RunUntil([&] { return told.size() == 1; })) << "the page's pictures are told";
            ASSERT_TRUE(Settled(frame));
            EXPECT_EQ(told.size(), 1u);
            EXPECT_TRUE(frame->IsShownOnScreen());
        },
        CAnswer<wxMessageDialog>(answer));
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(CloseAndWait(frame));

    ASSERT_EQ(told.size(), 1u);
    const std::string& box = told.front();
    EXPECT_TRUE(box.starts_with("8 pictures could not be read.")) << box;
    EXPECT_TRUE(box.ends_with("... and 5 more.")) << box;
    int named = 0;
    for (const std::string& picture : damaged)
        named += box.find("Could not read the picture " + picture + ".") != std::string::npos;
    EXPECT_EQ(named, 3) << box;
}
