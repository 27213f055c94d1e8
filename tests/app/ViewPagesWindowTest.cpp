// The pages view in its window, with the real WebKit pane: the user's
// edits through the page's menus and the view's dialogs, kept through save
// and reopen and written the same way into the deployed site.

#include "BuildPaths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

// wx
#include <wx/app.h>
#include <wx/checklst.h>
#include <wx/menu.h>
#include <wx/choice.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include "app/DlgEditing.h"
#include "app/DlgStamp.h"
#include "app/HTMLView.h"
#include "app/ViewPages.h"
#include "app/WindowTestSupport.h"
#include "gallery/CoverWorkers.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "gallery/PictureInfo.h"
#include "generation/ContentGeneratorPreview.h"
#include "generation/DeploySession.h"
#include "support/HeldPictures.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"

namespace {

// The frame's part: routes the view's notifications back into it on the UI
// thread, as the main frame does, and records them.
class CFrameStandIn : public CViewNotifier, public CViewPagesFrame
{
public:
    void Notify(CViewNotification notification) override
    {
        codes.push_back(notification.code);
        if (window && notification.code != CMD_OPEN_RECENT_PROJECT)
            window->GetLogic().UpdateProject(notification.code, notification.argument, project);
    }
    void OnMenusChanged(const CViewPagesMenus& menus) override { lastMenus = menus; }
    void Deploy(CGalleryProject&) override {}

    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }

    CViewPagesWindow* window = nullptr;
    CGalleryProject* project = nullptr;
    std::vector<int> codes;
    CViewPagesMenus lastMenus;
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ViewPagesWindowTest : public ::testing::Test
{
protected:
    ViewPagesWindowTest() { CGalleryProject::GetRegistrySettings().Close(); }
    ~ViewPagesWindowTest() override
    {
        CloseWindow();
        CGalleryProject::GetRegistrySettings().Close();
    }

    // A project file with a second layout ("Tiles", a copy of the shipped
    // one) next to it, and twelve pictures made now.
    CString MakeProject(CGalleryProject& project)
    {
        const std::filesystem::path shipped = std::filesystem::path(ORV_TEST_DIR).parent_path() / "data/Templates";
        const std::filesystem::path templates = std::filesystem::path(m_folder / "Templates");
        std::filesystem::create_directories(templates);
        std::filesystem::copy(shipped / "Mosaic", templates / "Tiles", std::filesystem::copy_options::recursive);
        std::string descriptor = ReadText((shipped / "Mosaic.xml").string());
        descriptor.replace(descriptor.find("name=\"Mosaic\""), 13, "name=\"Tiles\"");
        descriptor.replace(descriptor.find("folder=\"Mosaic\""), 15, "folder=\"Tiles\"");
        m_folder.Write("Templates/Tiles.xml", descriptor);

        const CString path(m_folder / "Trip.gallery");
        project.Open(path);
        // A new project knows the program's layouts; the one next to the
        // project file is found again when the file is opened.
        project.GetCatalog().AddTemplate(CString(m_folder / "Templates/Tiles.xml"));
        SelectLayout(project, L"Mosaic");
        for (int i = 0; i < 12; ++i)
        {
            const std::string picture = m_folder / ("pic" + std::to_string(i) + ".jpg");
            testpictures::SaveAs(testpictures::Quadrants(320, 240, {{220.0 - 15 * i, 40, 40}, {40, 40.0 + 15 * i, 200},
                                                                  {250, 250, 90}, {30, 140, 60}}),
                                 picture, "jpg");
            m_pictures.push_back(CString(picture));
        }
        CGallery& gallery = *project.GetCurrentGallery();
        std::vector<CString> order = m_pictures;
        if (gallery.IsAddToFront()) std::reverse(order.begin(), order.end());
        for (const CString& picture : order) gallery.AddPicture(picture);
        return path;
    }

    static void SelectLayout(CGalleryProject& project, const CString& name)
    {
        for (const auto& [key, layout] : project.GetCatalog().GetTemplates())
            if (layout.GetName() == name) project.GetCurrentGallery()->SetTemplate(key);
    }

    static int MenuPosition(const std::vector<CMenuItemData>& items, const CString& text)
    {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].text == text) return items[i].id;
        return -1;
    }

    void OpenWindow(CGalleryProject& project)
    {
        m_frame = std::make_unique<CTestFrame>("Pages view", wxSize(1200, 860));
        m_window = new CViewPagesWindow(m_frame->Panel(), IDC_PAGES_VIEW, false, m_standIn, m_standIn);
        m_frame->Fill(m_window);
        m_standIn.window = m_window;
        m_standIn.project = &project;
        m_window->GetLogic().UpdateView(HINT_PROJECT_LOADED, &project);
        ASSERT_TRUE(WaitForPage(Html()));
    }

    void CloseWindow()
    {
        m_standIn.window = nullptr;
        m_frame.reset();
        m_window = nullptr;
    }

    CHTMLView& Html() { return m_window->GetHtmlView(); }

    // Clicks a menu button of the page and waits for the page its command
    // brought.
    void ClickMenu(const std::string& id, int code)
    {
        const int before = m_standIn.Count(code);
        ASSERT_TRUE(ClickElement(Html(), id)) << id;
        ASSERT_TRUE(RunUntil([&] { return m_standIn.Count(code) > before; })) << id;
        ASSERT_TRUE(WaitForPage(Html()));
    }

    // The id of the menu button whose click calls that script text.
    std::string MenuButton(const std::string& call)
    {
        return EvalScript(Html(), "(function(){var e=[...document.querySelectorAll('img[onclick]')].find("
                                  "i=>i.getAttribute('onclick').indexOf(\"" + call + "\")>=0);return e?e.id:'';})()");
    }

    std::string PageText() { return EvalScript(Html(), "document.body.innerHTML"); }

    // The box of what the script gives (an element or a range), in client
    // coordinates: left, top, right, bottom; false when there is none.
    bool Box(const std::string& script, double box[4])
    {
        const std::string text = EvalScript(Html(), "(function () { var r = (" + script +
                                                        "); if (!r) return ''; r = r.getBoundingClientRect();"
                                                        " return r.left + ' ' + r.top + ' ' + r.right + ' ' + r.bottom;"
                                                        " })()");
        return std::sscanf(text.c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]) == 4;
    }

    // The displayed image of the menu ("<menu>_<n>"), or "" when it is closed.
    std::string ShownMenuImage(const std::string& menu)
    {
        return EvalScript(Html(), "(function () { var m = document.getElementById('" + menu +
                                      "'); if (!m) return ''; var i = [...m.querySelectorAll('img')].find("
                                      "i => getComputedStyle(i).display !== 'none'); return i ? i.id : ''; })()");
    }

    // Counts the view's own page loads as they are committed: the new
    // document has replaced the old one and is on its way.
    int CommittedPages()
    {
        if (!m_counting)
        {
            m_counting = true;
            Html().GetWebView()->Bind(wxEVT_WEBVIEW_NAVIGATED, [this](wxWebViewEvent& event) {
                ++m_committed;
                event.Skip();
            });
        }
        return m_committed;
    }

    std::vector<CString> Order(const CGalleryProject& project) const
    {
        std::vector<CString> paths;
        const CGallery& gallery = *project.GetCurrentGallery();
        for (int i = 0; i < gallery.GetPictureCount(); ++i) paths.push_back(gallery.GetPicture(i)->GetPath());
        return paths;
    }

    CScopedKeyStore m_store;
    CScratchFolder m_folder;
    std::vector<CString> m_pictures;
    CFrameStandIn m_standIn;
    std::unique_ptr<CTestFrame> m_frame;
    CViewPagesWindow* m_window = nullptr;
    bool m_counting = false;
    int m_committed = 0;
};

// When the user's second click comes after the first one's command: while
// the page it brings is being made, right as that page has replaced the
// shown one, and once it has loaded.
enum class ESecondClick
{
    BeforeTheNewPage,
    AsTheNewPageComes,
    OnTheNewPage,
};

const char* Describe(ESecondClick when)
{
    switch (when)
    {
    case ESecondClick::BeforeTheNewPage: return "before the new page";
    case ESecondClick::AsTheNewPageComes: return "as the new page comes";
    case ESecondClick::OnTheNewPage: return "on the new page";
    }
    return "";
}

constexpr ESecondClick kSecondClicks[] = {ESecondClick::BeforeTheNewPage, ESecondClick::AsTheNewPageComes,
                                          ESecondClick::OnTheNewPage};

} // namespace

TEST_F(ViewPagesWindowTest, EditsInThePageSurviveSaveReopenAndDeploy)
{
    CGalleryProject project;
    const CString path = MakeProject(project);
    OpenWindow(project);
    EXPECT_EQ(EvalScript(Html(), "document.querySelectorAll('img[id^=p]').length > 0"), "true");
    SaveShot(m_frame->Frame(), "pages-view");

    // Activated and read in one turn of the page: the pointer of the virtual
    // display may rest over the page, and any move WebKit reports from it
    // (after a layout, say) closes the menu again before a later look.
    EXPECT_EQ(EvalScript(Html(), "(function(){activateMenu('p1_menu', 1);"
                                 "var i=document.getElementById('p1_menu_1');"
                                 "return i.style.display + ' ' + (i.naturalWidth > 0);})()"),
              "inline true")
        << "the strip with \"Move up\" highlighted shows";
    RunFor(std::chrono::milliseconds(200));
    SaveShot(m_frame->Frame(), "pages-menu-open");

    // Moves, a rotation and a deletion through the pictures' menus.
    ClickMenu(MenuButton("MoveImageUp('p2')"), HINT_PICTURE_MOVED_UP);
    ClickMenu(MenuButton("MoveImageDown('p5')"), HINT_PICTURE_MOVED_DOWN);
    ClickMenu(MenuButton("RotateImageRight('p3')"), HINT_PICTURE_ROTATED_RIGHT);
    ClickMenu(MenuButton("DeleteImage('p4')"), HINT_PICTURE_DELETED);
    const std::vector<CString> expectedOrder{m_pictures[1], m_pictures[0], m_pictures[2], m_pictures[5],
                                             m_pictures[4], m_pictures[6], m_pictures[7], m_pictures[8],
                                             m_pictures[9], m_pictures[10], m_pictures[11]};
    EXPECT_EQ(Order(project), expectedOrder);
    EXPECT_EQ(project.GetCurrentGallery()->GetPicture(2)->GetRotation(), 1);

    // The gallery's title: quotes, an ampersand and a line break.
    const std::string title = MenuButton("EditText('gallery.display_name'");
    ASSERT_FALSE(title.empty()) << PageText();
    wxTEST_DIALOG(ClickMenu(title, HINT_TEXT_EDITED), CAnswer<CDlgEditTextProperty>([](CDlgEditTextProperty* d) {
                      d->GetTextCtrl()->SetValue("Summer \"by the sea\" & sun\nsecond line");
                      return PressOk(d);
                  }));
    // The footer link.
    const std::string link = MenuButton("EditReference(");
    ASSERT_FALSE(link.empty());
    wxTEST_DIALOG(ClickMenu(link, HINT_TEXT_EDITED), CAnswer<CDlgEditHref>([](CDlgEditHref* d) {
                      d->GetUrlCtrl()->SetValue("https://example.org/home?a=1&b=2");
                      d->GetTextCtrl()->SetValue("Back home");
                      return PressOk(d);
                  }));
    // Hide the thumbnails' labels.
    wxTEST_DIALOG(m_window->GetLogic().OnToolbarCommand(ID_PAGE_VISIBILITY),
                  CAnswer<CDlgVisibility>([](CDlgVisibility* d) {
                      const int captions = d->GetList()->FindString("Captions");
                      EXPECT_NE(captions, wxNOT_FOUND);
                      d->GetList()->Check(static_cast<unsigned>(captions), false);
                      return PressOk(d);
                  }));
    ASSERT_TRUE(WaitForPage(Html()));

    // Another layout and style, as the toolbar's drop-downs choose them.
    m_window->OnDropDownChoice(ID_TOOLBAR_LAYOUT, MenuPosition(m_window->GetLogic().GetMenus().layouts, L"Tiles"));
    EXPECT_EQ(project.GetCurrentGallery()->GetCurrentTemplate().GetName(), L"Tiles");
    m_window->OnDropDownChoice(ID_TOOLBAR_STYLE, MenuPosition(m_window->GetLogic().GetMenus().styles, L"Night"));
    EXPECT_EQ(project.GetCurrentGallery()->GetCurrentStyle().GetName(), L"Night");
    EXPECT_EQ(m_standIn.lastMenus.styles, m_window->GetLogic().GetMenus().styles) << "the frame's menus follow";
    {
        const std::unique_ptr<wxMenu> styles = m_window->MakeDropDownMenu(ID_TOOLBAR_STYLE);
        const int night = styles->FindItem("Night");
        ASSERT_NE(night, wxNOT_FOUND);
        EXPECT_TRUE(styles->IsChecked(night));
        EXPECT_FALSE(styles->IsChecked(styles->FindItem("Daylight")));
        const std::unique_ptr<wxMenu> layouts = m_window->MakeDropDownMenu(ID_TOOLBAR_LAYOUT);
        EXPECT_TRUE(layouts->IsChecked(layouts->FindItem("Tiles")));
    }

    // A text signature on every size class, as the frame's Signature command does.
    {
        CDlgTextStamp signature(m_window, project.GetCurrentGallery()->GetTextStamps().data(), CGallery::GetStampCount());
        wxTEST_DIALOG(signature.ShowModal(), CAnswer<CDlgTextStamp>([](CDlgTextStamp* d) {
                          for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
                          {
                              d->GetSizeClasses()->SetSelection(sizeClass);
                              d->OnSizeClassChosen();
                              d->GetTextCtrl()->SetValue("(c) Test\nSecond line");
                          }
                          return PressOk(d);
                      }));
    }
    m_window->GetLogic().UpdateView(HINT_PROJECT_LOADED, &project);
    ASSERT_TRUE(WaitForPage(Html()));
    SaveShot(m_frame->Frame(), "pages-edited");

    const std::string edited = PageText();
    EXPECT_NE(edited.find("Summer \"by the sea\" &amp; sun<br>second line"), std::string::npos) << edited;
    EXPECT_NE(edited.find("https://example.org/home?a=1&amp;b=2"), std::string::npos);
    EXPECT_NE(edited.find("Back home"), std::string::npos);

    project.Save(path);
    CloseWindow();

    // Reopened, everything is as it was left.
    CGalleryProject reopened;
    reopened.Open(path);
    EXPECT_EQ(Order(reopened), expectedOrder);
    const CGallery& gallery = *reopened.GetCurrentGallery();
    EXPECT_EQ(gallery.GetPicture(2)->GetRotation(), 1);
    EXPECT_EQ(gallery.GetCurrentTemplate().GetName(), L"Tiles");
    EXPECT_EQ(gallery.GetCurrentStyle().GetName(), L"Night");
    EXPECT_EQ(gallery.GetTextStamps()[0].m_text, L"(c) Test\r\nSecond line");
    OpenWindow(reopened);
    const std::string again = PageText();
    EXPECT_NE(again.find("Summer \"by the sea\" &amp; sun<br>second line"), std::string::npos) << again;
    EXPECT_NE(again.find("https://example.org/home?a=1&amp;b=2"), std::string::npos);
    EXPECT_EQ(EvalScript(Html(), "document.querySelectorAll('.no-labels').length"), "1") << "captions stay hidden";
    SaveShot(m_frame->Frame(), "pages-reopened");

    // The deployed site shows the same.
    const std::string site = m_folder / "site";
    reopened.GetDeploySettings().SetFolder(CString(site));
    CDeploySession session(reopened);
    session.Start(nullptr);
    session.Wait();
    ASSERT_EQ(session.GetError(), nullptr) << CGenericException::Describe(*session.GetError());
    const std::string index = ReadText(site + "/index.html");
    EXPECT_NE(index.find("Summer \"by the sea\" & sun</br>second line"), std::string::npos) << index;
    EXPECT_NE(index.find("https://example.org/home?a=1&b=2"), std::string::npos);
    EXPECT_NE(index.find("no-labels"), std::string::npos) << "captions hidden on the site too";
    EXPECT_NE(index.find("Night"), std::string::npos) << "the chosen style's folder";
}

TEST_F(ViewPagesWindowTest, ABrokenTemplateShowsTheErrorPageWithoutBridgeCalls)
{
    CGalleryProject project;
    MakeProject(project);
    m_folder.Write("Templates/Tiles/index.html",
                   "<html><body>\n<%nosuch <img src=x onerror=\"window.external.DeleteImage('p1')\"> %>\n</body></html>\n");
    OpenWindow(project);
    SelectLayout(project, L"Tiles");
    m_standIn.codes.clear();
    m_window->GetLogic().UpdateView(HINT_PROJECT_LOADED, &project);
    ASSERT_TRUE(WaitForPage(Html()));
    RunFor(std::chrono::milliseconds(500));
    EXPECT_EQ(EvalScript(Html(), "document.images.length"), "0");
    const std::string text = EvalScript(Html(), "document.body.innerText");
    EXPECT_NE(text.find("Error occured during layout loading:"), std::string::npos) << text;
    EXPECT_NE(text.find("Tiles/index.html"), std::string::npos);
    EXPECT_NE(text.find("onerror=\"window.external.DeleteImage('p1')\">"), std::string::npos) << "shown as text";
    std::vector<int> calls = m_standIn.codes;
    calls.erase(std::remove(calls.begin(), calls.end(), HINT_STYLE_SELECTED), calls.end());
    EXPECT_TRUE(calls.empty()) << "no page command came from the error page";
    EXPECT_EQ(project.GetCurrentGallery()->GetPictureCount(), 12);
    SaveShot(m_frame->Frame(), "pages-error");
}

// A gallery's title, a caption and the footer's link text are HTML by
// design and may come in a project file from anyone. What their scripts do
// by themselves changes nothing, however often the page is rendered; the
// user's click on the same command does what it says.
TEST_F(ViewPagesWindowTest, ScriptsInPageTextDoNotActForTheUser)
{
    CGalleryProject project;
    MakeProject(project);
    CGallery& gallery = *project.GetCurrentGallery();
    const CString calls = L"external.DeleteImage('p1'); external.MoveImageUp('p2'); external.RotateImageLeft('p3');";
    gallery.SetVariable(L"gallery", L"display_name",
                        CVariant(CString(L"Trip <img src=x onerror=\"" + calls + L"\">")));
    gallery.SetVariable(L"gallery", L"footer_text",
                        CVariant(CString(L"Home <img src=y onerror=\"setTimeout(function () {" + calls + L"}, 50)\">")));
    gallery.GetPicture(0)->SetVariable(
        L"caption", CVariant(CString(L"Sea<script>" + calls + L" setInterval(function () {" + calls + L"}, 40);</script>")));
    OpenWindow(project);
    RunFor(std::chrono::milliseconds(800));
    // Rendered again, as after any edit: the scripts run again.
    m_window->GetLogic().UpdateView(HINT_PROJECT_LOADED, &project);
    ASSERT_TRUE(WaitForPage(Html()));
    RunFor(std::chrono::milliseconds(500));

    EXPECT_EQ(gallery.GetPictureCount(), 12);
    std::vector<CString> order = m_pictures;
    if (gallery.IsAddToFront()) std::reverse(order.begin(), order.end());
    EXPECT_EQ(Order(project), order);
    EXPECT_EQ(gallery.GetPicture(2)->GetRotation(), 0);
    EXPECT_EQ(m_standIn.Count(HINT_PICTURE_DELETED) + m_standIn.Count(HINT_PICTURE_MOVED_UP) +
                  m_standIn.Count(HINT_PICTURE_ROTATED_LEFT),
              0);

    ClickMenu(MenuButton("DeleteImage('p1')"), HINT_PICTURE_DELETED);
    EXPECT_EQ(gallery.GetPictureCount(), 11) << "the user's click deletes one picture";
    SaveShot(m_frame->Frame(), "pages-hostile-text");
}

namespace {

// Clicks twice where the pointer is, through the display, without moving
// it: the second click when the first one's command has been carried out
// and the page it brings has reached the moment when says.
void ClickTwice(CHTMLView& html, const std::function<int()>& commands,
                const std::function<int()>& committed, ESecondClick when)
{
    const int commandsBefore = commands();
    const int committedBefore = committed();
    wxUIActionSimulator user;
    user.MouseClick();
    ASSERT_TRUE(RunUntil([&] { return commands() > commandsBefore; })) << "the first click acts";
    if (when == ESecondClick::AsTheNewPageComes)
    {
        ASSERT_TRUE(RunUntil([&] { return committed() > committedBefore; }));
    }
    else if (when == ESecondClick::OnTheNewPage)
    {
        ASSERT_TRUE(WaitForPage(html));
    }
    user.MouseClick();
}

} // namespace

// Rotate clicked twice on a picture's card, the pointer resting on the
// button, turns the picture twice, however soon the second click follows
// the first: the page drawn after the first turn shows the card's menu
// under the pointer, and a click made while that page is on its way
// reaches it.
TEST_F(ViewPagesWindowTest, RotateClickedTwiceTurnsThePictureTwice)
{
    CGalleryProject project;
    MakeProject(project);
    OpenWindow(project);
    CGallery& gallery = *project.GetCurrentGallery();
    const std::string button = MenuButton("RotateImageRight('p1')");
    ASSERT_EQ(button, "p1_menu_4") << PageText();
    // Onto the card, then onto the button, as a hand goes.
    const auto pointAtRotate = [&] {
        double card[4];
        double strip[4];
        if (!Box("document.getElementById('p1')", card)) return false;
        RealPointerMoveTo(Html(), static_cast<int>((card[0] + card[2]) / 2), static_cast<int>((card[1] + card[3]) / 2));
        if (!RunUntil([&] { return Box("document.getElementById('p1_menu_0').offsetWidth &&"
                                       " document.getElementById('p1_menu_0')", strip); }))
            return false;
        RealPointerMoveTo(Html(), static_cast<int>(strip[0] + (strip[2] - strip[0]) * 3.5 / 5),
                          static_cast<int>((strip[1] + strip[3]) / 2));
        return RunUntil([&] { return ShownMenuImage("p1_menu") == button; });
    };
    for (const ESecondClick when : kSecondClicks)
    {
        SCOPED_TRACE(Describe(when));
        ASSERT_TRUE(WaitForPage(Html()));
        const int rotation = gallery.GetPicture(0)->GetRotation();
        const int before = m_standIn.Count(HINT_PICTURE_ROTATED_RIGHT);
        ASSERT_TRUE(pointAtRotate());

        ClickTwice(Html(), [&] { return m_standIn.Count(HINT_PICTURE_ROTATED_RIGHT); },
                   [&] { return CommittedPages(); }, when);
        EXPECT_TRUE(RunUntil([&] { return m_standIn.Count(HINT_PICTURE_ROTATED_RIGHT) == before + 2; },
                             std::chrono::seconds(5)))
            << m_standIn.Count(HINT_PICTURE_ROTATED_RIGHT) - before << " turn(s)";
        ASSERT_TRUE(WaitForPage(Html()));
        EXPECT_EQ(gallery.GetPicture(0)->GetRotation(), (rotation + 2) % 4);
        EXPECT_EQ(m_standIn.Count(HINT_LINK_FOLLOWED), 0) << "a click fell through to the picture's link";
        EXPECT_EQ(ShownMenuImage("p1_menu"), button) << "the menu is where the pointer rests";
    }
    SaveShot(m_frame->Frame(), "pages-rotated-twice", [&] { pointAtRotate(); });
}

// "Next" on a picture page clicked twice goes two pictures on, also when
// the second click comes while the next page is being made or shown.
TEST_F(ViewPagesWindowTest, NextClickedTwiceGoesTwoPicturesOn)
{
    CGalleryProject project;
    MakeProject(project);
    OpenWindow(project);
    ClickMenu("p1", HINT_LINK_FOLLOWED);
    const auto shownPicture = [&] {
        return EvalScript(Html(), "(function () { var up = document.querySelector('.picnav .up');"
                                  " return up ? up.textContent.trim() : ''; })()");
    };
    ASSERT_EQ(shownPicture(), "1 / 12") << PageText();
    int picture = 1;
    for (const ESecondClick when : kSecondClicks)
    {
        SCOPED_TRACE(Describe(when));
        double next[4];
        ASSERT_TRUE(Box("document.querySelector('.picnav .next')", next));
        RealPointerMoveTo(Html(), static_cast<int>((next[0] + next[2]) / 2), static_cast<int>((next[1] + next[3]) / 2));
        const int before = m_standIn.Count(HINT_LINK_FOLLOWED);
        ClickTwice(Html(), [&] { return m_standIn.Count(HINT_LINK_FOLLOWED); },
                   [&] { return CommittedPages(); }, when);
        EXPECT_TRUE(RunUntil([&] { return m_standIn.Count(HINT_LINK_FOLLOWED) == before + 2; },
                             std::chrono::seconds(5)))
            << m_standIn.Count(HINT_LINK_FOLLOWED) - before << " step(s)";
        ASSERT_TRUE(WaitForPage(Html()));
        picture += 2;
        EXPECT_EQ(shownPicture(), std::to_string(picture) + " / 12");
    }
    SaveShot(m_frame->Frame(), "pages-next-twice");
}

// The pencil of an editable text shows beside the text, never over a
// letter of it: the centred caption of a picture page and the title at the
// page's left edge, where there is no room before the text.
TEST_F(ViewPagesWindowTest, AnEditPencilCoversNoLetterOfItsText)
{
    CGalleryProject project;
    MakeProject(project);
    project.GetCurrentGallery()->GetPicture(0)->SetVariable(L"caption", CVariant(L"Boats at dawn"));
    OpenWindow(project);
    ClickMenu("p1", HINT_LINK_FOLLOWED);
    for (const char* text : {"photo_caption", "gallery_display_name"})
    {
        SCOPED_TRACE(text);
        const std::string element = std::string("document.getElementById('") + text + "')";
        double box[4];
        ASSERT_TRUE(Box(element, box)) << PageText();
        RealPointerMoveTo(Html(), static_cast<int>((box[0] + box[2]) / 2), static_cast<int>((box[1] + box[3]) / 2));
        const std::string menu = std::string(text) + "_menu";
        ASSERT_TRUE(RunUntil([&] { return ShownMenuImage(menu) == menu + "_0"; })) << "the pencil shows";
        double pencil[4];
        double letter[4];
        ASSERT_TRUE(Box("document.getElementById('" + menu + "_0')", pencil));
        // The first letter's own box, from the text's first character.
        ASSERT_TRUE(Box("(function () { var walk = document.createTreeWalker(" + element +
                            ", NodeFilter.SHOW_TEXT); var node; while ((node = walk.nextNode()) &&"
                            " !node.data.trim()); if (!node) return null; var range = document.createRange();"
                            " var at = node.data.search(/\\S/); range.setStart(node, at);"
                            " range.setEnd(node, at + 1); return range; })()",
                        letter));
        EXPECT_TRUE(pencil[2] <= letter[0] || letter[2] <= pencil[0] || pencil[3] <= letter[1] ||
                    letter[3] <= pencil[1])
            << "pencil " << pencil[0] << "," << pencil[1] << " - " << pencil[2] << "," << pencil[3] << "; letter "
            << letter[0] << "," << letter[1] << " - " << letter[2] << "," << letter[3];
        const int width = std::atoi(EvalScript(Html(), "String(document.documentElement.clientWidth)").c_str());
        EXPECT_GE(pencil[0], 0);
        EXPECT_LE(pencil[2], width);
        EXPECT_GE(pencil[1], 0);
        // Still under the hand: the pointer goes onto it and it lights.
        RealPointerMoveTo(Html(), static_cast<int>((pencil[0] + pencil[2]) / 2),
                          static_cast<int>((pencil[1] + pencil[3]) / 2));
        EXPECT_TRUE(RunUntil([&] { return ShownMenuImage(menu) == menu + "_1"; })) << ShownMenuImage(menu);
        SaveShot(m_frame->Frame(), std::string("pages-pencil-") + text, [&] {
            RealPointerMoveTo(Html(), static_cast<int>((pencil[0] + pencil[2]) / 2),
                              static_cast<int>((pencil[1] + pencil[3]) / 2));
        });
    }
}

// Moves the workers' word to the UI thread and into the view, as the main
// frame does.
class CMadeToView : public CCoverListener
{
public:
    CMadeToView(CViewPagesWindow*& window, CGalleryProject& project) : m_window(window), m_project(project) {}
    void OnCoverMade(const CString& target) override
    {
        ++m_posted;
        wxTheApp->CallAfter([this, target] {
            ++m_delivered;
            if (m_window) m_window->GetLogic().UpdateProject(HINT_COVER_MADE, CNotificationArgument(target), &m_project);
        });
    }
    // Every word posted has reached the UI thread (none is left to arrive
    // after this listener is gone).
    bool AllDelivered() const { return m_delivered == m_posted.load(); }

private:
    CViewPagesWindow*& m_window;
    CGalleryProject& m_project;
    std::atomic<int> m_posted{0};
    int m_delivered = 0;
};

// The page comes at once with a placeholder in each picture's place; the
// pictures take their places as the workers make them, in the same page.
TEST_F(ViewPagesWindowTest, PicturesReplaceTheirPlaceholdersInThePageShown)
{
    CGalleryProject project;
    MakeProject(project);
    CMadeToView toView(m_window, project);
    CCoverWorkers workers(2, &toView);
    project.SetCoverWorkers(&workers);
    workers.Hold(true);
    OpenWindow(project);

    // The pictures' slots: p1, p2, ... (their menus' strips are p1_menu_1...).
    const std::string shownPictures = "[...document.querySelectorAll('img[id^=p]')].filter(i => /^p[0-9]+$/.test(i.id))";
    const std::string waiting = EvalScript(Html(), "document.querySelectorAll('img[" +
                                                       std::string(kPictureWaitAttribute) + "]').length");
    EXPECT_EQ(waiting, EvalScript(Html(), shownPictures + ".length")) << "every picture waits";
    EXPECT_NE(waiting, "0");
    EXPECT_EQ(EvalScript(Html(), shownPictures + ".every(i => i.src.startsWith('data:') && i.naturalWidth > 0)"),
              "true")
        << "placeholders show";
    SaveShot(m_frame->Frame(), "pages-placeholders");
    const std::uint64_t page = Html().GetPageSerial();
    EvalScript(Html(), "window.placeholderMark = 1");

    workers.Hold(false);
    EXPECT_TRUE(RunUntil([&] {
        return EvalScript(Html(), shownPictures + ".every(i => i.src.startsWith('file:') && i.complete && "
                                                  "i.naturalWidth > 0)") == "true";
    })) << EvalScript(Html(), "document.body.innerHTML");
    EXPECT_EQ(Html().GetPageSerial(), page) << "no page was loaded again";
    EXPECT_EQ(EvalScript(Html(), "String(window.placeholderMark)"), "1") << "the same document";
    SaveShot(m_frame->Frame(), "pages-pictures-made");
    workers.WaitAll();
    EXPECT_TRUE(RunUntil([&] { return toView.AllDelivered(); }));
    CloseWindow();
    project.SetCoverWorkers(nullptr);
}

namespace {

// The picture page's links that step through the gallery.
enum class EStep
{
    Next,
    Previous,
};

// How the user's two clicks on a link come: as a double click, or as two
// clicks, the second when the first one's command has been carried out and
// the page it brings has reached a moment of its coming.
struct STwoClicks
{
    bool doubleClick;
    ESecondClick second;
};

constexpr STwoClicks kTwoClicks[] = {{true, ESecondClick::BeforeTheNewPage},
                                     {false, ESecondClick::BeforeTheNewPage},
                                     {false, ESecondClick::AsTheNewPageComes},
                                     {false, ESecondClick::OnTheNewPage}};

// The pages view over the project's picture workers, as in the program:
// each picture of a page shows a placeholder until its worker has made it.
// A test may hold the next pictures on their workers (HoldPictures); the
// fixture lets them go, and waits for the workers' word to reach the view,
// when the test ends, early or not.
class ViewPagesPictureWorkersTest : public ViewPagesWindowTest,
                                    public testing::WithParamInterface<std::tuple<EStep, STwoClicks>>
{
protected:
    ViewPagesPictureWorkersTest()
    {
        MakeProject(m_project);
        m_toView = std::make_unique<CMadeToView>(m_window, m_project);
        m_workers = std::make_unique<CCoverWorkers>(2, m_toView.get());
        m_project.SetCoverWorkers(m_workers.get());
    }
    ~ViewPagesPictureWorkersTest() override
    {
        m_held.reset();
        m_workers->WaitAll();
        EXPECT_TRUE(RunUntil([&] { return m_toView->AllDelivered(); }));
        CloseWindow();
        m_project.SetCoverWorkers(nullptr);
        m_workers.reset();
    }

    // From now on, every picture waits on its worker just before it is made.
    void HoldPictures() { m_held.emplace(); }
    void ReleasePictures() { m_held.reset(); }

    // Whether the picture page shows its picture, made and loaded.
    bool PictureShown()
    {
        return EvalScript(Html(), "(function () { var i = document.getElementById('photo'); return !!i &&"
                                  " !i.hasAttribute('" + std::string(kPictureWaitAttribute) +
                                      "') && i.src.startsWith('file:') && i.complete && i.naturalWidth > 0; })()") ==
               "true";
    }
    // The picture page's "n / count".
    std::string ShownPicture()
    {
        return EvalScript(Html(), "(function () { var up = document.querySelector('.picnav .up');"
                                  " return up ? up.textContent.trim() : ''; })()");
    }

    CGalleryProject m_project;
    std::unique_ptr<CMadeToView> m_toView;
    std::unique_ptr<CCoverWorkers> m_workers;
    std::optional<CHeldPictures> m_held;
};

void PrintTo(EStep step, std::ostream* out)
{
    *out << (step == EStep::Next ? "Next" : "Previous");
}

void PrintTo(const STwoClicks& clicks, std::ostream* out)
{
    *out << (clicks.doubleClick ? "a double click" : std::string("the second click ") + Describe(clicks.second));
}

std::string StepName(const testing::TestParamInfo<std::tuple<EStep, STwoClicks>>& info)
{
    const auto& [step, clicks] = info.param;
    std::string name = step == EStep::Next ? "Next" : "Previous";
    if (clicks.doubleClick) return name + "DoubleClicked";
    switch (clicks.second)
    {
    case ESecondClick::BeforeTheNewPage: return name + "SecondClickBeforeTheNewPage";
    case ESecondClick::AsTheNewPageComes: return name + "SecondClickAsTheNewPageComes";
    case ESecondClick::OnTheNewPage: return name + "SecondClickOnTheNewPage";
    }
    return name;
}

} // namespace

// A picture page's Next (or Previous) clicked twice goes two pictures on
// while the next picture is still being made, however long that takes: the
// page that the first click brings shows a placeholder for it, and the
// second click acts there, as a click on a link, never as the start of a
// selection of the link's word.
TEST_P(ViewPagesPictureWorkersTest, TwoClicksOnAStepLinkGoTwoPicturesWhileTheNextIsMade)
{
    const auto& [step, clicks] = GetParam();
    OpenWindow(m_project);
    const int from = step == EStep::Next ? 5 : 8;
    const int to = step == EStep::Next ? from + 2 : from - 2;
    ClickMenu("p" + std::to_string(from), HINT_LINK_FOLLOWED);
    ASSERT_TRUE(RunUntil([&] { return PictureShown(); })) << PageText();
    ASSERT_EQ(ShownPicture(), std::to_string(from) + " / 12");

    HoldPictures();
    const std::string linkElement = step == EStep::Next ? "document.querySelector('.picnav .next')"
                                                        : "document.querySelector('.picnav .prev')";
    double link[4];
    ASSERT_TRUE(Box(linkElement, link));
    const int x = static_cast<int>((link[0] + link[2]) / 2);
    const int y = static_cast<int>((link[1] + link[3]) / 2);
    RealPointerMoveTo(Html(), x, y);
    const int before = m_standIn.Count(HINT_LINK_FOLLOWED);
    const auto steps = [&] { return m_standIn.Count(HINT_LINK_FOLLOWED) - before; };
    if (clicks.doubleClick)
        wxUIActionSimulator().MouseDblClick();
    else
        ClickTwice(Html(), steps, [&] { return CommittedPages(); }, clicks.second);

    // Both clicks act while the picture they lead to is still held.
    EXPECT_TRUE(RunUntil([&] { return steps() == 2; })) << steps() << " step(s)";
    ASSERT_TRUE(WaitForPage(Html()));
    EXPECT_EQ(ShownPicture(), std::to_string(to) + " / 12");
    EXPECT_EQ(EvalScript(Html(), "String(getSelection())"), "") << "a word of the page is selected";
    // The placeholder takes the room the picture will: the link stays
    // under the pointer, and a click meant for it cannot land on the
    // picture (whose own link goes on to the next one).
    ASSERT_TRUE(Box(linkElement, link));
    EXPECT_TRUE(link[0] <= x && x <= link[2] && link[1] <= y && y <= link[3])
        << "the link moved to " << link[0] << "," << link[1] << " - " << link[2] << "," << link[3];

    ReleasePictures();
    EXPECT_TRUE(RunUntil([&] { return PictureShown(); })) << PageText();
    EXPECT_EQ(ShownPicture(), std::to_string(to) + " / 12");
    EXPECT_EQ(steps(), 2);
    SaveShot(m_frame->Frame(), "pages-" + StepName(testing::TestParamInfo<ParamType>(GetParam(), 0)));
}

INSTANTIATE_TEST_SUITE_P(Steps, ViewPagesPictureWorkersTest,
                         testing::Combine(testing::Values(EStep::Next, EStep::Previous), testing::ValuesIn(kTwoClicks)),
                         StepName);
