// A project whose pictures are away (their files renamed, as when a disk is
// not there), met as the user meets it: the notice of the main window when
// it opens, and the question before a deployment, answered both ways.

// Standard headers
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// POSIX
#include <dlfcn.h>

// Third-party
#include <glib-object.h>
#include <gtest/gtest.h>

// wx
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/infobar.h>
#include <wx/msgdlg.h>
// After msgdlg.h, which declares the base it builds on.
#include <wx/generic/msgdlgg.h>
#include <wx/radiobut.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

// Ours
#include "WindowTestSupport.h"
#include "app/MainFrame.h"
#include "app/StaticSplitter.h"
#include "app/ViewPages.h"
#include "app/WizardDeploy.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "generation/DeploySession.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"
#include "views/MissingContentNotice.h"
#include "views/RecentProjects.h"
#include "views/ViewNotifications.h"
#include "views/WizardPageIds.h"
#include "views/WizardServices.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What GTK shows of the main window's notice: wx's native info bar keeps
// its label and its close button as GTK widgets of its own.
class CInfoBarProbe
{
public:
    CInfoBarProbe()
    {
        Find(m_contentArea, "gtk_info_bar_get_content_area");
        Find(m_actionArea, "gtk_info_bar_get_action_area");
        Find(m_children, "gtk_container_get_children");
        Find(m_labelText, "gtk_label_get_text");
        Find(m_translate, "gtk_widget_translate_coordinates");
        Find(m_allocation, "gtk_widget_get_allocation");
        Find(m_preferredWidth, "gtk_widget_get_preferred_width");
        Find(m_heightForWidth, "gtk_widget_get_preferred_height_for_width");
    }
    bool Ok() const
    {
        return m_contentArea && m_actionArea && m_children && m_labelText && m_translate && m_allocation &&
               m_preferredWidth && m_heightForWidth;
    }

    // The text the bar shows.
    wxString Text(wxInfoBar* bar) const
    {
        void* label = FindWidget(m_contentArea(bar->GetHandle()), "GtkLabel");
        return label ? wxString::FromUTF8(m_labelText(label)) : wxString();
    }
    // Where the bar's close button is on the screen; empty when it has none.
    wxRect CloseButton(wxInfoBar* bar) const
    {
        void* button = FindWidget(m_actionArea(bar->GetHandle()), "GtkButton");
        if (!button)
            return wxRect();
        SAllocation box{};
        m_allocation(button, &box);
        int x = 0;
        int y = 0;
        if (!m_translate(button, bar->GetHandle(), 0, 0, &x, &y))
            return wxRect();
        return wxRect(bar->GetScreenPosition() + wxPoint(x, y), wxSize(box.width, box.height));
    }

    // Whether the bar's text is shown whole: its label was given at least
    // the width it needs and the height its lines take at that width, and
    // lies inside the bar. Empty when it is; else what is cut.
    std::string LabelCut(wxInfoBar* bar) const
    {
        void* label = FindWidget(m_contentArea(bar->GetHandle()), "GtkLabel");
        if (!label)
            return "no label";
        SAllocation box{};
        m_allocation(label, &box);
        int minimum = 0;
        int natural = 0;
        m_preferredWidth(label, &minimum, &natural);
        int lines = 0;
        int linesNatural = 0;
        m_heightForWidth(label, box.width, &lines, &linesNatural);
        int x = 0;
        int y = 0;
        m_translate(label, bar->GetHandle(), 0, 0, &x, &y);
        if (box.width < minimum || x + box.width > bar->GetSize().x)
            return "the label needs " + std::to_string(minimum) + " pixels and was given " +
                   std::to_string(box.width) + " at " + std::to_string(x) + " in a bar of " +
                   std::to_string(bar->GetSize().x);
        if (box.height < lines || y < 0 || y + box.height > bar->GetSize().y)
            return "the label's lines take " + std::to_string(lines) + " pixels and it was given " +
                   std::to_string(box.height) + " at " + std::to_string(y) + " in a bar of " +
                   std::to_string(bar->GetSize().y);
        return std::string();
    }

private:
    struct SAllocation
    {
        int x, y, width, height;
    };
    template <class F> static void Find(F& function, const char* name)
    {
        function = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    }
    // The first widget of that type at or below widget.
    void* FindWidget(void* widget, const char* type) const
    {
        if (!widget)
            return nullptr;
        if (std::string(G_OBJECT_TYPE_NAME(widget)) == type)
            return widget;
        if (!g_type_is_a(G_OBJECT_TYPE(widget), g_type_from_name("GtkContainer")))
            return nullptr;
        GList* children = m_children(widget);
        void* found = nullptr;
        for (GList* child = children; child && !found; child = child->next)
            found = FindWidget(child->data, type);
        g_list_free(children);
        return found;
    }

    void* (*m_contentArea)(void*) = nullptr;
    void* (*m_actionArea)(void*) = nullptr;
    GList* (*m_children)(void*) = nullptr;
    const char* (*m_labelText)(void*) = nullptr;
    int (*m_translate)(void*, void*, int, int, int*, int*) = nullptr;
    void (*m_allocation)(void*, SAllocation*) = nullptr;
    void (*m_preferredWidth)(void*, int*, int*) = nullptr;
    void (*m_heightForWidth)(void*, int, int*, int*) = nullptr;
};

// A real click at the middle of a rectangle of the screen.
void RealClick(const wxRect& where)
{
    wxUIActionSimulator user;
    user.MouseMove(where.GetLeftTop() + where.GetSize() / 2);
    user.MouseClick();
}

// A real click on a button of ours, once it can take one.
void RealClick(wxWindow* button)
{
    ASSERT_TRUE(RunUntil([&] { return button->IsShownOnScreen() && button->IsEnabled(); })) << button->GetLabel();
    wxGetTopLevelParent(button)->Raise();
    RealClick(button->GetScreenRect());
}

// The main window opened on the project, once its notice shows; null
// (and a failure) when it does not.
CMainFrame* StartAndTell(CMainFrameSettings& settings, const CString& project)
{
    settings.Open();
    CMainFrame* frame = StartMainFrame(settings, project);
    wxInfoBar* notice = frame->GetMissingContentNotice();
    if (RunUntil([&] { return notice->IsShownOnScreen(); })) return frame;
    ADD_FAILURE() << "the open tells";
    CloseAndWait(frame);
    return nullptr;
}

// The notice's text is shown whole, in a bar no wider than the window.
void ExpectShownWhole(const CInfoBarProbe& gtk, CMainFrame* frame)
{
    wxInfoBar* notice = frame->GetMissingContentNotice();
    std::string cut;
    EXPECT_TRUE(RunUntil([&] {
        cut = gtk.LabelCut(notice);
        return cut.empty();
    })) << cut;
    EXPECT_LE(notice->GetSize().x, frame->GetClientSize().x);
}

// A question box as the user sees it, for the screenshots: wx's test hook
// answers the real one before GTK has made it, so an equal box of wx's
// own is built and shown in its place.
class CShownQuestion : public wxGenericMessageDialog
{
public:
    explicit CShownQuestion(wxMessageDialog* asked)
        : wxGenericMessageDialog(asked->GetParent(), asked->GetMessage(), asked->GetCaption(),
                                 asked->GetMessageDialogStyle())
    {
        // Back from GTK's mnemonic marks to wx's, which this box shows.
        wxString yes = asked->GetYesLabel();
        wxString no = asked->GetNoLabel();
        yes.Replace("_", "&");
        no.Replace("_", "&");
        SetYesNoLabels(yes, no);
        DoCreateMsgdialog();
    }
};

void ShotOfQuestion(wxMessageDialog* asked, const std::string& name)
{
    CShownQuestion shown(asked);
    shown.Show();
    RunUntil([&] { return shown.IsShownOnScreen(); });
    SaveShot(&shown, name);
    shown.Hide();
}

// Pictures made now in <scratch>/disk/trip, saved in a project; then the
// folder is renamed, as when its disk is not there, and only the last
// picture is put back in a new folder of the old name.
class MissingContentFixture
{
protected:
    explicit MissingContentFixture(const std::string& pictures = "disk/trip") : m_pictures(m_scratch / pictures)
    {
        fs::create_directories(m_pictures);
        CGalleryProject project;
        project.Open(m_trip);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            const std::string path = m_pictures + "/" + name;
            testpictures::SaveAs(testpictures::Stripes(800, 600, {{30, 120, 200}, {220, 80, 40}}), path, "jpg");
            project.GetGallery(project.GetRootGalleryIndex())->AddPicture(CString::FromUtf8(path));
        }
        project.Save(m_trip);
        fs::rename(m_pictures, m_pictures + "-away");
        fs::create_directories(m_pictures);
        fs::rename(m_pictures + "-away/c.jpg", m_pictures + "/c.jpg");
    }

    CScopedKeyStore m_store;
    CScratchFolder m_scratch;
    CString m_trip = CString::FromUtf8(m_scratch / "Trip.gallery");
    // Two levels below the project: a renamed folder there is not where a
    // moved picture is looked for.
    std::string m_pictures;
};

class MissingContentRealInputTest : public MissingContentFixture, public testing::Test
{
protected:
    // The recent list holds a project that misses nothing, "Home", before
    // Trip opens from the command line.
    CMainFrame* StartWithTrip()
    {
        CGalleryProject home;
        home.Open(m_home);
        m_settings.Open();
        CRecentProjects recent;
        recent.Add(m_home, CRecentProjects::kMaxCount);
        recent.Save(m_settings);

        return StartMainFrame(m_settings, m_trip);
    }

    // File, then the one recent project it lists (above Exit), through the
    // keys: Alt+F, Up to Exit, Up to the project, Enter.
    void OpenTheOtherRecentProject(wxFrame* frame)
    {
        ASSERT_TRUE(OpenMenuWithKeys(frame, 'f')) << "Alt+F opened the File menu";
        wxUIActionSimulator user;
        user.Char(WXK_UP);
        user.Char(WXK_UP);
        user.Char(WXK_RETURN);
    }

    CString m_home = CString::FromUtf8(m_scratch / "Home.gallery");
    CMainFrameSettings m_settings{CString::FromUtf8(m_scratch / "Orvelstrand/My Orvelstrand.gallery")};
};

// The open tells, in the bar over the panes, how many pictures are missing
// and where, once: saving and refreshing leave the bar as it is; opening a
// project that misses nothing takes it away; opening Trip again tells again;
// closed by the user, it stays closed until the next open.
TEST_F(MissingContentRealInputTest, TheOpenTellsOnceInTheWindowsNotice)
{
    const CInfoBarProbe gtk;
    ASSERT_TRUE(gtk.Ok());
    CMainFrame* frame = StartWithTrip();
    wxInfoBar* notice = frame->GetMissingContentNotice();
    ASSERT_TRUE(RunUntil([&] { return notice->IsShownOnScreen(); })) << "the open tells";
    const wxString told = gtk.Text(notice);
    const CMissingContent missing = frame->GetLogic().GetProject().GetMissingContent();
    EXPECT_EQ(missing.m_pictureCount, 2);
    EXPECT_EQ(told, wxString(CMissingContentNotice::AtOpen(missing).GetString()));
    EXPECT_NE(told.Find(wxString::FromUTF8(m_pictures)), wxNOT_FOUND) << told;
    EXPECT_NE(told.Find("2"), wxNOT_FOUND) << told;
    // The panes make room for it and keep their proportions.
    EXPECT_EQ(frame->GetVerticalSplitter()->GetPosition().y, notice->GetSize().y);
    SaveShot(frame, "missing-notice-at-open");

    // Ctrl+S: saved, nothing more said.
    fs::last_write_time(m_trip.ToUtf8(), fs::file_time_type::clock::now() - 1h);
    const auto before = fs::last_write_time(m_trip.ToUtf8());
    wxUIActionSimulator user;
    user.Char('s', wxMOD_CONTROL);
    ASSERT_TRUE(RunUntil([&] { return fs::last_write_time(m_trip.ToUtf8()) != before; })) << "Ctrl+S saved";
    EXPECT_TRUE(notice->IsShown());
    EXPECT_EQ(gtk.Text(notice), told);

    OpenTheOtherRecentProject(frame);
    ASSERT_TRUE(RunUntil([&] { return frame->GetTitle() == "Orvelstrand - Home"; })) << frame->GetTitle();
    EXPECT_TRUE(RunUntil([&] { return !notice->IsShown(); })) << "Home misses nothing";

    OpenTheOtherRecentProject(frame);
    ASSERT_TRUE(RunUntil([&] { return frame->GetTitle() == "Orvelstrand - Trip"; })) << frame->GetTitle();
    ASSERT_TRUE(RunUntil([&] { return notice->IsShownOnScreen(); })) << "opened again, Trip tells again";
    EXPECT_EQ(gtk.Text(notice), told);

    // Closed by the user's click, it stays closed as the project is saved
    // and the views refresh.
    wxRect close;
    ASSERT_TRUE(RunUntil([&] {
        close = gtk.CloseButton(notice);
        return !close.IsEmpty();
    }));
    RealClick(close);
    ASSERT_TRUE(RunUntil([&] { return !notice->IsShown(); })) << "the close button closes it";
    fs::last_write_time(m_trip.ToUtf8(), fs::file_time_type::clock::now() - 1h);
    const auto closedAt = fs::last_write_time(m_trip.ToUtf8());
    user.Char('s', wxMOD_CONTROL);
    ASSERT_TRUE(RunUntil([&] { return fs::last_write_time(m_trip.ToUtf8()) != closedAt; }));
    frame->GetPanes().Pages().UpdateView(HINT_PROJECT_LOADED, &frame->GetLogic().GetProject());
    EXPECT_FALSE(notice->IsShown());
    ASSERT_TRUE(CloseAndWait(frame));
}

// A notice that names a deep folder is shown whole, on as many lines as it
// takes: on one line it would be cut off at the window's edge.
class MissingContentDeepFolderTest : public MissingContentFixture, public testing::Test
{
protected:
    MissingContentDeepFolderTest()
        : MissingContentFixture("disk/" + std::string(70, 'p') + "/" + std::string(70, 'q') + "/" +
                                std::string(70, 'r') + "/trip")
    {
    }
    CMainFrameSettings m_settings{CString::FromUtf8(m_scratch / "Orvelstrand/My Orvelstrand.gallery")};
};

TEST_F(MissingContentDeepFolderTest, TheNoticeWrapsInsideTheWindow)
{
    const CInfoBarProbe gtk;
    ASSERT_TRUE(gtk.Ok());
    CMainFrame* frame = StartAndTell(m_settings, m_trip);
    ASSERT_NE(frame, nullptr);
    wxInfoBar* notice = frame->GetMissingContentNotice();
    EXPECT_NE(gtk.Text(notice).Find(wxString::FromUTF8(m_pictures)), wxNOT_FOUND) << gtk.Text(notice);
    ExpectShownWhole(gtk, frame);
    SaveShot(frame, "missing-notice-deep-folder");
    ASSERT_TRUE(CloseAndWait(frame));
}

// A project naming some 300 styles that are away, one of them by a key of
// 200,000 characters: the notice names a few and counts the rest, does not
// grow wider than the window, and its close button stays in sight and
// closes it.
class MissingContentManyStylesTest : public testing::Test
{
protected:
    MissingContentManyStylesTest()
    {
        std::string pageStyles;
        for (int i = 0; i < 300; ++i)
            pageStyles += "<page_style name=\"page" + std::to_string(i) + "\" style=\"/gone/Styles/Style" +
                          std::to_string(i) + ".xml\"/>";
        std::ofstream(m_trip.ToUtf8()) << "<project><gallery index=\"0\"><style css=\"/gone/Styles/" +
                                              std::string(200000, 'k') + ".xml\"/><picture_list/>" + pageStyles +
                                              "</gallery></project>";
    }

    CScopedKeyStore m_store;
    CScratchFolder m_scratch;
    CString m_trip = CString::FromUtf8(m_scratch / "Styles away.gallery");
    CMainFrameSettings m_settings{CString::FromUtf8(m_scratch / "Orvelstrand/My Orvelstrand.gallery")};
};

TEST_F(MissingContentManyStylesTest, TheNoticeKeepsItsCloseButton)
{
    const CInfoBarProbe gtk;
    ASSERT_TRUE(gtk.Ok());
    CMainFrame* frame = StartAndTell(m_settings, m_trip);
    ASSERT_NE(frame, nullptr);
    wxInfoBar* notice = frame->GetMissingContentNotice();
    EXPECT_NE(gtk.Text(notice).Find("and 298 more are away from /gone/Styles"), wxNOT_FOUND) << gtk.Text(notice);
    ExpectShownWhole(gtk, frame);
    wxRect close;
    const wxRect window = frame->GetScreenRect();
    ASSERT_TRUE(RunUntil([&] {
        close = gtk.CloseButton(notice);
        return !close.IsEmpty() && window.Contains(close);
    })) << "the close button at " << close.x << "," << close.y << " " << close.width << "x" << close.height
        << " in the window at " << window.x << "," << window.y << " " << window.width << "x" << window.height;
    SaveShot(frame, "missing-notice-many-styles");
    RealClick(close);
    EXPECT_TRUE(RunUntil([&] { return !notice->IsShown(); })) << "the close button closes it";
    ASSERT_TRUE(CloseAndWait(frame));
}

// The deployment wizard over Trip, read from its file: Next on the deploy
// page asks first. Stop writes nothing into the chosen folder and leaves the
// page ready for Next; going on deploys the site.
class MissingContentDeployRealInputTest : public MissingContentFixture, public testing::Test
{
protected:
    void TearDown() override
    {
        if (m_dialog)
            m_dialog->Destroy();
        RunUntil([&] { return !wxTopLevelWindows.Find(m_dialog); });
        m_run.reset();
        m_session.reset();
    }

    CGalleryProject m_project;
    std::unique_ptr<CDeploySession> m_session;
    std::unique_ptr<CDeploySessionRun> m_run;
    CWizardPropSheetDeployDialog* m_dialog = nullptr;
};

TEST_F(MissingContentDeployRealInputTest, ADeploymentAsksFirstAndStopWritesNothing)
{
    m_project.Open(m_trip);
    const fs::path site = m_scratch / "site";
    fs::create_directories(site);
    m_session = std::make_unique<CDeploySession>(m_project);
    m_run = std::make_unique<CDeploySessionRun>(*m_session);
    CDeploySessionRun& run = *m_run;
    m_dialog = new CWizardPropSheetDeployDialog(nullptr, run);
    m_dialog->Start();
    m_dialog->Show();
    m_dialog->Raise();
    ASSERT_TRUE(RunUntil([&] { return m_dialog->IsShownOnScreen(); }));
    const auto current = [&] { return m_dialog->Logic().Sheet().GetCurrentId(); };

    RealClick(wxWindow::FindWindowByName("folder", m_dialog->PageWindow(IDD_DEPLOY_DESTINATION)));
    ASSERT_TRUE(RunUntil([&] {
        auto* folder = dynamic_cast<wxRadioButton*>(
            wxWindow::FindWindowByName("folder", m_dialog->PageWindow(IDD_DEPLOY_DESTINATION)));
        return folder && folder->GetValue();
    }));
    RealClick(m_dialog->NextButton());
    ASSERT_TRUE(RunUntil([&] { return current() == IDD_SELECT_FOLDER; }));
    auto* folder =
        dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("folder", m_dialog->PageWindow(IDD_SELECT_FOLDER)));
    ASSERT_NE(folder, nullptr);
    wxUIActionSimulator user;
    RealClick(folder);
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == folder; }));
    user.Char('a', wxMOD_CONTROL);
    user.Text(site.string().c_str());
    ASSERT_TRUE(RunUntil([&] { return folder->GetValue() == wxString::FromUTF8(site.string()); }))
        << folder->GetValue();
    RealClick(m_dialog->NextButton());
    ASSERT_TRUE(RunUntil([&] { return current() == IDD_DEPLOY_TO_FOLDER; }));
    wxCheckBox* browser =
        dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName("open", m_dialog->PageWindow(IDD_DEPLOY_TO_FOLDER)));
    ASSERT_NE(browser, nullptr);
    // No web browser at the end: the box is unticked as a user does.
    if (browser->GetValue()) {
        RealClick(browser);
        ASSERT_TRUE(RunUntil([&] { return !m_dialog->Logic().DeployToFolder().IsOpenBrowserChecked(); }));
    }

    // Stop. A run that starts without asking ends the wait as well.
    wxString asked;
    bool answered = false;
    wxTEST_DIALOG(
        {
            RealClick(m_dialog->NextButton());
            RunUntil([&] { return answered || run.IsRunning(); });
        },
        CAnswer<wxMessageDialog>([&](wxMessageDialog* d) {
            asked = d->GetMessage();
            // GTK's mnemonic marks (_) in place of ours (&).
            EXPECT_EQ(d->GetYesLabel(), wxT("_Deploy anyway"));
            EXPECT_EQ(d->GetNoLabel(), wxT("_Stop"));
            ShotOfQuestion(d, "missing-deploy-question");
            answered = true;
            return wxID_NO;
        }));
    ASSERT_TRUE(answered) << "Next asks first";
    const CString expected = CMissingContentNotice::BeforeDeploy(m_project.GetMissingContent(),
                                                                 CMissingContentNotice::EDestination::Folder);
    EXPECT_EQ(asked, wxString(expected.GetString()));
    EXPECT_NE(asked.Find(wxString::FromUTF8(m_pictures)), wxNOT_FOUND) << asked;
    EXPECT_EQ(current(), IDD_DEPLOY_TO_FOLDER);
    EXPECT_TRUE(m_dialog->NextButton()->IsEnabled()) << "the page is ready for Next again";
    EXPECT_TRUE(m_dialog->BackButton()->IsEnabled());
    EXPECT_FALSE(run.IsRunning());
    EXPECT_TRUE(fs::is_empty(site)) << "nothing is written after Stop";
    SaveShot(m_dialog, "missing-deploy-stopped");

    // Deploy anyway.
    answered = false;
    wxTEST_DIALOG(
        {
            RealClick(m_dialog->NextButton());
            RunUntil([&] { return answered; });
        },
        CAnswer<wxMessageDialog>([&](wxMessageDialog*) {
            answered = true;
            return wxID_YES;
        }));
    ASSERT_TRUE(answered);
    ASSERT_TRUE(RunUntil([&] { return m_dialog->FinishButton()->IsEnabled() || current() == IDD_DEPLOY_ERROR; },
                         120s));
    ASSERT_EQ(current(), IDD_DEPLOY_TO_FOLDER);
    EXPECT_TRUE(fs::exists(site / "index.html"));
    SaveShot(m_dialog, "missing-deploy-done");
}

} // namespace
