// The galleries view in a real WebKit pane: the grid of a root with five
// sub-galleries whose covers are made from real pictures, and each card
// command clicked in the page changing the project's tree.

// Standard headers
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// Third-party
#include <gtest/gtest.h>

// Ours
#include "WindowTestSupport.h"
#include "app/HTMLView.h"
#include "app/ViewGalleriesWindow.h"
#include "app/ViewNotificationEvent.h"
#include "core/FileSystem.h"
#include "gallery/ProjectFixture.h"

namespace
{

class ViewGalleriesWindowTest : public ProjectTest
{
protected:
    // coversHeld: the covers are made on the window's cover workers, which
    // take none until released.
    explicit ViewGalleriesWindowTest(bool coversHeld = false) : m_frame("Galleries view", wxSize(720, 560))
    {
        m_window = new CViewGalleriesWindow(m_frame.Panel(), IDC_GALLERIES_VIEW, false);
        m_frame.Fill(m_window);
        Logic().AddConsumer(&Logic());
        m_frame.Frame()->Bind(ORV_EVT_VIEW_NOTIFICATION, [this](CViewNotificationEvent& event) {
            Logic().UpdateProject(event.GetCode(), event.TakeArgument(), &m_project);
        });
        if (coversHeld)
        {
            m_window->GetCoverWorkers().Hold(true);
            m_project.SetCoverWorkers(&m_window->GetCoverWorkers());
        }
        m_project.New();
        const std::vector<std::vector<double>> colours = {
            {200, 60, 40}, {40, 120, 200}, {250, 200, 60}, {90, 170, 90}, {160, 80, 190}, {30, 170, 170}};
        AddPicture(0, colours[0]);
        for (int i = 1; i <= 5; ++i)
        {
            m_project.AddSubGallery(0);
            AddPicture(i, colours[static_cast<size_t>(i)]);
        }
        RunFor(std::chrono::milliseconds(100));
        Logic().UpdateView(HINT_PROJECT_LOADED, &m_project);
        EXPECT_TRUE(WaitForPage(View()));
    }

    void AddPicture(int gallery, const std::vector<double>& colour)
    {
        const std::string path = m_folder / ("pictures/g" + std::to_string(gallery) + ".jpg");
        std::filesystem::create_directories(m_folder / "pictures");
        testpictures::SaveAs(testpictures::Quadrants(640, 480, {colour, {240, 240, 240}, {60, 60, 60}, colour}), path,
                             "jpg");
        m_project.GetGalleryAt(gallery)->AddPicture(CString(path));
    }

    CViewGalleries& Logic() { return m_window->GetLogic(); }
    CHTMLView& View() { return m_window->GetHTMLView(); }
    std::vector<int> Children(int index) const
    {
        std::set<int> children;
        m_project.GetGalleryAt(index)->GetChildGalleries(children);
        return std::vector<int>(children.begin(), children.end());
    }
    bool Clicked(const std::string& element)
    {
        const std::uint64_t before = View().GetPageSerial();
        return ClickElement(View(), element) && RunUntil([&] { return View().GetPageSerial() != before; }) &&
               WaitForPage(View());
    }

    // The box of an element in page coordinates: left, top, width, height.
    std::array<int, 4> Box(const std::string& id)
    {
        std::array<int, 4> box{};
        const std::string text = EvalScript(
            View(), "(function () { var e = document.getElementById('" + id + "'); if (!e) return '';"
                    " var r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]"
                    ".map(Math.round).join(' '); })()");
        EXPECT_EQ(std::sscanf(text.c_str(), "%d %d %d %d", &box[0], &box[1], &box[2], &box[3]), 4) << id;
        return box;
    }
    // A real click at a point of the cover of that gallery's card, given as
    // fractions of the cover's width and height; true once the page was
    // drawn again.
    bool ClickCover(int gallery, double across, double down)
    {
        const std::array<int, 4> cover = Box("gl_" + std::to_string(gallery));
        const std::uint64_t before = View().GetPageSerial();
        RealClickAt(View(), cover[0] + static_cast<int>(cover[2] * across),
                    cover[1] + static_cast<int>(cover[3] * down));
        return RunUntil([&] { return View().GetPageSerial() != before; }) &&
               WaitForPage(View());
    }
    int Galleries() const
    {
        int count = 0;
        for (int index = 0; index < 16; ++index) count += m_project.GetGalleryAt(index) ? 1 : 0;
        return count;
    }

    CTestFrame m_frame;
    CViewGalleriesWindow* m_window = nullptr;
    CGalleryProject m_project;
};

// Its tests click through the display's own pointer; they run alone.
class ViewGalleriesRealInputTest : public ViewGalleriesWindowTest
{
};

// The covers wait on the workers until the test lets them go.
class ViewGalleriesHeldCoversRealInputTest : public ViewGalleriesWindowTest
{
protected:
    ViewGalleriesHeldCoversRealInputTest() : ViewGalleriesWindowTest(true) {}

    int Count(const std::string& selector)
    {
        return std::atoi(EvalScript(View(), "document.querySelectorAll('" + selector + "').length").c_str());
    }
    // Covers shown whole: loaded pictures with a size.
    int ShownCovers()
    {
        return std::atoi(EvalScript(View(), "Array.from(document.images).filter(i => /^gl_[0-9]+$/.test(i.id) && "
                                            "i.complete && i.naturalWidth > 0).length")
                             .c_str());
    }
};

} // namespace

TEST_F(ViewGalleriesWindowTest, GridOfTheRootWithFiveSections)
{
    EXPECT_EQ(EvalScript(View(), "document.querySelector('th').innerText.trim()"), "Gallery tree ( 6 sections )");
    EXPECT_EQ(EvalScript(View(), "Array.from(document.images).filter(i => /^gl_[0-9]+$/.test(i.id) && i.complete && "
                                 "i.naturalWidth > 0).length"),
              "4");
    SaveShot(m_frame, "galleries-view-root-and-five");
}

TEST_F(ViewGalleriesWindowTest, CardCommandsChangeTheTree)
{
    // The menu of a child card: 1 insert parent, 2 add child, 3 delete.
    ASSERT_TRUE(Clicked("gl_1_menu_2"));
    EXPECT_EQ(Children(1), std::vector<int>{6});

    ASSERT_TRUE(Clicked("gl_2_menu_1"));
    const int inserted = m_project.GetCurrentGalleryIndex();
    EXPECT_EQ(Children(inserted), std::vector<int>{2});
    EXPECT_EQ(m_project.GetParentGallery(inserted), m_project.GetGalleryAt(0));

    // A click on the root's card (now above the current one) makes it current.
    ASSERT_TRUE(Clicked("gl_0"));
    EXPECT_EQ(m_project.GetCurrentGalleryIndex(), 0);

    ASSERT_TRUE(Clicked("gl_3_menu_3"));
    EXPECT_EQ(m_project.GetGalleryAt(3), nullptr);
    EXPECT_EQ(Children(0), (std::vector<int>{1, 4, 5, inserted}));
    SaveShot(m_frame, "galleries-view-after-commands");
}

// Clicks through the display server, so that the page's hit-testing decides
// what a click lands on: anywhere on a cover but its menu's strip selects the
// gallery; the menu's commands come only from its own buttons.
TEST_F(ViewGalleriesRealInputTest, ACoverSelectsAndOnlyTheMenuButtonsCommand)
{
    struct Case
    {
        const char* where;
        int gallery;
        double across;
        double down;
    };
    // Each click makes its gallery current, so the next card is taken from
    // the grid around it: 2 below the root, then its siblings and parent.
    const Case cases[] = {
        {"just below the centre, left", 2, 0.2, 0.62},
        {"right of the centre", 3, 0.8, 0.5},
        {"the centre", 2, 0.5, 0.5},
        {"low on the left", 0, 0.1, 0.9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(ClickCover(c.gallery, c.across, c.down));
        EXPECT_EQ(m_project.GetCurrentGalleryIndex(), c.gallery);
        EXPECT_EQ(Galleries(), 6);
        EXPECT_EQ(Children(0), (std::vector<int>{1, 2, 3, 4, 5}));
    }

    // The pointer on a cover shows the menu's strip at the cover's top-left
    // corner; its second button adds a child gallery.
    const std::array<int, 4> cover = Box("gl_2");
    RealPointerMoveTo(View(), cover[0] + cover[2] / 2, cover[1] + cover[3] / 2);
    ASSERT_TRUE(RunUntil([&] { return EvalScript(View(), "isObjectVisible('gl_2_menu_0')") == "true"; },
                         std::chrono::seconds(5)));
    const std::array<int, 4> strip = Box("gl_2_menu_0");
    EXPECT_LE(std::abs(strip[0] - cover[0]), 2) << "the strip stands at the cover's left edge";
    EXPECT_LE(std::abs(strip[1] - cover[1]), 2) << "the strip stands at the cover's top edge";
    const std::uint64_t before = View().GetPageSerial();
    RealClickAt(View(), strip[0] + strip[2] * 3 / 6, strip[1] + strip[3] / 2);
    ASSERT_TRUE(RunUntil([&] { return View().GetPageSerial() != before; }));
    ASSERT_TRUE(WaitForPage(View()));
    EXPECT_EQ(Children(2), std::vector<int>{6});
    EXPECT_EQ(Galleries(), 7);
    SaveShot(m_frame, "galleries-view-real-clicks");
}

// While every cover is still to be made the window is drawn and answers:
// each card shows a placeholder, a real click on one selects its gallery;
// once the workers go on, every card gets its cover.
TEST_F(ViewGalleriesHeldCoversRealInputTest, TheWindowAnswersWhileCoversAreMadeAndEachCardGetsItsCover)
{
    EXPECT_EQ(Count("div.pending"), 4) << "the root and its first three sections";
    EXPECT_EQ(ShownCovers(), 0);
    EXPECT_FALSE(FileExists(m_project.GetGalleryAt(0)->GetThumbnailPath()));
    SaveShot(m_frame, "galleries-view-covers-waiting");

    ASSERT_TRUE(ClickCover(2, 0.5, 0.5));
    EXPECT_EQ(m_project.GetCurrentGalleryIndex(), 2);
    const int cards = static_cast<int>(Logic().GetShownGalleries().size());
    EXPECT_EQ(cards, 4) << "the root above, 1 and 3 beside";
    EXPECT_EQ(Count("div.pending"), cards);

    m_window->GetCoverWorkers().Hold(false);
    ASSERT_TRUE(RunUntil([&] { return !Logic().AwaitsCovers(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(WaitForPage(View()));
    ASSERT_TRUE(RunUntil([&] { return ShownCovers() == cards; }));
    EXPECT_EQ(Count("div.pending"), 0);
    SaveShot(m_frame, "galleries-view-covers-made");
}
