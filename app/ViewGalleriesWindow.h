#pragma once
// The galleries view's window: the preview pane that shows the gallery
// tree's cards, filling the window. The logic (views/ViewGalleries.h)
// writes the page and handles its commands; this class owns the widgets and
// gives the logic the pane's size.
//
// It owns the cover workers (the frame hands them to the project) and hears
// of each cover made: the news goes to the logic through the view's
// notifications, on the UI thread, and a window closed meanwhile gets none.

// Standard headers
#include <memory>

// wx
#include <wx/panel.h>

// Ours
#include "app/BusyCursor.h"
#include "gallery/CoverWorkers.h"
#include "views/ViewGalleries.h"

class CHTMLView;
class CViewGalleriesExternalDispatch;
class CWindowViewNotifier;

class CViewGalleriesWindow : public wxPanel, private CCoverListener
{
public:
    CViewGalleriesWindow(wxWindow* parent, wxWindowID id, bool allowContextMenu);
    ~CViewGalleriesWindow() override;

    CViewGalleries& GetLogic() { return *m_logic; }
    CHTMLView& GetHTMLView() { return *m_html; }
    CCoverWorkers& GetCoverWorkers() { return *m_covers; }

private:
    void OnSize(wxSizeEvent& event);
    // CCoverListener: any thread.
    void OnCoverMade(const CString& target) override;

    CHTMLView* m_html = nullptr;
    CBusyCursor m_busy;
    std::unique_ptr<CWindowViewNotifier> m_notifier;
    std::unique_ptr<CViewGalleries> m_logic;
    std::unique_ptr<CViewGalleriesExternalDispatch> m_dispatch;
    // Stopped before the notifier goes.
    std::unique_ptr<CCoverWorkers> m_covers;
};
