#pragma once
// The pages view's window: its toolbar over the WebKit pane that shows the
// current page. It owns the view's logic (views/ViewPages.h) and the page's
// window.external object, and opens the view's dialogs.
//
// For the main frame:
//   - make it with the frame's notifier (notifications of control id
//     IDC_PAGES_VIEW) and the frame's part of CViewPagesFrame (menus, deploy);
//   - GetLogic() is the CViewPages to call: UpdateProject for every
//     notification of this view but CMD_OPEN_RECENT_PROJECT, UpdateView,
//     ShowTemplateError, HandleMenuCommand for the Layout/Style ids,
//     UpdateRecentProjects, Deploy; register the observers with AddConsumer;
//   - the toolbar's New, Open, Save, Watermark, Signature and Deploy buttons
//     are wxEVT_TOOL command events with the ids of views/ViewPagesMenus.h
//     that travel up to the frame; Visibility and the drop-downs stay here;
//   - FillMenu copies menu data into a wx menu (the frame's Layout and Style
//     submenus).

// Standard headers
#include <memory>
#include <vector>

// Ours
#include "app/Panel.h"
#include "views/ToolBarDescriptor.h"
#include "views/ViewPages.h"
#include "views/ViewPagesDialogs.h"

class CHTMLView;
class CViewPagesExternalDispatch;
class CToolBarWithCombo;
class wxMenu;

class CViewPagesWindow : public CPanel, public CViewPagesDialogs
{
public:
    CViewPagesWindow(wxWindow* parent, wxWindowID id, bool allowContextMenu, CViewNotifier& notifier,
                     CViewPagesFrame& frame);
    ~CViewPagesWindow() override;

    CViewPages& GetLogic() { return *m_logic; }
    CHTMLView& GetHtmlView() { return *m_html; }

    // Replaces the menu's items by the data's (check items with their marks).
    static void FillMenu(wxMenu& menu, const std::vector<CMenuItemData>& items);

    // The drop-down menu of a toolbar button (ID_TOOLBAR_LAYOUT,
    // ID_TOOLBAR_STYLE or ID_FILE_OPEN).
    std::unique_ptr<wxMenu> MakeDropDownMenu(int toolId) const;
    // Carries out a choice of that menu.
    void OnDropDownChoice(int toolId, int itemId);

    // CViewPagesDialogs: modal dialogs owned by this window.
    bool EditText(CDlgEditTextPropertyLogic& dialog) override;
    bool EditReference(CDlgEditHrefLogic& dialog) override;
    bool ChangeVisibility(CDlgVisibilityLogic& dialog) override;
    void ShowBusy(bool busy) override;

private:
    void OnTool(wxCommandEvent& event);
    void OnDropDown(int toolId);

    static const CViewPagesToolBar s_toolBar;
    CHTMLView* m_html = nullptr;
    std::unique_ptr<CViewPages> m_logic;
    std::unique_ptr<CViewPagesExternalDispatch> m_dispatch;
};
