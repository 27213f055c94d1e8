#pragma once
// The galleries view's window: the preview pane that shows the gallery
// tree's cards, filling the window. The logic (views/ViewGalleries.h)
// writes the page and handles its commands; this class owns the widgets and
// gives the logic the pane's size.

// Standard headers
#include <memory>

// wx
#include <wx/panel.h>

// Ours
#include "app/BusyCursor.h"
#include "views/ViewGalleries.h"

class CHTMLView;
class CViewGalleriesExternalDispatch;
class CWindowViewNotifier;

class CViewGalleriesWindow : public wxPanel
{
public:
    CViewGalleriesWindow(wxWindow* parent, wxWindowID id, bool allowContextMenu);
    ~CViewGalleriesWindow() override;

    CViewGalleries& GetLogic() { return *m_logic; }
    CHTMLView& GetHTMLView() { return *m_html; }

private:
    void OnSize(wxSizeEvent& event);

    CHTMLView* m_html = nullptr;
    CBusyCursor m_busy;
    std::unique_ptr<CWindowViewNotifier> m_notifier;
    std::unique_ptr<CViewGalleries> m_logic;
    std::unique_ptr<CViewGalleriesExternalDispatch> m_dispatch;
};
