// The main window driven as a user drives it, with the keyboard and the
// pointer through the display: the menus, the real file dialog, the
// toolbars; the program's own questions are answered with wx/testing.h.

// Standard headers
#include <filesystem>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

// POSIX
#include <dlfcn.h>
#include <fstream>
#include <string>

// Third-party
#include <glib-object.h>
#include <gtest/gtest.h>

// wx
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/infobar.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

// Ours
#include "ProgramRun.h"
#include "WindowTestSupport.h"
#include "app/HTMLView.h"
#include "app/MainFrame.h"
#include "app/Panel.h"
#include "app/StaticSplitter.h"
#include "app/DlgEditing.h"
#include "app/DlgStamp.h"
#include "app/ToolBarWithCombo.h"
#include "views/MainFrameCommands.h"
#include "app/ViewGalleriesWindow.h"
#include "app/ViewPages.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "views/ViewPagesMenus.h"
#include "support/ReadBytes.h"
#include "support/ScopedKeyStore.h"

namespace {

// The few GTK calls the tests need to see what GTK shows of its own (the
// tips are GTK windows, not wx ones), looked up in the library wx already
// loaded.
class CGtkProbe
{
public:
    CGtkProbe()
    {
        Find(m_listToplevels, "gtk_window_list_toplevels");
        Find(m_getMapped, "gtk_widget_get_mapped");
        Find(m_nthItem, "gtk_toolbar_get_nth_item");
        Find(m_getAllocation, "gtk_widget_get_allocation");
        Find(m_getWindow, "gtk_widget_get_window");
        Find(m_getOrigin, "gdk_window_get_origin");
        Find(m_binChild, "gtk_bin_get_child");
        Find(m_windowFocus, "gtk_window_get_focus");
        Find(m_moveWindow, "gtk_window_move");
    }
    bool Ok() const
    {
        return m_listToplevels && m_getMapped && m_nthItem && m_getAllocation && m_getWindow && m_getOrigin &&
               m_binChild && m_windowFocus && m_moveWindow;
    }
    // Moves a shown top-level window, a native dialog too, which wx would
    // size to its own record of it.
    void MoveWindow(wxWindow* window, int x, int y) const { m_moveWindow(window->GetHandle(), x, y); }
    // The type of the widget that has the keys inside a window ("" for none).
    std::string FocusType(wxWindow* window) const
    {
        void* focus = m_windowFocus(window->GetHandle());
        return focus ? G_OBJECT_TYPE_NAME(focus) : "";
    }

    // The screen rectangles of GTK's tip windows on screen now.
    std::vector<wxRect> ShownTips() const
    {
        std::vector<wxRect> tips;
        GList* windows = m_listToplevels();
        for (GList* w = windows; w; w = w->next) {
            if (std::string(G_OBJECT_TYPE_NAME(w->data)) == "GtkTooltipWindow" && m_getMapped(w->data))
                tips.push_back(ScreenRect(w->data));
        }
        g_list_free(windows);
        return tips;
    }
    // The screen rectangle of a menu's item while its menu is mapped.
    wxRect ItemRect(wxMenuItem* item) const
    {
        void* widget = item->GetMenuItem();
        return widget && m_getMapped(widget) ? ScreenRect(widget) : wxRect();
    }
    // The screen rectangle of a toolbar's tool (tools are no windows).
    wxRect ToolRect(wxToolBar* bar, int position) const
    {
        // wx puts the GTK toolbar in a box of its own.
        void* toolbar = bar->GetHandle();
        if (std::string(G_OBJECT_TYPE_NAME(toolbar)) != "GtkToolbar")
            toolbar = m_binChild(toolbar);
        void* item = toolbar ? m_nthItem(toolbar, position) : nullptr;
        return item ? ScreenRect(item) : wxRect();
    }

private:
    struct SAllocation
    {
        int x, y, width, height;
    };
    template <class F>
    static void Find(F& function, const char* name)
    {
        function = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    }
    wxRect ScreenRect(void* widget) const
    {
        SAllocation box{};
        m_getAllocation(widget, &box);
        int x = 0;
        int y = 0;
        if (void* window = m_getWindow(widget))
            m_getOrigin(window, &x, &y);
        // A widget with a window of its own is placed at the window's origin.
        const bool own = G_OBJECT_TYPE_NAME(widget) == std::string("GtkTooltipWindow");
        return own ? wxRect(x, y, box.width, box.height) : wxRect(x + box.x, y + box.y, box.width, box.height);
    }

    GList* (*m_listToplevels)() = nullptr;
    int (*m_getMapped)(void*) = nullptr;
    void* (*m_nthItem)(void*, int) = nullptr;
    void (*m_getAllocation)(void*, SAllocation*) = nullptr;
    void* (*m_getWindow)(void*) = nullptr;
    int (*m_getOrigin)(void*, int*, int*) = nullptr;
    void* (*m_binChild)(void*) = nullptr;
    void* (*m_windowFocus)(void*) = nullptr;
    void (*m_moveWindow)(void*, int, int) = nullptr;
};

class MainFrameRealInputTest : public testing::Test
{
protected:
    // Shows the program's window with the default project open, its pages
    // shown, and the pointer over it.
    CMainFrame* StartFrame()
    {
        CMainFrame* frame = StartMainFrame(m_settings, {});
        RunFor(std::chrono::milliseconds(100));
        return frame;
    }

    CScopedKeyStore m_store;
    CScratchFolder m_documents;
    std::string m_folder = m_documents / "Orvelstrand";
    CString m_defaultPath = CString(m_folder + "/My Orvelstrand.gallery");
    CMainFrameSettings m_settings{m_defaultPath};
};

// The title GTK shows on a dialog's window.
wxString GtkTitle(wxDialog* dialog)
{
    using GetTitle = const char* (*)(void*);
    const auto getTitle = reinterpret_cast<GetTitle>(dlsym(RTLD_DEFAULT, "gtk_window_get_title"));
    const char* title = getTitle ? getTitle(dialog->GetHandle()) : nullptr;
    return title ? wxString::FromUTF8(title) : wxString();
}

// Types a name into the system's file dialog and presses Enter (or, for an
// empty name, Escape); the dialog's end code. shown, when given, gets the
// path the dialog showed as it opened.
int TypeIntoFileDialog(wxFileDialog* dialog, const wxString& name, wxString* shown = nullptr)
{
    int ended = wxID_NONE;
    dialog->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        ended = event.GetId();
        event.Skip();
    });
    dialog->Show();
    dialog->Raise();
    // Typed once the name field has the keys.
    const CGtkProbe gtk;
    if (!RunUntil([&] { return dialog->IsShownOnScreen() && gtk.FocusType(dialog) == "GtkFileChooserEntry"; }))
        return wxID_NONE;
    // The dialog fills in the folder it opened at a moment later.
    if (shown && RunUntil([&] { return !dialog->GetPath().empty(); }))
        *shown = dialog->GetPath();
    wxUIActionSimulator user;
    if (name.empty()) {
        user.Char(WXK_ESCAPE);
    } else {
        user.Char('a', wxMOD_CONTROL);
        user.Text(name.utf8_str());
        user.Char(WXK_RETURN);
    }
    RunUntil([&] { return ended != wxID_NONE; });
    dialog->Hide();
    return ended;
}

// File > Save As through the menu's keys: Alt+F, then A once the menu is
// open.
void PressSaveAs(wxFrame* frame)
{
    ASSERT_TRUE(OpenMenuWithKeys(frame, 'f')) << "Alt+F opened the File menu";
    wxUIActionSimulator().Char('a');
}

// Typing "Holidays" beside Holidays.gallery: the program asks about
// Holidays.gallery, the file it would write. No keeps that project and
// shows the dialog again; Yes replaces it and it becomes the open project.
TEST_F(MainFrameRealInputTest, SaveAsAsksBeforeReplacingTheProjectItWrites)
{
    CMainFrame* frame = StartFrame();
    const std::string holidays = m_folder + "/Holidays.gallery";
    std::ofstream(holidays, std::ios::binary) << "<the holidays project/>";

    wxString asked;
    bool reshown = false;
    wxString reshownAt;
    wxString title;
    wxTEST_DIALOG(
        {
            PressSaveAs(frame);
            RunUntil([&] { return reshown; });
        },
        CAnswer<wxFileDialog>([&](wxFileDialog* d) {
            title = GtkTitle(d);
            return TypeIntoFileDialog(d, "Holidays");
        }),
        CAnswer<wxMessageDialog>([&](wxMessageDialog* d) {
            asked = d->GetMessage();
            return wxID_NO;
        }),
        CAnswer<wxFileDialog>([&](wxFileDialog* d) {
            const int ended = TypeIntoFileDialog(d, "", &reshownAt);
            reshown = true;
            return ended;
        }));
    EXPECT_EQ(title, wxT("Save the project as")) << "the dialog says what it is for";
    EXPECT_EQ(reshownAt, wxString::FromUTF8(holidays)) << "shown again at the file it would write";
    EXPECT_NE(asked.Find("\"" + wxString::FromUTF8(holidays) + "\""), wxNOT_FOUND) << asked;
    EXPECT_EQ(ReadBytes(holidays), "<the holidays project/>");
    EXPECT_EQ(frame->GetTitle(), "Orvelstrand - My Orvelstrand");

    bool replaced = false;
    wxTEST_DIALOG(
        {
            PressSaveAs(frame);
            RunUntil([&] { return replaced && frame->GetTitle() == "Orvelstrand - Holidays"; });
        },
        CAnswer<wxFileDialog>([](wxFileDialog* d) { return TypeIntoFileDialog(d, "Holidays"); }),
        CAnswer<wxMessageDialog>([&](wxMessageDialog* d) {
            replaced = true;
            d->SetPosition(wxPoint(60, 60));
            return wxID_YES;
        }));
    EXPECT_EQ(frame->GetTitle(), "Orvelstrand - Holidays");
    EXPECT_NE(ReadBytes(holidays), "<the holidays project/>");
    EXPECT_EQ(frame->GetLogic().GetRecentProjects().Current(), CString(holidays));
    // The page names the project by its new file at once.
    CHTMLView& pages = static_cast<CViewPagesWindow*>(frame->GetPanes().PagesWindow())->GetHtmlView();
    EXPECT_TRUE(RunUntil([&] {
        return WaitForPage(pages) && EvalScript(pages, "document.body.innerText").find("Holidays") != std::string::npos;
    })) << EvalScript(pages, "document.body.innerText");
    SaveShot(frame, "main-frame-saved-as");
    ASSERT_TRUE(CloseAndWait(frame));
}

// Un-maximised (as the window shows without a window manager), the window
// takes a share of the work area, centred, and can never shrink to a
// strip.
TEST_F(MainFrameRealInputTest, UnmaximisedTheWindowKeepsAShareOfTheScreen)
{
    CMainFrame* frame = StartFrame();
    frame->Restore();
    const wxRect area = wxDisplay(0u).GetClientArea();
    const SFrameRect restored = RestoredFrameRect({area.x, area.y, area.width, area.height});
    EXPECT_TRUE(RunUntil([&] { return frame->GetSize() == wxSize(restored.width, restored.height); }))
        << frame->GetSize().x << "x" << frame->GetSize().y;
    EXPECT_GE(frame->GetSize().x, area.width / 2);
    EXPECT_GE(frame->GetSize().y, area.height / 2);
    EXPECT_EQ(frame->GetPosition(), wxPoint(restored.x, restored.y));

    frame->SetSize(wxSize(268, 25));
    RunFor(std::chrono::milliseconds(200));
    EXPECT_GE(frame->GetSize().x, 640);
    EXPECT_GE(frame->GetSize().y, 480);
    SaveShot(frame, "main-frame-restored");
    ASSERT_TRUE(CloseAndWait(frame));
}

// A project whose layout and style are away (named beside it, their files
// not there): each drop-down the user opens from the pages toolbar shows
// them checked and marked missing, and the stand-ins shown meanwhile as
// ordinary choices; a click on the checked entry keeps them.
TEST_F(MainFrameRealInputTest, TheDropDownsShowTheKeptLayoutAndStyleAndAClickKeepsThem)
{
    const std::string travel = m_folder + "/Templates/Travel.xml";
    const std::string sea = m_folder + "/Styles/Sea.xml";
    std::filesystem::create_directories(m_folder);
    std::ofstream(m_defaultPath.ToUtf8()) << "<project><gallery index=\"0\"><style template=\"" << travel
                                          << "\" css=\"" << sea << "\"/><picture_list/></gallery></project>";
    const CGtkProbe gtk;
    ASSERT_TRUE(gtk.Ok());
    CMainFrame* frame = StartFrame();
    // The open's notice moves the panes, toolbar and all, down.
    wxWindow* notice = frame->GetMissingContentNotice();
    ASSERT_TRUE(RunUntil([&] {
        return notice->IsShownOnScreen() && frame->GetVerticalSplitter()->GetPosition().y == notice->GetSize().y;
    }));
    const CGallery& gallery = *frame->GetLogic().GetProject().GetCurrentGallery();
    auto* pages = static_cast<CViewPagesWindow*>(frame->GetPanes().PagesWindow());
    CToolBarWithCombo* bar = pages->GetToolBar();
    ASSERT_TRUE(bar);

    const struct
    {
        int tool;
        int kept;
        const char* keptLabel;
        const char* standIn;
    } dropDowns[] = {
        {ID_TOOLBAR_LAYOUT, ID_LAYOUT_KEPT, "Travel (missing)", "Mosaic"},
        {ID_TOOLBAR_STYLE, ID_STYLE_KEPT, "Sea (missing)", "Daylight"},
    };
    for (const auto& dropDown : dropDowns) {
        SCOPED_TRACE(dropDown.keptLabel);
        // What the open menu shows, read as it opens; then the user clicks
        // the checked entry.
        std::vector<std::pair<wxString, bool>> shown;
        bool clicked = false;
        const auto onOpen = [&](wxMenuEvent& event) {
            event.Skip();
            wxMenu* menu = event.GetMenu();
            if (!menu || !shown.empty())
                return;
            for (wxMenuItem* item : menu->GetMenuItems())
                shown.emplace_back(item->GetItemLabelText(), item->IsChecked());
            wxMenuItem* kept = menu->FindItem(ToWindowId(dropDown.kept));
            if (!kept)
                return;
            bar->CallAfter([&gtk, kept, &clicked] {
                wxRect where;
                if (!RunUntil([&] { return !(where = gtk.ItemRect(kept)).IsEmpty(); }))
                    return;
                wxUIActionSimulator user;
                user.MouseMove(where.GetLeftTop() + where.GetSize() / 2);
                RunFor(std::chrono::milliseconds(50));
                user.MouseClick();
                clicked = true;
            });
        };
        bar->Bind(wxEVT_MENU_OPEN, onOpen);
        const wxRect tool = gtk.ToolRect(bar, bar->GetToolPos(ToWindowId(dropDown.tool)));
        ASSERT_FALSE(tool.IsEmpty());
        wxUIActionSimulator user;
        user.MouseMove(tool.GetLeftTop() + tool.GetSize() / 2);
        user.MouseClick();
        // The menu runs its own loop inside the toolbar's click: this wait
        // looks again only once the choice has been carried out.
        const bool answered = RunUntil([&] { return clicked; });
        bar->Unbind(wxEVT_MENU_OPEN, onOpen);
        const auto entry = [&](const char* label) {
            for (const auto& [text, checked] : shown)
                if (text == label)
                    return std::optional<bool>(checked);
            return std::optional<bool>();
        };
        EXPECT_EQ(entry(dropDown.keptLabel), std::optional<bool>(true)) << "the kept one, checked";
        EXPECT_EQ(entry(dropDown.standIn), std::optional<bool>(false)) << "the stand-in, an ordinary choice";
        EXPECT_TRUE(answered) << "the checked entry was clicked";
    }
    EXPECT_EQ(gallery.GetMissingTemplateKey(), CString(travel));
    std::vector<CString> styles;
    gallery.GetMissingStyleKeys(styles);
    EXPECT_EQ(styles, std::vector<CString>{CString(sea)});
    ASSERT_TRUE(CloseAndWait(frame));
    std::ifstream saved(m_defaultPath.ToUtf8());
    const std::string written((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("template=\"" + travel + "\""), std::string::npos) << written;
    EXPECT_NE(written.find("css=\"" + sea + "\""), std::string::npos) << written;
}

// Rests the pointer on the tool until its tip shows and clicks it; the
// dialog of type T the tool opens is put below the tool, where GTK shows
// the tip, and the pointer rests on for longer than a tip takes to come
// (half a second in GTK): no tip may show over the dialog, nor once it has
// closed with the pointer still resting there. Moved off the tool and back,
// the pointer brings the tip again.
template <class T>
void ExpectTipGoneWhileItsDialogIsUp(CToolBarWithCombo* bar, int position, const std::string& shot)
{
    const CGtkProbe gtk;
    ASSERT_TRUE(gtk.Ok());
    const wxRect tool = gtk.ToolRect(bar, position);
    ASSERT_FALSE(tool.IsEmpty());
    const int id = bar->GetToolByPos(position)->GetId();
    const wxString tip = bar->GetToolShortHelp(id);
    ASSERT_FALSE(tip.empty());

    wxUIActionSimulator user;
    user.MouseMove(tool.GetLeftTop() + wxPoint(4, 4));
    RunFor(std::chrono::milliseconds(50));
    user.MouseMove(tool.GetLeftTop() + tool.GetSize() / 2);
    ASSERT_TRUE(RunUntil([&] { return !gtk.ShownTips().empty(); })) << "the tip shows";

    bool tipOverDialog = true;
    bool shown = false;
    wxTEST_DIALOG(
        {
            user.MouseClick();
            RunUntil([&] { return shown; });
        },
        CAnswer<T>([&](T* d) {
            d->SetPosition(tool.GetLeftTop() + wxPoint(0, tool.height));
            d->Show();
            d->Raise();
            RunUntil([&] { return d->IsShownOnScreen(); });
            printf("tips at dialog ready: %zu\n", gtk.ShownTips().size());
            wxUIActionSimulator().MouseMove(wxGetMousePosition() + wxPoint(1, 0));
            tipOverDialog = RunUntil([&] { return !gtk.ShownTips().empty(); }, std::chrono::seconds(3));
            SaveShot(d, shot);
            shown = true;
            d->Hide();
            return wxID_CANCEL;
        }));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(tipOverDialog) << shot << ": a tip was shown over the dialog";
    EXPECT_FALSE(RunUntil([&] { return !gtk.ShownTips().empty(); }, std::chrono::seconds(3)))
        << shot << ": a tip was shown after the dialog closed, the pointer resting; the tool's tip: \"" << bar->GetToolShortHelp(id) << "\"";

    user.MouseMove(tool.GetLeftTop() + wxPoint(tool.width / 2, tool.height + 40));
    EXPECT_TRUE(RunUntil([&] { return bar->GetToolShortHelp(id) == tip; })) << "the tool has its tip back";
    user.MouseMove(tool.GetLeftTop() + tool.GetSize() / 2);
    EXPECT_TRUE(RunUntil([&] { return !gtk.ShownTips().empty(); }))
        << "the tip shows again once the pointer comes back";
}

// A tool's tip, shown while the pointer rests on it, is gone once the tool
// is clicked and stays away while the dialog it opens is up: the pages
// view's signature dialog, and the folder view's system folder chooser. On
// a bare display and under a window manager (openbox), which places the
// dialogs itself and moves the keyboard focus to them.
class MainFrameToolTipTest : public MainFrameRealInputTest, public testing::WithParamInterface<bool>
{
};

TEST_P(MainFrameToolTipTest, AToolsTipGoesWhenItsDialogOpens)
{
    std::optional<CWindowManager> manager;
    if (GetParam()) {
        manager.emplace();
        ASSERT_TRUE(manager->IsManaging()) << "openbox took the display over\n" << manager->ErrorOutput();
    }
    CMainFrame* frame = StartFrame();
    auto* pages = static_cast<CViewPagesWindow*>(frame->GetPanes().PagesWindow());
    ASSERT_TRUE(pages->GetToolBar());
    const int signature = pages->GetToolBar()->GetToolPos(ToWindowId(ID_FRAME_SIGNATURE));
    ASSERT_GE(signature, 0);
    ExpectTipGoneWhileItsDialogIsUp<CDlgTextStamp>(pages->GetToolBar(), signature, "signature-dialog-from-toolbar");

    auto* folder = static_cast<CPanel*>(frame->GetPanes().FolderWindow());
    ASSERT_TRUE(folder->GetToolBar());
    ExpectTipGoneWhileItsDialogIsUp<wxDirDialog>(folder->GetToolBar(), 0, "folder-chooser-from-toolbar");
    ASSERT_TRUE(CloseAndWait(frame));
}

// Sees each dialog the program shows modally, and lets it show as it
// would for the user: modal, with its own event loop.
class CModalDialogWatch : public wxModalDialogHook
{
public:
    CModalDialogWatch() { Register(); }
    ~CModalDialogWatch() override { Unregister(); }
    CModalDialogWatch(const CModalDialogWatch&) = delete;
    CModalDialogWatch& operator=(const CModalDialogWatch&) = delete;

    // The dialog shown modally now, or nullptr.
    wxDialog* Current() const { return m_current; }
    int Ended() const { return m_ended; }

protected:
    int Enter(wxDialog* dialog) override
    {
        m_current = dialog;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override
    {
        m_current = nullptr;
        ++m_ended;
    }

private:
    wxDialog* m_current = nullptr;
    int m_ended = 0;
};

// A page's tip (the title of what the pointer rests on, which GTK shows
// for the web view) is gone once a key opens a dialog, and stays away while
// the dialog is up: the dialog runs its own loop within the key's handling,
// where GTK takes no tip away, and GTK brings the tip back as soon as the
// resting hand moves the pointer a little. Ctrl goes down while the pointer
// comes to rest on a card's menu button and the tip shows, then the
// letter; the dialog is moved clear of the pointer, as a dialog need not
// cover it. Once the dialog has closed the page's tips show again.
TEST_P(MainFrameToolTipTest, APagesTipGoesWhenADialogOpens)
{
    std::optional<CWindowManager> manager;
    if (GetParam()) {
        manager.emplace();
        ASSERT_TRUE(manager->IsManaging()) << "openbox took the display over\n" << manager->ErrorOutput();
    }
    CMainFrame* frame = StartFrame();
    CHTMLView& view = static_cast<CViewGalleriesWindow*>(frame->GetPanes().GalleriesWindow())->GetHTMLView();
    ASSERT_TRUE(WaitForPage(view));
    const CGtkProbe gtk;
    ASSERT_TRUE(gtk.Ok());

    struct Case
    {
        const char* shot;
        char key;
        std::function<bool(wxDialog*)> isTheDialog;
    };
    const Case cases[] = {
        {"open-dialog-over-a-pages-tip", 'o', [](wxDialog* d) { return dynamic_cast<wxFileDialog*>(d) != nullptr; }},
        {"new-project-dialog-over-a-pages-tip", 'n',
         [](wxDialog* d) { return dynamic_cast<CDlgNewGallery*>(d) != nullptr; }},
    };
    // Rests the pointer where it is until the tip shows. For a moment after
    // a tip went GTK shows the next one sooner, and at the end of that
    // moment it drops a tip about to show: the hand on the pointer moves
    // it a little, as a user's does.
    const auto tipShows = [&] {
        const auto end = std::chrono::steady_clock::now() + kWaitLimit;
        while (std::chrono::steady_clock::now() < end) {
            if (RunUntil([&] { return !gtk.ShownTips().empty(); }, std::chrono::seconds(2)))
                return true;
            const wxPoint pointer = wxGetMousePosition();
            wxUIActionSimulator().MouseMove(pointer + wxPoint(1, 0));
            wxUIActionSimulator().MouseMove(pointer);
        }
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        wxUIActionSimulator user;
        user.KeyDown(WXK_CONTROL);
        // The card's menu button: its picture has a title.
        int x = 0;
        int y = 0;
        ASSERT_TRUE(HoverMenuButton(view, "gl_0_menu_1", x, y));
        ASSERT_TRUE(tipShows()) << "the page's tip shows";

        CModalDialogWatch dialogs;
        bool looked = false;
        bool tipStayed = true;
        bool tipCameBack = true;
        wxString shownDialog;
        const auto start = std::chrono::steady_clock::now();
        // Looks from the dialog's own loop, once the dialog has the keys,
        // and closes it as the user does, with Escape.
        wxTimer watch;
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            wxDialog* dialog = dialogs.Current();
            if (!dialog || !dialog->IsShownOnScreen() || gtk.FocusType(dialog).empty()) {
                if (dialog && std::chrono::steady_clock::now() - start > kWaitLimit) {
                    watch.Stop();
                    dialog->EndModal(wxID_CANCEL);
                }
                return;
            }
            watch.Stop();
            looked = true;
            shownDialog = dialog->GetClassInfo()->GetClassName();
            if (!c.isTheDialog(dialog))
                ADD_FAILURE() << "another dialog came: " << shownDialog;
            const wxPoint pointer = wxGetMousePosition();
            // GDK's place of a dialog leaves out the frame a window manager
            // draws around it.
            const auto clear = [&] { return !ShownScreenRect(dialog).Inflate(20).Contains(pointer); };
            if (!clear()) {
                const wxRect box = ShownScreenRect(dialog);
                gtk.MoveWindow(dialog, pointer.x - 60 - box.width, box.y);
                EXPECT_TRUE(RunUntil(clear)) << "the dialog moved clear of the pointer";
            }
            tipStayed = RunUntil([&] { return !gtk.ShownTips().empty(); }, std::chrono::seconds(3));
            user.MouseMove(pointer + wxPoint(1, 1));
            user.MouseMove(pointer);
            tipCameBack = RunUntil([&] { return !gtk.ShownTips().empty(); }, std::chrono::seconds(3));
            if (const char* shots = std::getenv("ORV_SHOTS_DIR"); shots && *shots)
                ScreenImage(frame, std::string(shots) + "/" + c.shot + ".png");
            user.Char(WXK_ESCAPE);
        });
        watch.Start(20);
        user.KeyDown(c.key);
        user.KeyUp(c.key);
        user.KeyUp(WXK_CONTROL);
        EXPECT_TRUE(RunUntil([&] { return dialogs.Ended() > 0; })) << "the key opened a dialog and Escape closed it";
        watch.Stop();
        ASSERT_TRUE(looked) << "the dialog got the keys";
        EXPECT_FALSE(tipStayed) << "the page's tip stayed over the " << shownDialog;
        EXPECT_FALSE(tipCameBack) << "the page's tip came back over the " << shownDialog << " as the pointer moved";

        // Off the button and back: the page's tip shows again.
        RealPointerMoveTo(view, 2, 2);
        ASSERT_TRUE(RunUntil([&] { return gtk.ShownTips().empty(); }));
        ASSERT_TRUE(HoverMenuButton(view, "gl_0_menu_1", x, y));
        EXPECT_TRUE(tipShows()) << "the page's tip shows again";
        RealPointerMoveTo(view, 2, 2);
        ASSERT_TRUE(RunUntil([&] { return gtk.ShownTips().empty(); }));
    }
    ASSERT_TRUE(CloseAndWait(frame));
}

INSTANTIATE_TEST_SUITE_P(Display, MainFrameToolTipTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "UnderAWindowManager" : "Bare");
});

} // namespace
