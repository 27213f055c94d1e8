#include "app/ViewNotificationEvent.h"

// wx
#include <wx/app.h>
#include <wx/thread.h>

wxDEFINE_EVENT(ORV_EVT_VIEW_NOTIFICATION, CViewNotificationEvent);

CViewNotificationEvent::CViewNotificationEvent(wxEventType type, CViewNotification notification)
    : wxCommandEvent(type, notification.controlId), m_notification(std::move(notification))
{
    SetInt(m_notification.code);
}

CWindowViewNotifier::CWindowViewNotifier(wxWindow* view) : m_target(std::make_shared<CTarget>())
{
    m_target->window = view;
}

CWindowViewNotifier::~CWindowViewNotifier()
{
    m_target->window = nullptr;
}

void CWindowViewNotifier::Notify(CViewNotification notification)
{
    if (wxIsMainThread())
    {
        Deliver(*m_target, std::move(notification));
        return;
    }
    // Only the shared pointer crosses threads; the window is looked at on
    // the UI thread, where it is destroyed.
    wxTheApp->CallAfter([target = m_target, notification = std::move(notification)]() mutable {
        Deliver(*target, std::move(notification));
    });
}

void CWindowViewNotifier::Deliver(CTarget& target, CViewNotification notification)
{
    // The window may be gone while its logic still runs (closing).
    wxWindow* const window = target.window.get();
    if (!window || window->IsBeingDeleted())
        return;
    CViewNotificationEvent event(ORV_EVT_VIEW_NOTIFICATION, std::move(notification));
    event.SetEventObject(window);
    window->HandleWindowEvent(event);
}
