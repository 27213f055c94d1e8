#pragma once
// The folder view's window: a panel with the "Open folder" toolbar button
// (a click opens the folder chooser, its arrow the recent-folders
// drop-down) over the preview pane that shows the folder page. The logic
// (views/ViewFolder.h) decides what is shown and notified; this class owns
// the widgets, gives the logic the pane's width, moves the scan's progress
// to the UI thread, shows the chooser and the drop-down, and runs the timer
// that looks for a folder shown as away to come back.

// Standard headers
#include <cstdint>
#include <memory>

// wx
#include <wx/panel.h>
#include <wx/timer.h>

// Ours
#include "app/BusyCursor.h"
#include "app/Panel.h"
#include "views/ToolBarDescriptor.h"
#include "views/ViewFolder.h"

class CHTMLView;
class CViewFolderExternalDispatch;
class CWindowViewNotifier;

// The toolbar button's command, and the frame's "Open folder" command.
inline constexpr int ID_FOLDER_OPEN = 112;

class CViewFolderWindow : public CPanel,
                          private CViewFolderProgressSink,
                          private CViewFolderDialogs,
                          private CViewFolderAwayWatch
{
public:
    // Builds the pane, the toolbar and the logic and starts the worker.
    CViewFolderWindow(wxWindow* parent, wxWindowID id, bool allowContextMenu);
    // Stops the scan before any widget goes.
    ~CViewFolderWindow() override;

    CViewFolder& GetLogic() { return *m_logic; }
    CHTMLView& GetHTMLView() { return *m_html; }

    // The folder chooser (also the frame's "Open folder" command).
    void ChooseFolder();
    // The recent-folders drop-down as a menu (one item per folder, the
    // current one checked); its ids are the logic's item ids.
    std::unique_ptr<wxMenu> MakeRecentFoldersMenu() const;

private:
    void PostProgress(std::uint64_t scan, int count) override;
    bool BrowseForFolder(const CString& initialFolder, CString& chosen) override;
    void WatchForFolder(bool on) override;

    void OnTool(wxCommandEvent& event);
    void OnDropDown(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnAwayTimer(wxTimerEvent& event);

    CHTMLView* m_html = nullptr;
    CBusyCursor m_busy;
    wxTimer m_awayTimer; // runs while the page shows the folder away
    std::unique_ptr<CWindowViewNotifier> m_notifier;
    std::unique_ptr<CViewFolder> m_logic;
    std::unique_ptr<CViewFolderExternalDispatch> m_dispatch;
};
