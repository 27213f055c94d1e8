#pragma once
// The few WebKitGTK calls that wxWebView does not offer, made on the native
// view behind it (wxWebView::GetNativeBackend). WebKit's development headers
// are not needed: the calls are declared here by hand and the library is
// the one wxWebView itself runs on.

// Standard headers
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxWebView;
class CExceptionBase;

// Has WebKit draw every view of the process without accelerated
// compositing: the previews are plain pages, and a composited layer left
// behind after a menu or a dialog closes stays as a grey rectangle until
// the page is loaded again. Takes effect for the views made after the first
// call; the first view must be made after it. A switch the user set in the
// environment (WEBKIT_DISABLE_COMPOSITING_MODE) stays as it is. The first
// call writes the environment, so the program makes it before it starts a
// thread of its own.
// (The per-view hardware-acceleration policy of WebKit's settings would do
// the same, but changing it on a view that is already loading its first
// page leaves views that were made in a hidden window without their page.)
void DisableAcceleratedCompositing();

// Registers a script message handler named name on the view's content
// manager, so that page scripts reach it as
// window.webkit.messageHandlers.<name>.postMessage(text); each message's
// text (String() of the posted value) is given to receive on the UI thread.
// Unlike wxWebView::AddScriptMessageHandler this runs no script and waits
// for nothing, so the view's web process may still be starting. The
// registration lasts as long as the view; receive must stay callable until
// UnregisterMessageHandler.
// Runs a script in the view's page and asks for no result. wx's own
// asynchronous run keeps the view's address for the result, which may come
// after the view is gone, and shares its bookkeeping with the scripts run
// while waiting for a result.
void RunScriptForNothing(wxWebView& view, const std::string& script);

// Keeps the page's tips (the title of what the pointer rests on, which
// WebKit has GTK show for the view) away while a modal dialog or an open
// menu takes the input from the view's window: the tip showing as it opens
// goes, and none shows until it has closed. GTK itself takes a tip away
// only once the event being handled has ended, and a dialog opened by a key
// runs its own loop within that key's handling; a hand resting on the
// pointer would also bring the tip back over the dialog with its next
// slight move. Lasts as long as the view.
void KeepTipsUnderModalWindows(wxWebView& view);

class CScriptMessageHandler
{
public:
    using Receiver = std::function<void(const std::string& text)>;
    CScriptMessageHandler(wxWebView& view, const char* name, Receiver receive);
    ~CScriptMessageHandler();
    CScriptMessageHandler(const CScriptMessageHandler&) = delete;
    CScriptMessageHandler& operator=(const CScriptMessageHandler&) = delete;

private:
    void* m_manager = nullptr;
    unsigned long m_connection = 0;
    std::string m_name;
    Receiver m_receive;
};

// Holds the pointer's button presses and releases on the view while Hold is
// in force, before GTK and WebKit see them, and hands them to the view in
// their order on Release. A click made while the view loads a new page
// would reach the page that is going (whose commands no longer apply) or
// fall between the two; held, it reaches the new page once that is there.
// A click whose press the view had already seen when Hold began is held
// whole, its press given again on Release. Each release the view is given
// begins a hold too, and released is called then: the page may yet answer
// that click with a new page, and what the user presses next is meant for
// that one. A double or triple press (GDK's own, after the plain press it
// follows) is not given again: the press it follows is, and the view counts
// the clicks itself. The hold lasts as long as the view.
class CButtonEventHold
{
public:
    CButtonEventHold(wxWebView& view, std::function<void()> released);
    ~CButtonEventHold();
    CButtonEventHold(const CButtonEventHold&) = delete;
    CButtonEventHold& operator=(const CButtonEventHold&) = delete;

    void Hold();
    void Release();
    bool IsHolding() const { return m_holding; }

    // The native signal handler's part (a GdkEvent); true when the event is held.
    bool Take(void* event);

private:
    void* m_widget = nullptr;
    unsigned long m_connection = 0;
    std::function<void()> m_released;
    bool m_holding = false;
    // A copy of the press the view was given and whose release it has not
    // had yet.
    void* m_pressed = nullptr;
    std::vector<void*> m_held;
};

// Keeps a view's pages off the network: every request they make, whatever
// element, style, script or font makes it and wherever it stands in the
// page, is refused unless it is for a local file (file:///), or for data:,
// blob: or about: content, which never leave the process. WebKit itself
// refuses them (a content filter on the view's content manager), so nothing
// depends on where a page puts its tags. The filter is compiled once a
// process, asynchronously, into a folder of the process's temporary folder;
// ready is called on the UI thread once it is in place on the view (within
// the constructor when it was compiled already). The view must load no page
// of its own before then. When the filter cannot be made, failed gets the
// error instead and ready never comes: the view must stay without pages.
// Neither is called after the destructor.
class CLocalContentOnly
{
public:
    using Ready = std::function<void()>;
    using Failed = std::function<void(const CExceptionBase& error)>;
    CLocalContentOnly(wxWebView& view, Ready ready, Failed failed);
    ~CLocalContentOnly();
    CLocalContentOnly(const CLocalContentOnly&) = delete;
    CLocalContentOnly& operator=(const CLocalContentOnly&) = delete;

private:
    friend class CLocalOnlyFilter;
    // Called by the process's filter once it is compiled (filter) or could
    // not be (error).
    void Apply(void* filter);
    void Refuse(const CExceptionBase& error);

    void* m_manager = nullptr;
    Ready m_ready;
    Failed m_failed;
};

// Calls started once every process WebKit started for the views has come
// up: each view's web process has answered a script, and the network
// process they share has answered a question. WebKit reads a word each of
// its processes sends as it starts, from the UI thread's loop, and ends the
// whole program with a trap when one ended before it sent it (the session's
// end reaching every process of it at once): only after started may the
// program let such an end wait for its loop. A process that failed counts
// as come up (WebKit has dealt with it). started comes from the loop, never
// within the constructor, and never after the destructor.
class CWebProcessesStarted
{
public:
    using Started = std::function<void()>;
    CWebProcessesStarted(const std::vector<wxWebView*>& views, Started started);
    ~CWebProcessesStarted();
    CWebProcessesStarted(const CWebProcessesStarted&) = delete;
    CWebProcessesStarted& operator=(const CWebProcessesStarted&) = delete;

    // The answers still to come, shared with WebKit's callbacks, which may
    // come after the object is gone.
    struct SWait;

private:
    std::shared_ptr<SWait> m_wait;
};
