/*
 * Implements the pages view's window. The constructor builds the toolbar and the preview pane,
 * makes the logic, and wires the pane's external object and link handler to that logic. Toolbar
 * clicks go to the logic first and reach the frame only when it declines them. A drop-down arrow
 * builds a menu from the logic's menu data, shows it as a popup and hands the choice back. The
 * dialog methods show modal windows and report whether the user pressed OK.
 */
#include "app/ViewPages.h"

// wx
#include <wx/menu.h>
#include <wx/utils.h>

// Ours
#include "app/BusyCursor.h"
#include "app/DlgEditing.h"
#include "app/DlgWxText.h"
#include "app/HTMLView.h"
#include "app/ToolBarWithCombo.h"
#include "core/TempFolder.h"
#include "generation/ContentGeneratorPreview.h"
#include "views/DlgEditingLogic.h"
#include "views/ExternalDispatchViews.h"
#include "views/MainFrameCommands.h"

const CViewPagesToolBar CViewPagesWindow::s_toolBar;

CViewPagesWindow::CViewPagesWindow(wxWindow* parent, wxWindowID id, bool allowContextMenu, CViewNotifier& notifier,
                                   CViewPagesFrame& frame)
    : CPanel(parent, id)
{
    CreateToolBar(s_toolBar);
    m_html = new CHTMLView(this, wxID_ANY, allowContextMenu);
    SetClient(m_html);

    // The logic gets a factory rather than a generator: each call makes a preview generator that
    // writes under the process temp folder and is given the orders passed in.
    m_logic = std::make_unique<CViewPages>(
        notifier, *m_html, *this, frame, [](CPreviewPictureOrders& orders) -> std::unique_ptr<CContentGenerator> {
            return std::make_unique<CContentGeneratorPreview>(GetProcessTempFolder().GetPath(), &orders);
        });
    m_dispatch = std::make_unique<CViewPagesExternalDispatch>(*m_logic);
    m_html->SetExternalDispatch(m_dispatch.get());
    m_html->InstallLinkHandler(m_logic.get());

    // The toolbar's events come up through the panel.
    Bind(wxEVT_TOOL, &CViewPagesWindow::OnTool, this);
    Bind(wxEVT_TOOL_DROPDOWN, [this](wxCommandEvent& event) { OnDropDown(FromWindowId(event.GetId())); });
}

// Only the pane's links to the logic are cut here; the members then go in reverse order, so the
// dispatch is destroyed before the logic it refers to.
CViewPagesWindow::~CViewPagesWindow()
{
    // The page must not reach the logic while it goes.
    m_html->SetExternalDispatch(nullptr);
    m_html->InstallLinkHandler(nullptr);
}

void CViewPagesWindow::OnTool(wxCommandEvent& event)
{
    // Tools carry window ids (views/MainFrameCommands.h); the logic knows
    // the commands.
    if (m_logic->OnToolbarCommand(FromWindowId(event.GetId()))) return;
    // The frame's commands travel on to the frame.
    event.Skip();
}

void CViewPagesWindow::FillMenu(wxMenu& menu, const std::vector<CMenuItemData>& items)
{
    // Items are destroyed from the front until none remain, so a refilled menu never keeps items
    // from its previous data.
    while (menu.GetMenuItemCount() != 0)
        menu.Destroy(menu.FindItemByPosition(0));
    for (const CMenuItemData& item : items)
    {
        // "&" in a layout's name is shown, not taken as a mnemonic.
        wxString text = ToWx(item.text);
        text.Replace("&", "&&");
        // Ids go out through ToWindowId; a recent-project choice is turned back with FromWindowId,
        // while Layout and Style choices reach HandleMenuCommand as window ids.
        menu.AppendCheckItem(ToWindowId(item.id), text)->Check(item.checked);
    }
}

std::unique_ptr<wxMenu> CViewPagesWindow::MakeDropDownMenu(int toolId) const
{
    auto menu = std::make_unique<wxMenu>();
    const CViewPagesMenus& menus = m_logic->GetMenus();
    // Any other tool id gets an empty menu, which OnDropDown then does not show.
    if (toolId == ID_TOOLBAR_LAYOUT) FillMenu(*menu, menus.layouts);
    else if (toolId == ID_TOOLBAR_STYLE) FillMenu(*menu, menus.styles);
    else if (toolId == ID_FILE_OPEN) FillMenu(*menu, menus.recentPopup);
    return menu;
}

void CViewPagesWindow::OnDropDownChoice(int toolId, int itemId)
{
    // GetPopupMenuSelectionFromUser returns wxID_NONE when the menu is dismissed without a choice.
    if (itemId == wxID_NONE) return;
    if (toolId == ID_FILE_OPEN)
        m_logic->OnRecentProjectChosen(FromWindowId(itemId));
    else
        m_logic->HandleMenuCommand(itemId);
}

void CViewPagesWindow::OnDropDown(int toolId)
{
    const std::unique_ptr<wxMenu> menu = MakeDropDownMenu(toolId);
    if (menu->GetMenuItemCount() == 0) return;
    // The choice comes back here rather than as a command event: the recent
    // projects' ids are those of the frame's File commands.
    wxWindow* bar = GetToolBar() ? static_cast<wxWindow*>(GetToolBar()) : this;
    OnDropDownChoice(toolId, bar->GetPopupMenuSelectionFromUser(*menu));
}

bool CViewPagesWindow::EditText(CDlgEditTextPropertyLogic& dialog)
{
    CDlgEditTextProperty window(this, dialog);
    return window.ShowModal() == wxID_OK;
}

bool CViewPagesWindow::EditReference(CDlgEditHrefLogic& dialog)
{
    CDlgEditHref window(this, dialog);
    return window.ShowModal() == wxID_OK;
}

bool CViewPagesWindow::ChangeVisibility(CDlgVisibilityLogic& dialog)
{
    // The dialog's parent is the active window when there is one, so it opens over whatever window
    // is in front.
    CDlgVisibility window(wxGetActiveWindow() ? wxGetActiveWindow() : this, dialog);
    return window.ShowModal() == wxID_OK;
}

void CViewPagesWindow::ShowBusy(bool busy)
{
    // No busy state is kept in this window: each call goes through a fresh CBusyCursor.
    CBusyCursor().ShowBusy(busy);
}
