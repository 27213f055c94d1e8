#pragma once
// The few WebKitGTK calls that wxWebView does not offer, made on the native
// view behind it (wxWebView::GetNativeBackend). WebKit's development headers
// are not needed: the calls are declared here by hand and the library is
// the one wxWebView itself runs on.

// Standard headers
#include <functional>
#include <string>

class wxWebView;

// Draws the view's pages without accelerated compositing. The previews are
// plain pages; a composited layer left behind after a menu or a dialog
// closes stays as a grey rectangle until the page is loaded again.
void DisableHardwareAcceleration(wxWebView& view);

// Registers a script message handler named name on the view's content
// manager, so that page scripts reach it as
// window.webkit.messageHandlers.<name>.postMessage(text); each message's
// text (String() of the posted value) is given to receive on the UI thread.
// Unlike wxWebView::AddScriptMessageHandler this runs no script and waits
// for nothing, so the view's web process may still be starting. The
// registration lasts as long as the view; receive must stay callable until
// UnregisterMessageHandler.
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
