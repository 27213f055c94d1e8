// The pages view in its window, with the real WebKit pane: the user's
// edits through the page's menus and the view's dialogs, kept through save
// and reopen and written the same way into the deployed site.

#include "BuildPaths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// wx
#include <wx/app.h>
#include <wx/checklst.h>
#include <wx/menu.h>
#include <wx/choice.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "app/DlgEditing.h"
#include "app/DlgStamp.h"
#include "app/HTMLView.h"
#include "app/ViewPages.h"
#include "app/WindowTestSupport.h"
#include "gallery/CoverWorkers.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "gallery/PictureInfo.h"
#include "generation/DeploySession.h"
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
};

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
