#include "app/HTMLView.h"

// Standard headers
#include <exception>
#include <utility>

// wx
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/webview.h>

// Ours
#include "app/ScriptBridge.h"
#include "app/ViewNotificationEvent.h"
#include "app/WebKitNative.h"
#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "core/TempFolder.h"
#include "core/TraceLog.h"
#include "generation/ContentGeneratorPreview.h"
#include "generation/HtmlText.h"
#include "views/ContentURLLoader.h"
#include "views/ExternalDispatch.h"
#include "views/LinkNormalisation.h"
#include "views/ViewNotifications.h"

namespace
{
constexpr const char* kBlank = "about:blank";
// Longer than any preview page takes; a page still loading then gets the
// clicks as it is.
constexpr int kClickHoldLimitMs = 3000;

// The user script that tells the page where the pointer rests over the
// view, or nothing when it is not over it.
wxString PointerScript(const wxWebView& view)
{
    const wxPoint pointer = view.ScreenToClient(wxGetMousePosition());
    if (!wxRect(view.GetClientSize()).Contains(pointer))
        return {};
    return wxString::Format("Object.defineProperty(window, 'orvPointerAtLoad', {value: Object.freeze({x: %d, y: %d})});",
                            pointer.x, pointer.y);
}
}

CHTMLView::CHTMLView(wxWindow* parent, wxWindowID id, bool allowContextMenu)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      m_baseAddress(BaseAddress()), m_ownAddress(kBlank)
{
    DisableAcceleratedCompositing();
    m_webView = wxWebView::New(this, wxID_ANY, kBlank, wxDefaultPosition, wxDefaultSize, wxWebViewBackendWebKit);
    m_webView->EnableContextMenu(allowContextMenu);
    m_webView->EnableHistory(false);
    // Registered on the content manager directly: nothing waits for the
    // view's web process, so the three views' processes start side by side.
    m_messages = std::make_unique<CScriptMessageHandler>(*m_webView, kBridgeHandlerName,
                                                         [this](const std::string& json) { HandleMessage(json); });
    // Until the page has dealt with the click (or a page it brings has
    // loaded), the next press waits: it belongs to what the click brings.
    m_clicks = std::make_unique<CButtonEventHold>(*m_webView, [this] { m_clickHoldLimit.StartOnce(kClickHoldLimitMs); });
    KeepTipsUnderModalWindows(*m_webView);
    m_clickHoldLimit.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ReleaseClicks(); });
    m_localOnly = std::make_unique<CLocalContentOnly>(
        *m_webView, [this] { OnLocalOnly(); }, [this](const CExceptionBase& error) { OnNetworkOpen(error); });

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_webView, wxSizerFlags(1).Expand());
    SetSizer(sizer);

    m_webView->Bind(wxEVT_WEBVIEW_NAVIGATING, &CHTMLView::OnNavigating, this);
    m_webView->Bind(wxEVT_WEBVIEW_NEWWINDOW, &CHTMLView::OnNewWindow, this);
    m_webView->Bind(wxEVT_WEBVIEW_ERROR, [this](wxWebViewEvent& event) {
        ReleaseClicks();
        event.Skip();
    });
}

CHTMLView::~CHTMLView()
{
    // Messages still queued by the page must find nobody to call, nor the
    // filter when it is made after the view.
    m_messages.reset();
    m_clickHoldLimit.Stop();
    m_clicks.reset();
    m_localOnly.reset();
    m_loader = nullptr;
    m_dispatch = nullptr;
}

wxString CHTMLView::BaseAddress()
{
    const wxString folder = wxString::FromUTF8(GetProcessTempFolder().GetPath().ToUtf8());
    return wxFileSystem::FileNameToURL(wxFileName::DirName(folder));
}

void CHTMLView::Load(const std::string& utf8Html)
{
    ++m_pageSerial;
    m_pageKey = NewBridgeKey();
    // Serial and key are baked into the script of the new document; the
    // previous document keeps the script it was given and so its own.
    m_webView->RemoveAllUserScripts();
    m_webView->AddUserScript(wxString::FromUTF8(BridgeUserScript(m_pageSerial, m_pageKey)),
                             wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    const wxString pointer = PointerScript(*m_webView);
    if (!pointer.empty())
        m_webView->AddUserScript(pointer, wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    // Counted from the first page of a run of them: a view that gives page
    // after page (a scan's progress) holds no click for longer. A hold that
    // a click began counts from this page, which the click brought.
    if (m_loadedSerial == m_pageSerial - 1 || !m_clicks->IsHolding())
        m_clickHoldLimit.StartOnce(kClickHoldLimitMs);
    m_clicks->Hold();
    if (m_filter == Filter::InPlace)
        ShowPage(utf8Html);
    else if (m_filter == Filter::Waiting)
        m_waitingPage = utf8Html;
}

void CHTMLView::ShowPage(const std::string& utf8Html)
{
    if (m_ownAddress != m_baseAddress)
    {
        m_ownAddress = m_baseAddress;
        m_ownNavigations = 0;
    }
    ++m_ownNavigations;
    m_scriptsAfterLoad.clear();
    m_webView->SetPage(wxString::FromUTF8(utf8Html), m_baseAddress);
}

void CHTMLView::OnLocalOnly()
{
    m_filter = Filter::InPlace;
    if (!m_waitingPage)
        return;
    const std::string page = std::move(*m_waitingPage);
    m_waitingPage.reset();
    ShowPage(page);
}

void CHTMLView::OnNetworkOpen(const CExceptionBase& error)
{
    // Without the filter a page could reach the network, so none is shown.
    m_filter = Filter::Missing;
    m_waitingPage.reset();
    const CString text = CGenericException::Describe(error);
    Trace(text);
    // The frame tells it, whole, among its other messages; every view of
    // the process fails alike and the user hears it once. A failure without
    // a text was told already (a full disk).
    if (!text.IsEmpty())
        CWindowViewNotifier(this).Notify(CViewNotification{GetId(), HINT_PREVIEWS_NOT_SHOWN, text});
}

void CHTMLView::ShowMadePicture(const std::string& utf8Path)
{
    // The path is the page's data: it goes in as a string literal only.
    std::string path = utf8Path;
    EscapeScriptString(path);
    const std::string script = std::string("(function(p){for(const e of document.querySelectorAll('img[") +
                               kPictureWaitAttribute + "]')){if(e.getAttribute('" + kPictureWaitAttribute +
                               "')!==p)continue;e.src=e.getAttribute('" + kPictureSourceAttribute +
                               "');e.removeAttribute('" + kPictureWaitAttribute + "');e.removeAttribute('" +
                               kPictureSourceAttribute + "');}})('" + path + "');";
    if (m_loadedSerial == m_pageSerial)
        RunScriptForNothing(*m_webView, script);
    else
        m_scriptsAfterLoad.push_back(script);
}

void CHTMLView::OnNavigating(wxWebViewEvent& event)
{
    if (m_ownNavigations > 0 && event.GetURL() == m_ownAddress)
    {
        --m_ownNavigations;
        return;
    }
    // Links reach the view through the bridge; anything else that would
    // navigate (a script setting location, a form, a frame loading its
    // source, a link the bridge did not see) loads nothing.
    event.Veto();
}

void CHTMLView::OnNewWindow(wxWebViewEvent& event)
{
    event.Veto();
}

void CHTMLView::HandleMessage(const std::string& json)
{
    CString error;
    const std::optional<CBridgeMessage> message = ParseBridgeMessage(json, error);
    if (!message)
    {
        Trace(CFormattedString(L"Preview page message ignored: %s.", error.GetString()));
        return;
    }
    // The click or call was made in a page that has been replaced since:
    // its element ids and links mean nothing to the view now.
    if (message->serial != m_pageSerial)
        return;
    // Posted to the handler by a script of the page itself, not through the
    // bridge: only the bridge's script knows the page's key.
    if (message->key != m_pageKey)
    {
        Trace(L"Preview page message without the page's key ignored.");
        return;
    }
    // A page's text is HTML and may hold scripts; what they ask is not what
    // the user asked.
    if (message->kind != CBridgeMessage::Kind::Loaded && message->kind != CBridgeMessage::Kind::Settled &&
        !message->byUser)
    {
        Trace(message->kind == CBridgeMessage::Kind::Call
                  ? CFormattedString(L"window.external.%s refused: not asked for by a click or key press.",
                                     message->name.GetString())
                  : CFormattedString(L"Link \"%s\" refused: not followed by a click.", message->href.GetString()));
        return;
    }
    try
    {
        if (message->kind == CBridgeMessage::Kind::Loaded)
        {
            m_loadedSerial = message->serial;
            ReleaseClicks();
            for (const std::string& script : std::exchange(m_scriptsAfterLoad, {}))
                RunScriptForNothing(*m_webView, script);
        }
        else if (message->kind == CBridgeMessage::Kind::Settled)
        {
            // The click brought no page: what the user pressed since is
            // for this one. A page on its way gets it once it has loaded.
            if (m_loadedSerial == m_pageSerial) ReleaseClicks();
        }
        else if (message->kind == CBridgeMessage::Kind::Link)
        {
            if (m_loader)
                m_loader->LoadURL(NormaliseFollowedLink(message->href));
        }
        else if (m_dispatch)
            CallExternal(*m_dispatch, message->name, message->arguments);
        else
            Trace(CFormattedString(L"window.external.%s called on a view without script object.",
                                   message->name.GetString()));
    }
    catch (const CExceptionBase& e)
    {
        // The page that asked cannot be told; the user can.
        Trace(CGenericException::Describe(e));
        wxLogError("%s", wxString::FromUTF8(CGenericException::Describe(e).ToUtf8()));
    }
}

void CHTMLView::ReleaseClicks()
{
    m_clickHoldLimit.Stop();
    m_clicks->Release();
}
