#include "app/ViewGalleriesWindow.h"

// wx
#include <wx/settings.h>
#include <wx/thread.h>
#include <wx/sizer.h>

// Ours
#include "app/HTMLView.h"
#include "app/ViewNotificationEvent.h"
#include "generation/PictureWorkers.h"
#include "views/ExternalDispatchViews.h"

CViewGalleriesWindow::CViewGalleriesWindow(wxWindow* parent, wxWindowID id, bool allowContextMenu)
    : wxPanel(parent, id)
{
    m_html = new CHTMLView(this, wxID_ANY, allowContextMenu);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_html, wxSizerFlags(1).Expand());
    SetSizer(sizer);

    m_notifier = std::make_unique<CWindowViewNotifier>(this);
    m_logic = std::make_unique<CViewGalleries>(*m_html, *m_notifier);
    m_dispatch = std::make_unique<CViewGalleriesExternalDispatch>(*m_logic);
    m_html->SetExternalDispatch(m_dispatch.get());
    m_html->InstallLinkHandler(m_logic.get());
    m_logic->SetBusyIndicator(&m_busy);
    m_covers = std::make_unique<CCoverWorkers>(GetPictureWorkerCount(), static_cast<CCoverListener*>(this));

    m_html->Bind(wxEVT_SIZE, &CViewGalleriesWindow::OnSize, this);
}

CViewGalleriesWindow::~CViewGalleriesWindow()
{
    m_covers.reset();
    m_html->SetExternalDispatch(nullptr);
    m_html->InstallLinkHandler(nullptr);
    m_dispatch.reset();
    m_logic.reset();
}

void CViewGalleriesWindow::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // The page is drawn again for a new size; a window being torn down has
    // no logic left to draw it.
    if (!m_logic) return;
    const wxSize size = m_html->GetClientSize();
    m_logic->SetPaneSize(size.GetWidth(), size.GetHeight(), wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
}

void CViewGalleriesWindow::OnCoverMade(const CString& target)
{
    CViewNotification made{IDC_GALLERIES_VIEW, HINT_COVER_MADE, target};
    // A cover finished on the UI thread (a preview that needed it at once)
    // is told once that work is over, never in the middle of it.
    if (wxIsMainThread())
        CallAfter([this, made = std::move(made)]() mutable { m_notifier->Notify(std::move(made)); });
    else
        m_notifier->Notify(std::move(made));
}
