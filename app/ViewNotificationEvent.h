#pragma once
// A view's notification to the frame, as a wx command event: its id is the
// view's control id, it carries the notification (code and owned argument)
// and, being a command event, travels from the view up through its parents
// (splitters, panels) to the frame, which binds ORV_EVT_VIEW_NOTIFICATION.
//
// CWindowViewNotifier is the CViewNotifier of a view's logic: on the UI
// thread the event is handled before Notify returns; from any other thread
// it is queued for the UI thread. A notification whose view window is gone
// (or whose notifier was destroyed) by the time the UI thread gets to it is
// dropped with what it carries.

// Standard headers
#include <memory>

// wx
#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

// Ours
#include "views/ViewNotifications.h"

class CViewNotificationEvent : public wxCommandEvent
{
public:
    CViewNotificationEvent(wxEventType type, CViewNotification notification);

    const CViewNotification& GetNotification() const { return m_notification; }
    int GetCode() const { return m_notification.code; }
    // Moves the argument out (the receiver owns what it carries).
    CNotificationArgument TakeArgument() { return std::move(m_notification.argument); }

    wxEvent* Clone() const override { return new CViewNotificationEvent(*this); }

private:
    CViewNotification m_notification;
};

wxDECLARE_EVENT(ORV_EVT_VIEW_NOTIFICATION, CViewNotificationEvent);

class CWindowViewNotifier : public CViewNotifier
{
public:
    // view: the window the notifications start from (their event object);
    // not owned. Made and destroyed on the UI thread; worker threads that
    // call Notify must have stopped before it is destroyed.
    explicit CWindowViewNotifier(wxWindow* view);
    ~CWindowViewNotifier() override;
    CWindowViewNotifier(const CWindowViewNotifier&) = delete;
    CWindowViewNotifier& operator=(const CWindowViewNotifier&) = delete;

    void Notify(CViewNotification notification) override;

private:
    // Shared with queued notifications; made, read, cleared and released on
    // the UI thread only (a worker merely copies the pointer), so no worker
    // touches a window or its weak reference.
    struct CTarget
    {
        wxWeakRef<wxWindow> window;
    };
    static void Deliver(CTarget& target, CViewNotification notification);

    std::shared_ptr<CTarget> m_target;
};
