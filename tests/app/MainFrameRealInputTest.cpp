// The main window driven as a user drives it, with the keyboard and the
// pointer through the display: the menus, the real file dialog, the
// toolbars; the program's own questions are answered with wx/testing.h.

// Standard headers
#include <filesystem>
#include <fstream>
#include <string>

// Third-party
#include <gtest/gtest.h>

// wx
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

// Ours
#include "WindowTestSupport.h"
#include "app/HTMLView.h"
#include "app/MainFrame.h"
#include "app/ViewPages.h"
#include "support/ReadBytes.h"
#include "support/ScopedKeyStore.h"

namespace {

class MainFrameRealInputTest : public testing::Test
{
protected:
    // Shows the program's window with the default project open, its pages
    // shown, and the pointer over it.
    CMainFrame* StartFrame()
    {
        auto* frame = new CMainFrame(m_settings, {});
        frame->Show();
        frame->Start();
        frame->Raise();
        EXPECT_TRUE(RunUntil([&] { return frame->IsShownOnScreen(); }));
        EXPECT_TRUE(WaitForPage(static_cast<CViewPagesWindow*>(frame->GetPanes().PagesWindow())->GetHtmlView()));
        wxUIActionSimulator().MouseMove(frame->GetScreenRect().GetPosition() + wxPoint(300, 300));
        RunFor(std::chrono::milliseconds(100));
        return frame;
    }

    CScopedKeyStore m_store;
    CScratchFolder m_documents;
    std::string m_folder = m_documents / "Orvelstrand";
    CString m_defaultPath = CString(m_folder + "/My Orvelstrand.gallery");
    CMainFrameSettings m_settings{m_defaultPath};
};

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
    if (!RunUntil([&] { return dialog->IsShownOnScreen(); }))
        return wxID_NONE;
    // The name field has the focus with the name but its extension
    // selected, as the dialog opens.
    RunFor(std::chrono::milliseconds(300));
    if (shown)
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

// File > Save As through the menu's keys.
void PressSaveAs()
{
    wxUIActionSimulator user;
    user.Char('f', wxMOD_ALT);
    RunFor(std::chrono::milliseconds(300));
    user.Char('a');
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
    wxTEST_DIALOG(
        {
            PressSaveAs();
            RunUntil([&] { return reshown; });
        },
        CAnswer<wxFileDialog>([](wxFileDialog* d) { return TypeIntoFileDialog(d, "Holidays"); }),
        CAnswer<wxMessageDialog>([&](wxMessageDialog* d) {
            asked = d->GetMessage();
            return wxID_NO;
        }),
        CAnswer<wxFileDialog>([&](wxFileDialog* d) {
            const int ended = TypeIntoFileDialog(d, "", &reshownAt);
            reshown = true;
            return ended;
        }));
    EXPECT_EQ(reshownAt, wxString::FromUTF8(holidays)) << "shown again at the file it would write";
    EXPECT_NE(asked.Find("\"" + wxString::FromUTF8(holidays) + "\""), wxNOT_FOUND) << asked;
    EXPECT_EQ(ReadBytes(holidays), "<the holidays project/>");
    EXPECT_EQ(frame->GetTitle(), "Orvelstrand - My Orvelstrand");

    bool replaced = false;
    wxTEST_DIALOG(
        {
            PressSaveAs();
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

} // namespace
