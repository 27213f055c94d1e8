// The window pieces of the main window: table-built toolbars with theme
// pictures, panels, fixed proportional splitters, and the main frame with its
// menus, title and close.

// Standard headers
#include "BuildPaths.h"
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

// Third-party
#include <gtest/gtest.h>

// wx
#include <wx/image.h>
#include <wx/testing.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

// Ours
#include "WindowTestSupport.h"
#include "app/DlgSaveFailed.h"
#include "app/MainFrame.h"
#include "app/Panel.h"
#include "app/StaticSplitter.h"
#include "app/ThemeIcons.h"
#include "app/ToolBarWithCombo.h"
#include "app/ViewFolderWindow.h"
#include "app/ViewGalleriesWindow.h"
#include "app/ViewPages.h"
#include "core/TempFolder.h"
#include "support/ReadBytes.h"
#include "support/ScopedKeyStore.h"
#include "views/MainFrameCommands.h"
#include "views/ViewPagesMenus.h"
#include "views/SplitterLayout.h"
#include "views/ToolBarDescriptor.h"
#include "views/ToolBarIcons.h"

namespace {

TEST(ShellWindowTest, PanelStacksTheToolBarOverItsClient)
{
    CTestFrame frame("Panels", wxSize(1000, 400));
    static const CViewPagesToolBar pagesTable;
    auto* panel = new CPanel(frame.Panel());
    auto* client = new wxPanel(frame.Panel());
    client->SetBackgroundColour(*wxWHITE);
    frame.Fill(panel);

    // Without a toolbar the client takes the whole panel.
    panel->SetClient(client);
    ASSERT_TRUE(RunUntil([&] { return client->GetSize() == panel->GetClientSize(); }));

    CToolBarWithCombo* toolBar = panel->CreateToolBar(pagesTable);
    ASSERT_TRUE(RunUntil([&] { return client->GetPosition().y > 0; }));
    EXPECT_EQ(client->GetPosition().y, toolBar->GetSize().y);
    EXPECT_EQ(client->GetSize().y, panel->GetClientSize().y - toolBar->GetSize().y);
    EXPECT_EQ(panel->CreateToolBar(pagesTable), toolBar);

    ASSERT_EQ(toolBar->GetToolsCount(), 9u);
    const auto rows = pagesTable.GetDescription();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const wxToolBarToolBase* tool = toolBar->GetToolByPos(static_cast<int>(i));
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->GetId(), ToWindowId(rows[i].commandId));
        // Every drop-down, Layout and Style too, shows its arrow.
        EXPECT_EQ(tool->GetKind(), rows[i].kind == TOOLBAR_BUTTON ? wxITEM_NORMAL : wxITEM_DROPDOWN);
        EXPECT_FALSE(tool->GetLabel().empty());
        EXPECT_EQ(tool->GetNormalBitmap().GetSize(), wxSize(24, 24));
    }
    SaveShot(frame, "shell-panel-pages-toolbar");
}

TEST(ShellWindowTest, ToolBarSendsCommandsAndDropDownRequests)
{
    CTestFrame frame("Toolbar");
    static const CViewPagesToolBar pagesTable;
    auto* panel = new CPanel(frame.Panel());
    frame.Fill(panel);
    CToolBarWithCombo* toolBar = panel->CreateToolBar(pagesTable);
    std::vector<int> commands;
    std::vector<int> dropDowns;
    // Both reach the panel's owner.
    frame.Panel()->Bind(wxEVT_TOOL, [&](wxCommandEvent& event) { commands.push_back(FromWindowId(event.GetId())); });
    frame.Panel()->Bind(wxEVT_TOOL_DROPDOWN,
                        [&](wxCommandEvent& event) { dropDowns.push_back(FromWindowId(event.GetId())); });

    for (int command : {57603, 113, 114}) {
        wxCommandEvent click(wxEVT_TOOL, ToWindowId(command));
        click.SetEventObject(toolBar);
        toolBar->HandleWindowEvent(click);
    }
    // Save is a plain button; Layout and Style are wholly drop-downs.
    EXPECT_EQ(commands, std::vector<int>{57603});
    EXPECT_EQ(dropDowns, (std::vector<int>{113, 114}));
}

TEST(ShellWindowTest, IconsComeFromTheThemeOrAreDrawn)
{
    const CString file = CThemeIcons::GetIconFile(327);
    EXPECT_EQ(file, GetProcessTempFolder().GetPath() + IconFileName(327));
    wxImage fromFile(wxString(file.GetString()), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(fromFile.IsOk());
    EXPECT_EQ(fromFile.GetSize(), wxSize(24, 24));

    // An id no theme name stands for gets the drawn shape: not empty, not
    // all one colour.
    const wxImage drawn = CThemeIcons::DrawFallback(1, 24);
    ASSERT_TRUE(drawn.IsOk());
    ASSERT_TRUE(drawn.HasAlpha());
    int opaque = 0;
    for (int i = 0; i < 24 * 24; ++i)
        opaque += drawn.GetAlpha()[i] > 128;
    EXPECT_GT(opaque, 24 * 24 / 2);
    EXPECT_LT(opaque, 24 * 24);
    EXPECT_TRUE(std::filesystem::exists(CThemeIcons::GetIconFile(1).ToUtf8()));

    CThemePictureMenuImages menuImages;
    EXPECT_TRUE(menuImages.GetIconFile(L"no-such-icon-anywhere", 16).IsEmpty());
}

// A toolbar icon the working folder could not keep (a full disk, told once
// by the frame): cut short, emptied, or not written at all. The toolbar gets
// the drawn icon, and no log box of its own tells of the program's file.
TEST(ShellWindowTest, AnIconFileTheWorkingFolderCouldNotKeepIsDrawnWithoutABox)
{
    const struct
    {
        const char* name;
        std::function<void(const std::string& file)> spoil;
    } cases[] = {
        {"cut short", [](const std::string& file) { std::ofstream(file, std::ios::binary) << "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"; }},
        {"emptied", [](const std::string& file) { std::ofstream{file}; }},
        {"not written", [](const std::string& file) { std::filesystem::create_directory(file + ".part"); }},
    };
    int iconId = 9100;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++iconId;
        c.spoil((GetProcessTempFolder().GetPath() + IconFileName(iconId)).ToUtf8());
        CLogRecorder log;
        wxBitmap bitmap;
        EXPECT_NO_THROW(bitmap = CThemeIcons::GetBitmap(iconId, 24));
        ASSERT_TRUE(bitmap.IsOk());
        EXPECT_EQ(bitmap.GetSize(), wxSize(24, 24));
        EXPECT_EQ(log.errors, std::vector<std::string>{});
    }
}

TEST(ShellWindowTest, SplittersKeepTheirProportionsAndCannotBeDragged)
{
    CTestFrame frame("Splitters", wxSize(1000, 700));
    auto* vertical = new CStaticSplitter(frame.Panel());
    auto* horizontal = new CStaticSplitter(vertical);
    auto* left = new wxPanel(vertical);
    auto* top = new wxPanel(horizontal);
    auto* bottom = new wxPanel(horizontal);
    left->SetBackgroundColour(wxColour(0xE0, 0xE8, 0xF0));
    top->SetBackgroundColour(wxColour(0xF0, 0xE8, 0xE0));
    bottom->SetBackgroundColour(wxColour(0xE0, 0xF0, 0xE0));
    vertical->SplitLeftRight(left, horizontal, &CSplitterLayout::PagesSplitPosition);
    horizontal->SplitTopBottom(top, bottom, &CSplitterLayout::ColumnSplitPosition);
    frame.Fill(vertical);
    ASSERT_TRUE(RunUntil([&] { return vertical->IsPlaced() && horizontal->IsPlaced(); }));
    RunFor(std::chrono::milliseconds(100));

    const wxSize size = vertical->GetClientSize();
    EXPECT_EQ(vertical->GetSashPosition(), size.x * 75 / 100);
    EXPECT_TRUE(vertical->IsSashInvisible());
    EXPECT_TRUE(horizontal->IsSashInvisible());
    const wxSize column = horizontal->GetClientSize();
    EXPECT_EQ(horizontal->GetSashPosition(), CSplitterLayout::ColumnSplitPosition({column.x, column.y}));
    const double topShare = double(horizontal->GetSashPosition()) / column.y;
    SaveShot(frame, "shell-splitters");

    frame.Frame()->SetSize(wxSize(1400, 900));
    ASSERT_TRUE(RunUntil([&] { return vertical->GetClientSize().x > size.x + 300; }));
    RunFor(std::chrono::milliseconds(100));
    EXPECT_NEAR(vertical->GetSashPosition(), vertical->GetClientSize().x * 0.75, 2.0);
    EXPECT_NEAR(horizontal->GetSashPosition(), horizontal->GetClientSize().y * topShare, 2.0);
    SaveShot(frame, "shell-splitters-resized");
}

class MainFrameWindowTest : public testing::Test
{
protected:
    CScopedKeyStore m_store;
    CScratchFolder m_documents;
    CString m_defaultPath = CString(m_documents / "Orvelstrand/My Orvelstrand.gallery");
    CMainFrameSettings m_settings{m_defaultPath};
};

TEST_F(MainFrameWindowTest, OpensTheDefaultProjectWithMenusAndSavesOnClose)
{
    auto* frame = new CMainFrame(m_settings, {});
    wxWeakRef<wxFrame> alive(frame);
    frame->Show();
    frame->Start();
    EXPECT_EQ(frame->GetTitle(), "Orvelstrand - My Orvelstrand");
    ASSERT_TRUE(RunUntil([&] { return frame->GetVerticalSplitter()->IsPlaced() && frame->GetHorizontalSplitter()->IsPlaced(); }));
    EXPECT_EQ(frame->GetVerticalSplitter()->GetSashPosition(),
              frame->GetVerticalSplitter()->GetClientSize().x * 75 / 100);

    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->GetMenuCount(), 5u);
    // Only the commands with a handler have shortcuts.
    std::vector<wxString> shortcuts;
    for (std::size_t m = 0; m < bar->GetMenuCount(); ++m) {
        for (const wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) {
            if (const wxAcceleratorEntry* accel = item->GetAccel()) {
                shortcuts.push_back(accel->ToString());
                delete accel;
            }
        }
    }
    EXPECT_EQ(shortcuts, (std::vector<wxString>{"Ctrl+N", "Ctrl+O", "Ctrl+S"}));
    EXPECT_TRUE(bar->FindItem(ToWindowId(ID_FRAME_NEW)));
    EXPECT_TRUE(bar->FindItem(ToWindowId(ID_FRAME_ABOUT)));
    // The pages toolbar's Visibility, which has no other way when a narrow
    // window cuts the toolbar off.
    EXPECT_TRUE(bar->FindItem(ToWindowId(ID_PAGE_VISIBILITY)));
    EXPECT_TRUE(frame->GetIcons().GetIconCount() > 0) << "the window has the program's icon";
    // The picture is taken once every pane shows its page, as the user sees
    // the window a moment after it opens.
    auto* pages = dynamic_cast<CViewPagesWindow*>(frame->GetPanes().PagesWindow());
    auto* folder = dynamic_cast<CViewFolderWindow*>(frame->GetPanes().FolderWindow());
    auto* galleries = dynamic_cast<CViewGalleriesWindow*>(frame->GetPanes().GalleriesWindow());
    ASSERT_TRUE(pages && folder && galleries);
    EXPECT_TRUE(WaitForPage(pages->GetHtmlView()));
    EXPECT_TRUE(WaitForPage(folder->GetHTMLView()));
    EXPECT_TRUE(WaitForPage(galleries->GetHTMLView()));
    RunFor(std::chrono::milliseconds(300));
    SaveShot(frame, "shell-main-frame");

    // A project file made read-only: Ctrl+S, pressed over the window, says
    // why and keeps the project; so does the close, until the user lets go.
    namespace fs = std::filesystem;
    fs::permissions(m_defaultPath.ToUtf8(), fs::perms::owner_read);
    const std::string before = ReadBytes(m_defaultPath.ToUtf8());
    wxString asked;
    wxTEST_DIALOG(
        {
            wxUIActionSimulator user;
            user.MouseMove(frame->GetScreenRect().GetPosition() + wxPoint(200, 200));
            RunFor(std::chrono::milliseconds(100));
            user.Char('s', wxMOD_CONTROL);
            RunUntil([&] { return !asked.empty(); });
        },
        CAnswer<CDlgSaveFailed>([&](CDlgSaveFailed* d) {
            asked = d->GetTitle();
            EXPECT_EQ(wxWindow::FindWindowById(wxID_NO, d), nullptr) << "no closing without saving here";
            return wxID_CANCEL;
        }));
    EXPECT_FALSE(asked.empty()) << "Ctrl+S reached the save";
    EXPECT_TRUE(alive);

    wxTEST_DIALOG(frame->Close(), CAnswer<CDlgSaveFailed>([&](CDlgSaveFailed* d) {
                      EXPECT_NE(wxWindow::FindWindowById(wxID_NO, d), nullptr);
                      d->SetPosition(wxPoint(60, 60));
                      d->Show();
                      RunFor(std::chrono::milliseconds(500));
                      SaveShot(d, "shell-close-save-failed");
                      d->Hide();
                      return wxID_CANCEL;
                  }));
    RunFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(alive) << "Cancel keeps the window and the project";
    EXPECT_TRUE(frame->GetLogic().GetProject().IsLoaded());

    wxTEST_DIALOG(frame->Close(), CAnswer<CDlgSaveFailed>([](CDlgSaveFailed*) { return wxID_NO; }));
    ASSERT_TRUE(RunUntil([&] { return !alive; }));
    EXPECT_EQ(ReadBytes(m_defaultPath.ToUtf8()), before) << "the read-only file was left as it is";
    CString stored;
    EXPECT_EQ(m_settings.QueryStringValue(L"ProjectFileName", stored), ERROR_SUCCESS);
    EXPECT_EQ(stored, m_defaultPath);

    // The same project, writable again, in a new window: a plain close
    // saves it, with no question.
    fs::permissions(m_defaultPath.ToUtf8(), fs::perms::owner_write, fs::perm_options::add);
    auto* again = new CMainFrame(m_settings, {});
    wxWeakRef<wxFrame> againAlive(again);
    again->Show();
    again->Start();
    ASSERT_TRUE(again->GetLogic().GetProject().IsLoaded());
    fs::remove(m_defaultPath.ToUtf8());
    m_settings.DeleteValue(L"ProjectFileName");
    wxTEST_DIALOG(again->Close(), CAnswer<CDlgSaveFailed>([](CDlgSaveFailed* d) {
                                      ADD_FAILURE() << "the close asked: " << d->GetTitle();
                                      return wxID_NO;
                                  }).Optional());
    ASSERT_TRUE(RunUntil([&] { return !againAlive; }));
    // Closing saved the project and the recent list.
    EXPECT_TRUE(fs::exists(m_defaultPath.ToUtf8()));
    stored.Empty();
    EXPECT_EQ(m_settings.QueryStringValue(L"ProjectFileName", stored), ERROR_SUCCESS);
    EXPECT_EQ(stored, m_defaultPath);
}

} // namespace

namespace {

// Runs the built program with the environment changes given; its exit code
// and what it wrote to standard error.
std::pair<int, std::string> RunProgram(const std::string& environment)
{
    const std::string command = "env " + environment + " '" ORV_PROGRAM "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(ProgramStartTest, WithoutADisplayItEndsAtOnceWithOneLine)
{
    const auto [code, output] = RunProgram("-u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_NE(code, 0);
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_NE(output.find("DISPLAY"), std::string::npos);
    EXPECT_NE(output.find("WAYLAND_DISPLAY"), std::string::npos);
}

} // namespace
