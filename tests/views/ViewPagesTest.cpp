#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <variant>
#include <vector>

#include "core/Exceptions.h"
#include "core/String.h"
#include "core/TempFolder.h"
#include "gallery/CoverWorkers.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "gallery/MissingContent.h"
#include "gallery/PictureInfo.h"
#include "generation/ContentGeneratorPreview.h"
#include "support/ReadBytes.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"
#include "views/DlgEditingLogic.h"
#include "views/HTMLPageHost.h"
#include "views/ViewPages.h"
#include "support/ViewPagesFakes.h"

namespace {

using pagestest::CViewPagesBench;

// The pictures' file names in gallery order.
std::vector<std::string> Order(const CGallery& gallery)
{
    std::vector<std::string> names;
    for (int i = 0; i < gallery.GetPictureCount(); ++i)
        names.push_back(std::filesystem::path(gallery.GetPicture(i)->GetPath().ToUtf8()).stem().string());
    return names;
}

int PageNumber(const CGallery& gallery)
{
    CString base, extension;
    return gallery.GetCurrentPage(base, extension);
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The files the workers told of, in the order they were made.
class CMadeRecorder : public CCoverListener
{
public:
    void OnCoverMade(const CString& target) override
    {
        std::lock_guard guard(m_lock);
        m_made.push_back(target);
    }
    std::vector<CString> Made()
    {
        std::lock_guard guard(m_lock);
        return m_made;
    }

private:
    std::mutex m_lock;
    std::vector<CString> m_made;
};

class ViewPagesTest : public ::testing::Test, protected CViewPagesBench
{
protected:
    // Lends the project that many picture workers until the test ends.
    CCoverWorkers& LendWorkers(int count)
    {
        m_workers.emplace(count, &m_made);
        m_project.SetCoverWorkers(&*m_workers);
        return *m_workers;
    }
    void TearDown() override
    {
        if (m_workers)
            m_project.SetCoverWorkers(nullptr);
    }

    // Lets the held workers make what they were given and routes their
    // word to the view, as the frame does on the UI thread.
    void MakeHeldPictures()
    {
        m_workers->Hold(false);
        m_workers->WaitAll();
        for (const CString& file : m_made.Made())
            m_view.UpdateProject(HINT_COVER_MADE, CNotificationArgument(file), &m_project);
    }

    // trip.gallery, its one gallery naming the layout Travel beside it and
    // that style there; returns its path.
    std::string WriteTripNaming(const CString& travel, const CString& style)
    {
        return WriteFile("trip.gallery", "<project><gallery index=\"0\"><style template=\"" + travel.ToUtf8() +
                                             "\" css=\"" + style.ToUtf8() + "\"/><picture_list/></gallery></project>");
    }

    CMadeRecorder m_made;
    std::optional<CCoverWorkers> m_workers;
};

// The files that the page's placeholders wait for, in page order.
std::vector<std::string> AwaitedFiles(const std::string& page)
{
    const std::regex wait(std::string(kPictureWaitAttribute) + "=\"([^\"]*)\"");
    std::vector<std::string> files;
    for (auto match = std::sregex_iterator(page.begin(), page.end(), wait); match != std::sregex_iterator(); ++match)
        files.push_back((*match)[1]);
    return files;
}

} // namespace

// --- The UpdateProject table ------------------------------------------------------

TEST_F(ViewPagesTest, PictureCommandsThroughTheCircuit)
{
    struct Case
    {
        const char* what;
        int pictures;
        int startPicture; // the page shown holds it
        int code;
        int index;
        std::vector<int> order; // original positions, in the new order
        int page;
        bool galleriesNotified;
    };
    const std::vector<int> thirteen{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    auto swapped = [&](int a, int b) {
        std::vector<int> order = thirteen;
        std::swap(order[static_cast<size_t>(a)], order[static_cast<size_t>(b)]);
        return order;
    };
    const Case cases[] = {
        {"up from the first wraps to the last", 13, 0, HINT_PICTURE_MOVED_UP, 0, swapped(0, 12), 0, true},
        {"up in the middle", 13, 0, HINT_PICTURE_MOVED_UP, 5, swapped(4, 5), 0, false},
        {"down from the last wraps to the first", 13, 12, HINT_PICTURE_MOVED_DOWN, 12, swapped(12, 0), 1, true},
        {"down across the page end shows the later page", 13, 0, HINT_PICTURE_MOVED_DOWN, 11, swapped(11, 12), 1,
         false},
        {"down onto the first", 13, 0, HINT_PICTURE_MOVED_UP, 1, swapped(0, 1), 0, true},
        {"a single picture moves nowhere but may be the cover", 1, 0, HINT_PICTURE_MOVED_UP, 0, {0}, 0, true},
        {"deleting the only picture of the last page steps back", 13, 12, HINT_PICTURE_DELETED, 12,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0, false},
        {"deleting the cover", 3, 0, HINT_PICTURE_DELETED, 0, {1, 2}, 0, true},
        {"an index past the pictures changes nothing", 3, 0, HINT_PICTURE_MOVED_UP, 3, {0, 1, 2}, 0, false},
        {"a negative index changes nothing", 3, 0, HINT_PICTURE_DELETED, -1, {0, 1, 2}, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartProject(c.pictures);
        Gallery().GoToPictureIndex(c.startPicture);
        Render();
        Reset();

        m_view.UpdateProject(c.code, std::int32_t{c.index}, &m_project);

        std::vector<std::string> expected;
        for (int position : c.order)
            expected.push_back("pic" + std::to_string(position));
        EXPECT_EQ(Order(Gallery()), expected);
        EXPECT_EQ(PageNumber(Gallery()), c.page);
        const bool changed = c.index >= 0 && c.index < c.pictures;
        EXPECT_EQ(m_host.loads, changed ? 1 : 0) << "the view renders its own change";
        std::vector<int> observed;
        if (changed) observed.push_back(c.code);
        if (c.galleriesNotified) observed.push_back(HINT_VIEW_GALLERIES);
        EXPECT_EQ(m_folderObserver.hints, observed);
        EXPECT_EQ(m_notifier.Codes(), c.galleriesNotified ? std::vector<int>{HINT_VIEW_GALLERIES} : std::vector<int>{});
        if (c.galleriesNotified)
        {
            EXPECT_EQ(m_galleriesObserver.hints, (std::vector<int>{c.code, HINT_VIEW_GALLERIES}))
                << "the notification comes back and only reaches the observers";
        }
    }
}

TEST_F(ViewPagesTest, RotationsTurnThePictureAndTheCoverRedrawsTheTree)
{
    StartProject(3);
    Render();
    m_view.RotateImageRight(L"p1");
    EXPECT_EQ(Gallery().GetPicture(0)->GetRotation(), 1);
    EXPECT_EQ(m_notifier.Codes(), (std::vector<int>{HINT_PICTURE_ROTATED_RIGHT, HINT_VIEW_GALLERIES}));
    Reset();
    m_view.RotateImageLeft(L"P3");
    EXPECT_EQ(Gallery().GetPicture(2)->GetRotation(), 3) << "ids in any case";
    EXPECT_EQ(m_notifier.Codes(), (std::vector<int>{HINT_PICTURE_ROTATED_LEFT}));
}

TEST_F(ViewPagesTest, CommandsForSlotsThatShowNoPictureChangeNothing)
{
    StartProject(3);
    Render();
    m_view.DeleteImage(L"p5"); // a slot of the page past the last picture
    m_view.MoveImageUp(L"nosuchslot");
    EXPECT_TRUE(m_notifier.Codes().empty());

    // The gallery lost pictures after the page was rendered.
    Gallery().DeletePicture(2);
    Gallery().DeletePicture(1);
    m_view.MoveImageDown(L"p3");
    EXPECT_TRUE(m_notifier.Codes().empty());
    EXPECT_EQ(Order(Gallery()), (std::vector<std::string>{"pic0"}));

    // Another gallery became current without a rendering.
    const int other = m_project.AddGallery();
    m_project.SetCurrentGallery(other);
    m_view.DeleteImage(L"p1");
    EXPECT_TRUE(m_notifier.Codes().empty());
}

TEST_F(ViewPagesTest, CancelledVisibilityDialogEndsTheCircuit)
{
    StartProject(2);
    Render();
    Reset();
    m_dialogs.answer = false;
    m_view.ChangeVisibility(L"ignored");
    EXPECT_EQ(m_dialogs.visibilityShown, 1);
    EXPECT_EQ(m_host.loads, 0);
    EXPECT_TRUE(m_folderObserver.hints.empty());
    EXPECT_EQ(m_notifier.Codes(), (std::vector<int>{HINT_CHANGE_VISIBILITY}));

    Reset();
    m_dialogs.answer = true;
    m_dialogs.hideAll = true;
    ASSERT_TRUE(m_view.OnToolbarCommand(ID_PAGE_VISIBILITY));
    EXPECT_FALSE(m_dialogs.lastElements.empty()) << "the page's rendered elements are offered";
    EXPECT_EQ(m_host.loads, 1);
    EXPECT_EQ(m_folderObserver.hints, (std::vector<int>{HINT_CHANGE_VISIBILITY}));
    for (const auto& [name, visible] : Gallery().GetPageVisibility())
        EXPECT_FALSE(visible) << name;
    EXPECT_FALSE(m_view.OnToolbarCommand(ID_FILE_SAVE)) << "the frame's own command";
}

TEST_F(ViewPagesTest, EditedTextsAndLinksAreStoredAndShown)
{
    StartProject(2);
    Render();
    m_dialogs.answer = true;
    m_dialogs.newText = L"Summer \"by the sea\" & more\r\nline two";
    m_view.EditText(L"gallery.display_name", L"Title", L"old html", 10, 20, true);
    EXPECT_TRUE(m_dialogs.lastTextShowsNote) << "a gallery-wide text";
    EXPECT_EQ(GalleryText(L"display_name"),
              L"Summer \"by the sea\" & more</br>line two");
    // The preview shows the text as the browser reads it, without anything
    // that could act; the project keeps it as typed.
    EXPECT_TRUE(Contains(m_host.last, "Summer &quot;by the sea&quot; &amp; more<br>line two")) << m_host.last;
    EXPECT_EQ(m_notifier.Codes(), (std::vector<int>{HINT_TEXT_EDITED}));

    Reset();
    m_view.EditText(L"gallery.display_name", L"Title", L"old html", 0, 0, true);
    EXPECT_EQ(m_dialogs.lastTextShown, L"Summer \"by the sea\" & more</br>line two")
        << "the stored value, not the page's HTML";

    Reset();
    m_dialogs.answer = false;
    m_view.EditText(L"page.caption", L"Caption", L"<i>from page</i>", 0, 0, false);
    EXPECT_EQ(m_dialogs.lastTextShown, L"<i>from page</i>");
    EXPECT_FALSE(m_dialogs.lastTextShowsNote);
    EXPECT_TRUE(m_notifier.Codes().empty()) << "Cancel changes nothing";

    Reset();
    m_dialogs.answer = true;
    m_dialogs.newUrl = L"https://example.org/?a=1&b=2";
    m_dialogs.newText = L"Home";
    m_view.EditReference(L"Link", L"gallery.footer_url", L"gallery.footer_text");
    EXPECT_EQ(GalleryText(L"footer_url"), L"https://example.org/?a=1&b=2");
    EXPECT_EQ(GalleryText(L"footer_text"), L"Home");
    EXPECT_EQ(m_notifier.Codes(), (std::vector<int>{HINT_TEXT_EDITED}));
}

// Without a value the page shows the layout's stand-in ("Add a caption"):
// OK on it unchanged stores nothing, so the prompt is never published.
TEST_F(ViewPagesTest, AStandInTakenUnchangedIsNoText)
{
    struct Case
    {
        const char* what;
        const wchar_t* stored; // before the edit; null for none
        const wchar_t* typed;  // null: OK without typing
        const wchar_t* after;  // null: still none
    };
    const Case cases[] = {
        {"the prompt taken as it is", nullptr, nullptr, nullptr},
        {"the prompt replaced", nullptr, L"At the lake", L"At the lake"},
        {"the prompt emptied", nullptr, L"", L""},
        {"a stored text taken as it is", L"Dunes", nullptr, L"Dunes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartProject(2);
        if (c.stored) Gallery().GetVariables().SetVariable(L"subtitle", CVariant(c.stored));
        Render();
        Reset();
        const CString shown = c.stored ? CString(c.stored) : CString(L"Add a caption");
        m_dialogs.answer = true;
        m_dialogs.newText = c.typed ? CString(c.typed) : shown;
        m_view.EditText(L"gallery.subtitle", L"Caption", L"Add a caption", 0, 0, false);
        EXPECT_EQ(m_dialogs.lastTextShown, shown);
        CVariant value;
        const bool has = Gallery().GetVariables().GetVariable(L"subtitle", value);
        if (c.after)
        {
            EXPECT_TRUE(has);
            EXPECT_EQ(value.ToText(), CString(c.after));
        }
        else
        {
            EXPECT_FALSE(has) << value.ToText().ToUtf8();
        }
    }
}

TEST_F(ViewPagesTest, FollowedLinks)
{
    StartProject(13);
    Render();
    Reset();
    m_view.LoadURL(L"index1.html");
    EXPECT_EQ(PageNumber(Gallery()), 1);
    EXPECT_EQ(m_host.loads, 1);
    EXPECT_TRUE(m_notifier.Codes() == std::vector<int>{HINT_LINK_FOLLOWED});

    Reset();
    m_view.LoadURL(L"https://elsewhere.example/");
    EXPECT_EQ(m_host.loads, 0) << "a link the gallery does not take leaves the page";
    EXPECT_EQ(m_folderObserver.hints, (std::vector<int>{HINT_LINK_FOLLOWED})) << "observers still hear of it";

    // Into a sub-gallery and back to the parent.
    m_project.AddSubGallery();
    const int child = 1;
    Reset();
    m_view.LoadURL(L"1/index.html");
    EXPECT_EQ(m_project.GetCurrentGalleryIndex(), child);
    EXPECT_EQ(m_notifier.Codes(), (std::vector<int>{HINT_LINK_FOLLOWED, HINT_VIEW_GALLERIES}));
    Reset();
    m_view.LoadURL(L"../index.html");
    EXPECT_EQ(m_project.GetCurrentGalleryIndex(), 0);
}

// After Save As the page shows the project's new name at once: a child
// gallery's breadcrumb names the root gallery after the project file.
TEST_F(ViewPagesTest, SaveAsShowsTheNewProjectNameAtOnce)
{
    StartProject(2);
    m_project.Save(CString(m_folder / "Trip.gallery"));
    m_project.AddSubGallery();
    Render();
    m_view.LoadURL(L"1/index.html");
    ASSERT_EQ(m_project.GetCurrentGalleryIndex(), 1);
    ASSERT_TRUE(Contains(m_host.last, "Trip")) << m_host.last;

    m_project.Save(CString(m_folder / "Holidays.gallery"));
    Reset();
    m_view.UpdateView(HINT_PROJECT_SAVED_AS, &m_project);
    EXPECT_EQ(m_host.loads, 1);
    EXPECT_TRUE(Contains(m_host.last, "Holidays")) << m_host.last;
    EXPECT_FALSE(Contains(m_host.last, "Trip")) << m_host.last;
    EXPECT_EQ(m_project.GetCurrentGalleryIndex(), 1) << "the same page, renamed";
}

// --- Menus ------------------------------------------------------------------------------

TEST_F(ViewPagesTest, LayoutAndStyleMenusFollowTheGallery)
{
    StartProject(1);
    m_view.UpdateView(HINT_PROJECT_LOADED, &m_project);
    const CViewPagesMenus& menus = m_view.GetMenus();
    ASSERT_EQ(menus.layouts.size(), 1u);
    EXPECT_EQ(menus.layouts[0], (CMenuItemData{ID_LAYOUT_FIRST, L"Mosaic", true}));
    ASSERT_EQ(menus.styles.size(), 3u);
    EXPECT_EQ(menus.styles[0], (CMenuItemData{ID_STYLE_FIRST, L"Daylight", true}));
    EXPECT_EQ(menus.styles[2], (CMenuItemData{ID_STYLE_FIRST + 2, L"Paper", false}));
    EXPECT_EQ(m_frame.menuChanges > 0, true);

    Reset();
    ASSERT_TRUE(m_view.HandleMenuCommand(ID_STYLE_FIRST + 2));
    EXPECT_EQ(Gallery().GetCurrentStyle().GetName(), L"Paper");
    EXPECT_FALSE(menus.styles[0].checked);
    EXPECT_TRUE(menus.styles[2].checked);
    EXPECT_EQ(m_notifier.Codes(), (std::vector<int>{HINT_STYLE_SELECTED}));
    EXPECT_EQ(m_host.loads, 1);
    EXPECT_FALSE(m_view.HandleMenuCommand(ID_STYLE_FIRST + 3)) << "no such item";
    EXPECT_FALSE(m_view.HandleMenuCommand(ID_FILE_SAVE));
}

// A project whose layout and style are away (their folders beside it
// renamed): the menus show what the gallery has, checked and marked
// missing, and the stand-ins shown meanwhile as ordinary choices. Clicking
// the checked entry keeps what is kept; choosing a stand-in takes it.
TEST_F(ViewPagesTest, ALayoutAndStyleAwayAreTheCheckedEntriesAndTheStandInsOrdinaryChoices)
{
    const CString travel = CString(m_folder / "Templates/Travel.xml");
    const CString sea = CString(m_folder / "Styles/Sea.xml");
    const std::string path = WriteTripNaming(travel, sea);
    m_project.Open(CString(path));
    m_view.UpdateView(HINT_PROJECT_LOADED, &m_project);
    const CViewPagesMenus& menus = m_view.GetMenus();
    EXPECT_EQ(menus.layouts, (std::vector<CMenuItemData>{{ID_LAYOUT_FIRST, L"Mosaic", false},
                                                         {ID_LAYOUT_KEPT, L"Travel (missing)", true}}));
    EXPECT_EQ(menus.styles, (std::vector<CMenuItemData>{{ID_STYLE_FIRST, L"Daylight", false},
                                                        {ID_STYLE_FIRST + 1, L"Night", false},
                                                        {ID_STYLE_FIRST + 2, L"Paper", false},
                                                        {ID_STYLE_KEPT, L"Sea (missing)", true}}));

    Reset();
    const CViewPagesMenus before = menus;
    const int changes = m_frame.menuChanges;
    ASSERT_TRUE(m_view.HandleMenuCommand(ID_LAYOUT_KEPT));
    ASSERT_TRUE(m_view.HandleMenuCommand(ID_STYLE_KEPT));
    EXPECT_TRUE(m_notifier.Codes().empty());
    EXPECT_EQ(menus.layouts, before.layouts);
    EXPECT_EQ(menus.styles, before.styles);
    EXPECT_EQ(m_frame.menuChanges, changes + 2) << "shown again, checked";
    EXPECT_EQ(Gallery().GetMissingTemplateKey(), travel);
    EXPECT_EQ(m_project.GetMissingContent().m_styles, std::vector<CString>{sea});

    ASSERT_TRUE(m_view.HandleMenuCommand(ID_LAYOUT_FIRST));
    EXPECT_TRUE(Gallery().GetMissingTemplateKey().IsEmpty());
    EXPECT_EQ(menus.layouts, (std::vector<CMenuItemData>{{ID_LAYOUT_FIRST, L"Mosaic", true}}));
    EXPECT_EQ(menus.styles.back(), (CMenuItemData{ID_STYLE_KEPT, L"Sea (missing)", true}))
        << "the style is still away";
    ASSERT_TRUE(m_view.HandleMenuCommand(ID_STYLE_FIRST + 1));
    EXPECT_EQ(Gallery().GetCurrentStyle().GetName(), L"Night");
    EXPECT_TRUE(m_project.GetMissingContent().IsEmpty());
    EXPECT_EQ(menus.styles, (std::vector<CMenuItemData>{{ID_STYLE_FIRST, L"Daylight", false},
                                                        {ID_STYLE_FIRST + 1, L"Night", true},
                                                        {ID_STYLE_FIRST + 2, L"Paper", false}}));
    EXPECT_FALSE(m_view.HandleMenuCommand(ID_STYLE_FIRST + 3)) << "no such item";
}

// The gallery's layout is away and the layout that stands in has another
// group than the gallery's style, which is there: the style is the away
// layout's and stays, checked nowhere; a save writes both keys as read.
TEST_F(ViewPagesTest, TheStyleOfALayoutThatIsAwayIsNotReplacedByOneOfTheStandInsGroup)
{
    const CString travel = CString(m_folder / "Templates/Travel.xml");
    const CString plain = CString(m_folder / "Styles/Plain.xml");
    const std::string path = WriteTripNaming(travel, plain);
    WriteStyle("Plain", "Solo");
    m_project.Open(CString(path));
    Reset();
    m_view.UpdateView(HINT_PROJECT_LOADED, &m_project);
    EXPECT_TRUE(m_notifier.Codes().empty());
    EXPECT_EQ(Gallery().GetCurrentStyle().GetName(), L"Plain");
    EXPECT_EQ(m_view.GetMenus().layouts.back(), (CMenuItemData{ID_LAYOUT_KEPT, L"Travel (missing)", true}));
    m_project.Save(CString(path));
    const std::string saved = ReadBytes(path);
    EXPECT_TRUE(Contains(saved, "template=\"" + travel.ToUtf8() + "\"")) << saved;
    EXPECT_TRUE(Contains(saved, "css=\"" + plain.ToUtf8() + "\"")) << saved;
}

TEST_F(ViewPagesTest, SwitchingLayoutRebuildsTheStylesAndPicksOneOfTheGroup)
{
    StartProject(2);
    WriteLayout("Other", "Solo", "<html><body><%=gallery.title%></body></html>");
    WriteStyle("Plain", "Solo");
    WriteLayout("Lonely", "Nobody", "<html><body>lonely</body></html>");
    m_view.UpdateView(HINT_PROJECT_LOADED, &m_project);
    ASSERT_EQ(m_view.GetMenus().layouts.size(), 3u);
    const int other = LayoutPosition(L"Other");

    Reset();
    m_view.SelectLayout(other);
    EXPECT_EQ(Gallery().GetCurrentTemplate().GetName(), L"Other");
    EXPECT_EQ(Gallery().GetCurrentStyle().GetName(), L"Plain") << "the first style of the new group";
    ASSERT_EQ(m_view.GetMenus().styles.size(), 1u);
    EXPECT_TRUE(m_view.GetMenus().styles[0].checked);
    EXPECT_TRUE(m_view.GetMenus().layouts[static_cast<size_t>(other)].checked);
    EXPECT_EQ(m_notifier.Codes(), (std::vector<int>{HINT_LAYOUT_SELECTED, HINT_STYLE_SELECTED}));

    Reset();
    m_view.SelectLayout(LayoutPosition(L"Lonely"));
    EXPECT_TRUE(m_view.GetMenus().styles.empty());
    EXPECT_EQ(m_notifier.Codes(), (std::vector<int>{HINT_LAYOUT_SELECTED, HINT_STYLE_SELECTED}))
        << "a group without styles still asks for the first, which changes nothing";
    EXPECT_EQ(Gallery().GetCurrentStyle().GetName(), L"Plain");
}

TEST_F(ViewPagesTest, MoreLayoutsThanTheIdRangeHolds)
{
    StartProject(1);
    for (int i = 0; i < kMenuRangeSize + 5; ++i)
        WriteLayout("L" + std::to_string(1000 + i), "Many", "<html></html>");
    m_view.UpdateView(HINT_PROJECT_LOADED, &m_project);
    const auto& layouts = m_view.GetMenus().layouts;
    ASSERT_EQ(layouts.size(), static_cast<size_t>(kMenuRangeSize));
    EXPECT_EQ(layouts.back().id, ID_STYLE_FIRST - 1) << "the last id stays below the style range";
    Reset();
    EXPECT_TRUE(m_view.HandleMenuCommand(ID_STYLE_FIRST)) << "a style id is a style";
    EXPECT_EQ(m_notifier.Codes().front(), HINT_STYLE_SELECTED);
}

TEST_F(ViewPagesTest, RecentProjectMenus)
{
    struct Case
    {
        std::vector<CString> list;
        std::vector<CMenuItemData> popup;
        std::vector<CMenuItemData> file;
    };
    const Case cases[] = {
        {{}, {}, {}},
        {{L"/d/One.gallery"}, {{57601, L"One", true}}, {}},
        {{L"/d/One.gallery", L"/d/Two.gallery"}, {{57601, L"Two", true}, {57602, L"One", false}},
         {{33001, L"One", false}}},
        {{L"/d/A.gallery", L"/e/B.x.gallery", L"/d/C.gallery"},
         {{57601, L"C", true}, {57602, L"B", false}, {57603, L"A", false}},
         {{33001, L"B", false}, {33002, L"A", false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.list.size());
        m_view.UpdateRecentProjects(c.list);
        EXPECT_EQ(m_view.GetMenus().recentPopup, c.popup);
        EXPECT_EQ(m_view.GetMenus().fileRecent, c.file);
        EXPECT_EQ(m_frame.lastMenus.recentPopup, c.popup) << "the frame is told";
    }
    Reset();
    m_view.OnRecentProjectChosen(57603);
    m_view.OnRecentProjectChosen(57604);
    EXPECT_EQ(m_notifier.Codes(), (std::vector<int>{CMD_OPEN_RECENT_PROJECT}));
    EXPECT_EQ(NotificationNumber(m_notifier.sent[0].argument), 2);
}

TEST_F(ViewPagesTest, PicturesAreMadeOnTheWorkersBehindPlaceholders)
{
    CCoverWorkers& workers = LendWorkers(2);
    StartProject(3, 30);
    workers.Hold(true);

    Render();
    const std::vector<std::string> awaited = AwaitedFiles(m_host.last);
    ASSERT_EQ(awaited.size(), 3u) << "every picture of the page waits behind a placeholder";
    for (const std::string& file : awaited)
    {
        EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is made on the view's thread";
        EXPECT_TRUE(IsCoverPending(CString::FromUtf8(file)));
    }
    for (const std::string& file : awaited)
        EXPECT_FALSE(Contains(m_host.last, " src=\"file://" + file)) << "no <img> shows a picture not made yet";

    // The gallery's own cover, made meanwhile, is none of the page's.
    MakeHeldPictures();
    std::vector<std::string> shown = m_host.shownPictures;
    std::vector<std::string> expected = awaited;
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected) << "each made picture replaces its placeholder";
    EXPECT_EQ(m_host.loads, 1) << "the page is not loaded again";
    for (const std::string& file : awaited) EXPECT_TRUE(std::filesystem::exists(file));

    // Heard twice (another view asked for it too), a picture is shown once.
    m_view.UpdateProject(HINT_COVER_MADE, CNotificationArgument(CString::FromUtf8(awaited.front())), &m_project);
    EXPECT_EQ(m_host.shownPictures.size(), 3u);

    Render();
    EXPECT_TRUE(AwaitedFiles(m_host.last).empty()) << "pictures made are shown at once";
    for (const std::string& file : awaited) EXPECT_TRUE(Contains(m_host.last, file.substr(file.rfind('/') + 1)));
}

// A sub-gallery's slot shows a picture made from the sub-gallery's cover.
// Written while that cover is still on the workers, the page names the
// picture as every later page does once the cover exists: it is made once,
// and the cache keeps that one file.
TEST_F(ViewPagesTest, APictureOfASubGalleryCoverStillBeingMadeIsMadeOnce)
{
    CCoverWorkers& workers = LendWorkers(2);
    StartProject(3, 30);
    workers.Hold(true);
    m_project.AddSubGallery();
    CGallery& child = *m_project.GetGallery(1);
    for (int i = 0; i < 2; ++i) child.AddPicture(Gallery().GetPicture(i)->GetPath());
    const CString cover = child.GetThumbnailPath();
    ASSERT_TRUE(IsCoverPending(cover));

    // The pictures made from the cover begin with its name.
    const std::filesystem::path coverFile(cover.ToUtf8());
    const std::string stem = coverFile.stem().string();
    const auto fromCover = [&](const std::string& file) {
        return std::filesystem::path(file).filename().string().starts_with(stem);
    };
    Render();
    std::vector<std::string> awaited = AwaitedFiles(m_host.last);
    std::erase_if(awaited, [&](const std::string& file) { return !fromCover(file); });
    ASSERT_EQ(awaited.size(), 1u) << "the sub-gallery's slot waits for its picture";
    const std::string picture = awaited.front();

    MakeHeldPictures();
    ASSERT_TRUE(std::filesystem::exists(coverFile));
    EXPECT_NE(std::find(m_host.shownPictures.begin(), m_host.shownPictures.end(), picture),
              m_host.shownPictures.end());

    // Drawn again (any edit does) with the cover at hand: nothing waits, and
    // the slot shows the picture made before.
    workers.Hold(true);
    Render();
    EXPECT_TRUE(AwaitedFiles(m_host.last).empty()) << "nothing is made again";
    EXPECT_TRUE(Contains(m_host.last, std::filesystem::path(picture).filename().string()));
    workers.Hold(false);
    workers.WaitAll();

    std::vector<std::string> cached;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(picture).parent_path()))
        if (fromCover(entry.path().string())) cached.push_back(entry.path().string());
    EXPECT_EQ(cached, std::vector<std::string>{picture}) << "the cache keeps the one picture of the slot";
}

// A picture of the gallery that cannot be read keeps its empty box: the
// view tells the frame why, naming the picture, and goes on.
TEST_F(ViewPagesTest, APictureThatCannotBeReadIsToldAndThePageGoesOn)
{
    testpictures::StartVips();
    const struct
    {
        const char* what;
        std::function<void(const std::string& picture)> spoil;
        const char* why;
    } cases[] = {
        {"gone", [](const std::string& picture) { std::filesystem::remove(picture); }, nullptr},
        {"damaged", [](const std::string& picture) { std::ofstream(picture) << "not a picture"; },
         "It is not a JPEG, PNG, GIF, BMP or PCX picture."},
        {"over the pixel limit",
         [](const std::string& picture) {
             vips::VImage::black(20000, 15000).pngsave(picture.c_str(), vips::VImage::option()->set("bitdepth", 1));
         },
         "Its header declares 20000 x 15000 pixels, more than the program can process."},
        {"a folder", [](const std::string& picture) {
             std::filesystem::remove(picture);
             std::filesystem::create_directory(picture);
         }, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CCoverWorkers& workers = LendWorkers(1);
        StartProject(1, 30);
        Reset();
        const std::string picture = Gallery().GetPicture(0)->GetPath().ToUtf8();
        workers.Hold(true);
        Render();
        const std::vector<std::string> awaited = AwaitedFiles(m_host.last);
        ASSERT_EQ(awaited.size(), 1u);
        // Spoilt before the worker reads it.
        c.spoil(picture);
        EXPECT_NO_THROW(MakeHeldPictures());
        EXPECT_TRUE(m_host.shownPictures.empty()) << "the picture keeps its empty box";
        EXPECT_EQ(m_host.loads, 1) << "the page stays";
        ASSERT_EQ(m_notifier.sent.size(), 1u);
        EXPECT_EQ(m_notifier.sent[0].code, HINT_PICTURE_NOT_READ);
        const CString* text = std::get_if<CString>(&m_notifier.sent[0].argument);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Find(CString(L"Could not read the picture ") + CString::FromUtf8(picture) + L"."), 0)
            << text->ToUtf8();
        if (c.why) {
            EXPECT_NE(text->Find(CString::FromUtf8(c.why)), -1) << text->ToUtf8();
        }
        std::error_code ignored;
        std::filesystem::remove_all(picture, ignored);
        m_project.SetCoverWorkers(nullptr);
        m_workers.reset();
    }
}

// The page drawn again orders its pictures again: the word of the earlier
// order that failed comes after the new order took its place, and only the
// new order's word says how the picture is. The picture never shows as made
// (a broken picture) and is told when its last order fails.
TEST_F(ViewPagesTest, APictureOrderedAgainIsShownOrToldByItsLastOrder)
{
    testpictures::StartVips();
    CCoverWorkers& workers = LendWorkers(1);
    StartProject(1, 30);
    Reset();
    const std::string picture = Gallery().GetPicture(0)->GetPath().ToUtf8();
    std::ofstream(picture) << "not a picture";

    workers.Hold(true);
    Render();
    const std::vector<std::string> awaited = AwaitedFiles(m_host.last);
    ASSERT_EQ(awaited.size(), 1u);
    const CString file = CString::FromUtf8(awaited[0]);
    workers.Hold(false);
    workers.WaitAll();
    ASSERT_TRUE(GetCoverFailure(file).has_value()) << "the first order failed, its word not yet heard";

    workers.Hold(true);
    Render();
    ASSERT_EQ(AwaitedFiles(m_host.last), awaited) << "ordered again";
    m_view.UpdateProject(HINT_COVER_MADE, CNotificationArgument(file), &m_project);
    EXPECT_TRUE(m_host.shownPictures.empty()) << "shown before its order is done";
    EXPECT_TRUE(m_notifier.sent.empty()) << "told before its order is done";

    MakeHeldPictures();
    EXPECT_TRUE(m_host.shownPictures.empty()) << "the picture keeps its empty box";
    ASSERT_EQ(m_notifier.sent.size(), 1u);
    EXPECT_EQ(m_notifier.sent[0].code, HINT_PICTURE_NOT_READ);
}

namespace {

// The local files an <img> of the page shows that are not there: the web
// view draws each as a broken picture.
std::vector<std::string> MissingPictureFiles(const std::string& page)
{
    const std::regex source("<img[^>]* src=\"file://([^\"]*)\"");
    std::vector<std::string> missing;
    for (auto match = std::sregex_iterator(page.begin(), page.end(), source); match != std::sregex_iterator(); ++match)
        if (!std::filesystem::exists(std::string((*match)[1]))) missing.push_back((*match)[1]);
    return missing;
}

} // namespace

// A picture whose order fails before the view looks (the workers are quick
// on a damaged file) keeps its empty box, as one that fails later does: on
// its first page, on that page shown again, and after it was spoilt while
// the program runs. The page never points at a file that is not there.
TEST_F(ViewPagesTest, APictureThatFailsAtOnceKeepsItsEmptyBox)
{
    testpictures::StartVips();
    const struct
    {
        const char* what;
        bool shownFirst; // made and shown once before it is spoilt
    } cases[] = {{"damaged from the start", false}, {"spoilt while the program runs", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LendWorkers(2);
        StartProject(3, 30);
        const std::string picture = Gallery().GetPicture(1)->GetPath().ToUtf8();
        m_project.ordersDoneAtOnce = true;
        if (c.shownFirst)
        {
            Render();
            ASSERT_TRUE(AwaitedFiles(m_host.last).empty()) << "all made before the page was written";
            ASSERT_TRUE(MissingPictureFiles(m_host.last).empty());
        }
        std::ofstream(picture) << "not a picture";
        // Shown, then shown again (another page and back, or any edit).
        for (int shown = 0; shown < 2; ++shown)
        {
            SCOPED_TRACE(shown);
            Reset();
            Render();
            const std::vector<std::string> missing = MissingPictureFiles(m_host.last);
            EXPECT_TRUE(missing.empty()) << "the page shows a file that is not there: " << missing.front();
            EXPECT_EQ(AwaitedFiles(m_host.last).size(), 1u) << "the picture keeps its empty box";
            const std::vector<int> codes = m_notifier.Codes();
            EXPECT_EQ(std::count(codes.begin(), codes.end(), HINT_PICTURE_NOT_READ), 1) << "and is told";
        }
        m_project.ordersDoneAtOnce = false;
        std::filesystem::remove(picture);
        m_project.SetCoverWorkers(nullptr);
        m_workers.reset();
    }
}

// A page of pictures that cannot be read tells them together once its last
// picture is in, so that the frame can put them in one box: not one by one
// as the workers reach them.
TEST_F(ViewPagesTest, ThePicturesOfAPageThatCannotBeReadAreToldTogether)
{
    testpictures::StartVips();
    CCoverWorkers& workers = LendWorkers(2);
    StartProject(3, 30);
    std::vector<std::string> damaged;
    for (const int i : {0, 1})
    {
        damaged.push_back(Gallery().GetPicture(i)->GetPath().ToUtf8());
        std::ofstream(damaged.back()) << "not a picture";
    }
    Reset();
    workers.Hold(true);
    Render();
    const std::vector<std::string> awaited = AwaitedFiles(m_host.last);
    ASSERT_EQ(awaited.size(), 3u);
    workers.Hold(false);
    workers.WaitAll();

    // The words in the order the workers might give them: the good
    // picture's last.
    std::vector<std::string> words = awaited;
    std::stable_partition(words.begin(), words.end(),
                          [](const std::string& file) { return !std::filesystem::exists(file); });
    ASSERT_TRUE(std::filesystem::exists(words.back())) << "one picture of the page is good";
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        m_view.UpdateProject(HINT_COVER_MADE, CNotificationArgument(CString::FromUtf8(words[i])), &m_project);
    EXPECT_TRUE(m_notifier.sent.empty()) << "the page still waits for a picture";

    m_view.UpdateProject(HINT_COVER_MADE, CNotificationArgument(CString::FromUtf8(words.back())), &m_project);
    EXPECT_EQ(m_host.shownPictures, std::vector<std::string>{words.back()});
    ASSERT_EQ(m_notifier.Codes(), (std::vector<int>{HINT_PICTURE_NOT_READ, HINT_PICTURE_NOT_READ}));
    for (const std::string& picture : damaged)
    {
        const bool told = std::any_of(m_notifier.sent.begin(), m_notifier.sent.end(), [&](const CViewNotification& n) {
            const CString* text = std::get_if<CString>(&n.argument);
            return text && text->Find(CString::FromUtf8(picture)) != -1;
        });
        EXPECT_TRUE(told) << picture;
    }
}

TEST_F(ViewPagesTest, DeployGoesToTheFrame)
{
    StartProject(1);
    m_view.UpdateProject(HINT_DEPLOY, std::int32_t{0}, &m_project);
    EXPECT_EQ(m_frame.deploys, 1);
}

// --- The template error page ------------------------------------------------------------------

TEST_F(ViewPagesTest, ErrorPageEscapesEverythingAndReplacesInOnePass)
{
    StartProject(1);
    struct Case
    {
        const char* what;
        std::string file;
        int begin;
        int end;
        const wchar_t* why;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"line of the error's start", "a b\nline2\n<%bad %>\nrest", 10, 18, L"Unknown",
         {"<td class=\"value\">3</td>", "a&nbsp;b\nline2\n</span>", "&lt;%bad&nbsp;%&gt;</span>", ">\nrest</span>"},
         {}},
        {"a script in the why-text", "x", 0, 1, L"<script>window.external.DeleteImage('p1')</script>",
         {"&lt;script&gt;window.external.DeleteImage(&#39;p1&#39;)&lt;/script&gt;"}, {"<script>"}},
        {"a placeholder inside the why-text and the file", "%last_part% here", 12, 16, L"bad %line_number% here",
         {"bad %line_number% here", "<td class=\"value\">1</td>", "%last_part%&nbsp;</span>"}, {}},
        {"an error that runs into the end of input", "ok\n<%if abc", 3, -1, L"Unclosed",
         {"<td class=\"value\">2</td>", "&lt;%if&nbsp;abc</span><span id=\"last_part\"></span>"}, {}},
        {"an image with an error handler", "<%<img src=x onerror=alert(1)>%>", 0, 32, L"<img src=x onerror=alert(1)>",
         {"&lt;img&nbsp;src=x"}, {"<img"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const CString path(m_folder.Write("err.html", c.file));
        CTemplateParsingException error(c.why);
        error.SetErrorSpan(c.begin, c.end);
        error.SetFile(path);
        m_view.ShowTemplateError(error, &m_project);
        const std::string& page = m_host.last;
        EXPECT_TRUE(Contains(page, path.ToUtf8()));
        for (const std::string& part : c.present)
            EXPECT_TRUE(Contains(page, part)) << part << "\n" << page;
        for (const std::string& part : c.absent)
            EXPECT_FALSE(Contains(page, part)) << part << "\n" << page;
        EXPECT_FALSE(Contains(page, "%error_description%"));
    }
}

// A layout whose descriptor names a page that is not there is listed like
// any other; choosing it shows why nothing of it can be shown, naming the
// missing page, and the gallery goes on with another layout.
TEST_F(ViewPagesTest, ALayoutWithoutItsPageSaysWhichPageIsMissing)
{
    StartProject(2);
    WriteLayoutDescriptor("Pageless", "Mosaic");
    m_view.UpdateView(HINT_PROJECT_LOADED, &m_project);
    ASSERT_NE(LayoutPosition(L"Pageless"), -1) << "listed";
    Reset();
    EXPECT_NO_THROW(m_view.SelectLayout(LayoutPosition(L"Pageless")));
    EXPECT_TRUE(Contains(m_host.last, "Error occured during layout loading:")) << m_host.last;
    EXPECT_TRUE(Contains(m_host.last, "Pageless/index.html")) << m_host.last;
    EXPECT_TRUE(Contains(m_host.last, "Probably the file does not exist.")) << m_host.last;
    EXPECT_EQ(m_dialogs.busyDepth, 0);

    m_view.SelectLayout(LayoutPosition(L"Mosaic"));
    EXPECT_FALSE(Contains(m_host.last, "Error occured")) << m_host.last;
    EXPECT_EQ(Gallery().GetCurrentTemplate().GetName(), L"Mosaic");
}

TEST_F(ViewPagesTest, ABrokenTemplateShowsTheErrorPageNamingTheRightFile)
{
    StartProject(2);
    WriteLayout("Broken", "Mosaic", "<html>\n<body>\n<%if <%=gallery.title%>\n");
    m_view.UpdateView(HINT_PROJECT_LOADED, &m_project);
    m_view.SelectLayout(LayoutPosition(L"Broken"));
    EXPECT_TRUE(Contains(m_host.last, "Error occured during layout loading:"));
    EXPECT_TRUE(Contains(m_host.last, "Broken/index.html"));
    EXPECT_TRUE(Contains(m_host.last, "<td class=\"value\">3</td>"));
    Reset();
    m_view.DeleteImage(L"p1");
    EXPECT_TRUE(m_notifier.Codes().empty()) << "no page is bound while the error shows";

    WriteFile("Templates/Included/index.html",
              "<html>\n<%include file='part.html'%>\n</html>\n");
    WriteFile("Templates/Included/part.html", "one\ntwo <%nosuchsection%>\n");
    WriteLayoutDescriptor("Included", "Mosaic");
    m_view.UpdateView(HINT_PROJECT_LOADED, &m_project);
    m_view.SelectLayout(LayoutPosition(L"Included"));
    EXPECT_TRUE(Contains(m_host.last, "/part.html</td>")) << m_host.last;
    EXPECT_FALSE(Contains(m_host.last, "index.html</td>"));
    EXPECT_TRUE(Contains(m_host.last, "two&nbsp;&lt;%nosuchsection</span>")) << "the included file's text";

    // The next rendering tries again.
    m_view.SelectLayout(LayoutPosition(L"Mosaic"));
    EXPECT_FALSE(Contains(m_host.last, "Error occured"));
    EXPECT_GT(m_dialogs.busyShown, 0);
    EXPECT_EQ(m_dialogs.busyDepth, 0) << "the wait cursor goes also when a page fails";
}

// A new (empty) sub-gallery's slot shows a picture made from the program's
// own cover of a new gallery, put in its working folder. Where that folder
// could not keep it (a full disk, told once by the frame), the slot keeps
// its empty box, page after page, and the program's file is never told as a
// picture of the user's that could not be read.
TEST_F(ViewPagesTest, ANewSubGallerysCoverTheWorkingFolderCouldNotKeepIsNoPictureOfTheUsers)
{
    CCoverWorkers& workers = LendWorkers(1);
    StartProject(1, 30);
    m_project.AddSubGallery();
    const CString cover = m_project.GetGallery(1)->GetThumbnailPath();
    ASSERT_EQ(cover.Find(GetProcessTempFolder().GetPath()), 0) << cover.ToUtf8();
    std::filesystem::remove(cover.ToUtf8());
    Reset();
    for (int page = 0; page < 2; ++page)
    {
        SCOPED_TRACE(page);
        workers.Hold(true);
        Render();
        MakeHeldPictures();
        EXPECT_TRUE(MissingPictureFiles(m_host.last).empty()) << "no broken picture";
        for (const std::string& shown : m_host.shownPictures)
            EXPECT_TRUE(std::filesystem::exists(shown)) << shown;
    }
    EXPECT_TRUE(m_notifier.sent.empty()) << (m_notifier.sent.empty() ? "" : m_notifier.sent[0].code == HINT_PICTURE_NOT_READ
                                                ? std::get<CString>(m_notifier.sent[0].argument).ToUtf8()
                                                : std::to_string(m_notifier.sent[0].code));
}
