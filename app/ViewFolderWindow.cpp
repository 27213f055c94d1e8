#include "app/ViewFolderWindow.h"

// wx
#include <wx/dirdlg.h>
#include <wx/menu.h>
#include <wx/settings.h>

// Ours
#include "app/HTMLView.h"
#include "app/DlgWxText.h"
#include "app/ToolBarWithCombo.h"
#include "app/ViewNotificationEvent.h"
#include "views/ExternalDispatchViews.h"

namespace
{

const CViewFolderToolBar kToolBar;
// How often a folder shown as away is looked for: one look at the file
// system, soon enough after a disk is mounted or a folder renamed back.
constexpr int kAwayCheckMilliseconds = 2000;

} // namespace

CViewFolderWindow::CViewFolderWindow(wxWindow* parent, wxWindowID id, bool allowContextMenu)
    : CPanel(parent, id), m_awayTimer(this)
{
    CreateToolBar(kToolBar);
    m_html = new CHTMLView(this, wxID_ANY, allowContextMenu);
    SetClient(m_html);

    m_notifier = std::make_unique<CWindowViewNotifier>(this);
    m_logic = std::make_unique<CViewFolder>(*m_html, *m_notifier, static_cast<CViewFolderProgressSink&>(*this));
    m_dispatch = std::make_unique<CViewFolderExternalDispatch>(*m_logic);
    m_html->SetExternalDispatch(m_dispatch.get());
    m_html->InstallLinkHandler(m_logic.get());
    m_logic->SetPaneWidth(FromDIP(300), wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
    m_logic->SetBusyIndicator(&m_busy);
    m_logic->SetAwayWatch(this);
    m_logic->Create();

    Bind(wxEVT_TOOL, &CViewFolderWindow::OnTool, this, ID_FOLDER_OPEN);
    Bind(wxEVT_TOOL_DROPDOWN, &CViewFolderWindow::OnDropDown, this, ID_FOLDER_OPEN);
    m_html->Bind(wxEVT_SIZE, &CViewFolderWindow::OnSize, this);
    Bind(wxEVT_TIMER, &CViewFolderWindow::OnAwayTimer, this, m_awayTimer.GetId());
}

CViewFolderWindow::~CViewFolderWindow()
{
    // The page and its bridge go with the pane; first the worker stops and
    // the pane forgets the logic.
    m_awayTimer.Stop();
    m_logic->SetAwayWatch(nullptr);
    m_logic->Stop();
    m_html->SetExternalDispatch(nullptr);
    m_html->InstallLinkHandler(nullptr);
    m_dispatch.reset();
    m_logic.reset();
}

void CViewFolderWindow::PostProgress(std::uint64_t scan, int count)
{
    // Called on the worker thread. The worker is stopped before this window
    // goes, and events still queued for a window are dropped with it.
    CallAfter([this, scan, count] {
        if (m_logic) m_logic->OnProgress(scan, count);
    });
}

bool CViewFolderWindow::BrowseForFolder(const CString& initialFolder, CString& chosen)
{
    wxDirDialog dialog(wxGetActiveWindow() ? wxGetActiveWindow() : this, _("Choose the folder whose pictures to show"),
                       ToWx(initialFolder), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return false;
    chosen = CString::FromUtf8(dialog.GetPath().utf8_string());
    return true;
}

void CViewFolderWindow::WatchForFolder(bool on)
{
    if (on)
        m_awayTimer.Start(kAwayCheckMilliseconds);
    else
        m_awayTimer.Stop();
}

void CViewFolderWindow::OnAwayTimer(wxTimerEvent&)
{
    if (m_logic) m_logic->CheckFolderBack();
}

void CViewFolderWindow::ChooseFolder()
{
    m_logic->ChooseFolder(static_cast<CViewFolderDialogs&>(*this));
}

std::unique_ptr<wxMenu> CViewFolderWindow::MakeRecentFoldersMenu() const
{
    auto menu = std::make_unique<wxMenu>();
    for (const CRecentFolderItem& item : m_logic->GetRecentFolders())
    {
        wxMenuItem* entry = menu->AppendCheckItem(item.id, ToWx(item.text), ToWx(item.folder));
        entry->Check(item.checked);
    }
    return menu;
}

void CViewFolderWindow::OnTool(wxCommandEvent&)
{
    ChooseFolder();
}

void CViewFolderWindow::OnDropDown(wxCommandEvent&)
{
    std::unique_ptr<wxMenu> menu = MakeRecentFoldersMenu();
    if (menu->GetMenuItemCount() == 0) return;
    const int chosen = GetPopupMenuSelectionFromUser(*menu, wxDefaultPosition);
    if (chosen != wxID_NONE) m_logic->ChooseRecentFolder(chosen);
}

void CViewFolderWindow::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // A new width scans the folder again; a window being torn down has no
    // logic left to do it.
    if (!m_logic) return;
    m_logic->SetPaneWidth(m_html->GetClientSize().GetWidth(), wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
}
