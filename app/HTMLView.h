#pragma once
// The pane that shows a preview page: a panel filled by a WebKit view.
//
// - Load (CHTMLPageHost) replaces the page with the given UTF-8 HTML through
//   SetPage, with the program's temporary folder as base address
//   (file://<folder>/), so pictures given there by relative or local path
//   show. The page never touches the disk.
// - Pages load nothing from the network, whatever they hold and wherever
//   (CLocalContentOnly): a page given to Load before the view's filter is in
//   place waits for it, and when the filter cannot be made no page is shown
//   and the view notifies its frame (HINT_PREVIEWS_NOT_SHOWN, a view
//   notification event), which tells the user once.
// - Every navigation but the view's own SetPage is refused, and no page
//   opens another window: a page shows only what its view gave it.
// - A followed link (a link click the page did not cancel) reaches the
//   loader given to InstallLinkHandler as the href the page wrote, after
//   NormaliseFollowedLink; nothing is loaded.
// - window.external calls reach the dispatcher given to
//   SetExternalDispatch (through CallExternal). Calls and links from a page
//   that is no longer the one shown, and from frames inside the page, are
//   dropped; malformed or refused calls are written to the trace. The page
//   never gets a result.
// - The page acts only for the user: a call or link is taken only when the
//   user's own click or key press was being dispatched in the page when it
//   was made (see ScriptBridge.h); what the page's scripts do by themselves
//   (on load, on a timer, on a picture's error) is refused with a trace
//   line, and so is anything posted past the bridge.
// - Clicks made while a page given to Load is on its way are held and
//   reach that page once it has loaded (CButtonEventHold): the page going
//   can no longer act, and a click is not lost. So are presses that come
//   after a click before the page has dealt with it: they reach the page
//   that click brings, or this one when it brought none.
// - A page's tips (its elements' titles) do not show while a modal dialog
//   or a menu is up: the one showing goes as the dialog opens.
// - Each page learns where the pointer rests over the view as it is given
//   (window.orvPointerAtLoad, client coordinates; undefined when the
//   pointer is elsewhere), for what a page shows under a resting pointer.
// Loader and dispatcher are not owned; they must outlive the view or be
// replaced by nullptr first. Everything runs on the UI thread.

// Standard headers
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// wx
#include <wx/panel.h>
#include <wx/timer.h>

// Ours
#include "views/HTMLPageHost.h"

class wxWebView;
class wxWebViewEvent;
class CContentURLLoader;
class CExternalDispatch;
class CLocalContentOnly;
class CScriptMessageHandler;
class CButtonEventHold;
class CExceptionBase;

class CHTMLView : public wxPanel, public CHTMLPageHost
{
public:
    // allowContextMenu: whether the page's own right-click menu may show.
    CHTMLView(wxWindow* parent, wxWindowID id, bool allowContextMenu);
    ~CHTMLView() override;

    void Load(const std::string& utf8Html) override;
    // Sets the <img> src by a script of the view's own, which runs once the
    // page has loaded (its document would not yet hold the placeholder).
    void ShowMadePicture(const std::string& utf8Path) override;
    void InstallLinkHandler(CContentURLLoader* loader) { m_loader = loader; }
    void SetExternalDispatch(CExternalDispatch* dispatch) { m_dispatch = dispatch; }

    // The serial of the page most recently given to Load (0 before the
    // first), which is the serial its bridge messages carry.
    std::uint64_t GetPageSerial() const { return m_pageSerial; }
    // The serial of the page whose document most recently finished loading
    // (its load event, pictures included); equal to GetPageSerial once the
    // last page given to Load is shown.
    std::uint64_t GetLoadedSerial() const { return m_loadedSerial; }
    wxWebView* GetWebView() const { return m_webView; }

    // The base address of every page: file://<process temporary folder>/.
    static wxString BaseAddress();

private:
    void OnNavigating(wxWebViewEvent& event);
    void OnNewWindow(wxWebViewEvent& event);
    void HandleMessage(const std::string& json);
    void OnLocalOnly();
    void OnNetworkOpen(const CExceptionBase& error);
    void ShowPage(const std::string& utf8Html);
    void ReleaseClicks();

    wxWebView* m_webView = nullptr;
    std::unique_ptr<CScriptMessageHandler> m_messages;
    std::unique_ptr<CLocalContentOnly> m_localOnly;
    std::unique_ptr<CButtonEventHold> m_clicks;
    // Ends the hold of a page that does not finish loading.
    wxTimer m_clickHoldLimit;
    enum class Filter
    {
        Waiting,
        InPlace,
        Missing
    };
    Filter m_filter = Filter::Waiting;
    // The page last given to Load while the filter was not yet in place.
    std::optional<std::string> m_waitingPage;
    CContentURLLoader* m_loader = nullptr;
    CExternalDispatch* m_dispatch = nullptr;
    wxString m_baseAddress;
    std::uint64_t m_pageSerial = 0;
    std::string m_pageKey;
    std::uint64_t m_loadedSerial = 0;
    // Navigations the view started itself and has not yet seen asked for:
    // the first address about:blank, then one for each SetPage.
    int m_ownNavigations = 1;
    wxString m_ownAddress;
    // Scripts for the page last given to Load, to run once it has loaded.
    std::vector<std::string> m_scriptsAfterLoad;
};
