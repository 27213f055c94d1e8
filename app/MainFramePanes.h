#pragma once
// The three panes of the main window behind one small factory: the frame
// asks MakeMainFramePanes for them and sees them only as CMainFrameViews
// (views/MainFrameLogic.h) plus three windows. Each view comes from one
// line of MainFramePanes.cpp.

// Standard headers
#include <memory>

// Ours
#include "views/MainFrameLogic.h"

class wxMenuBar;
class wxWindow;

class CMainFramePanes : public CMainFrameViews
{
public:
    // Makes the pane windows: the pages view under pagesParent, the folder
    // and galleries views under columnParent. menuBar is the frame's (the
    // pages view keeps its Layout, Style and recent-project entries).
    virtual void CreatePanes(wxWindow* pagesParent, wxWindow* columnParent, wxMenuBar* menuBar) = 0;
    virtual wxWindow* PagesWindow() const = 0;
    virtual wxWindow* FolderWindow() const = 0;
    virtual wxWindow* GalleriesWindow() const = 0;
};

// allowContextMenu: the web views may show their own context menu
// ("EnableExplorerPopupMenu").
std::unique_ptr<CMainFramePanes> MakeMainFramePanes(bool allowContextMenu);
