#pragma once
// The three panes of the main window behind one small factory: the frame
// asks MakeMainFramePanes for them and sees them only as CMainFrameViews
// (views/MainFrameLogic.h) plus three windows. Each view's window is made
// in one line of MainFramePanes.cpp.

// Standard headers
#include <memory>

// Ours
#include "views/MainFrameLogic.h"

class CCoverWorkers;
class wxMenu;
class wxWindow;

// The frame's menus that the pages view keeps up to date.
struct SFrameMenus
{
    wxMenu* file = nullptr;      // the recent projects go before its last separator
    wxMenu* layout = nullptr;
    wxMenu* style = nullptr;
};

class CMainFramePanes : public CMainFrameViews
{
public:
    // Makes the pane windows: the pages view under pagesParent, the folder
    // and galleries views under columnParent. The views' notifications
    // travel up to the frame as ORV_EVT_VIEW_NOTIFICATION events.
    virtual void CreatePanes(wxWindow* pagesParent, wxWindow* columnParent, const SFrameMenus& menus) = 0;
    virtual wxWindow* PagesWindow() const = 0;
    virtual wxWindow* FolderWindow() const = 0;
    virtual wxWindow* GalleriesWindow() const = 0;
    // The workers that make the galleries' covers (the galleries view's,
    // which hears of each cover made).
    virtual CCoverWorkers& CoverWorkers() = 0;
};

// allowContextMenu: the web views may show their own context menu
// ("EnableExplorerPopupMenu").
std::unique_ptr<CMainFramePanes> MakeMainFramePanes(bool allowContextMenu);
