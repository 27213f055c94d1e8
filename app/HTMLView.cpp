#include "app/HTMLView.h"

// Standard headers
#include <exception>
#include <utility>

// wx
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/webview.h>

// Ours
#include "app/ScriptBridge.h"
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

namespace
{
constexpr const char* kBlank = "about:blank";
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

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_webView, wxSizerFlags(1).Expand());
    SetSizer(sizer);

    m_webView->Bind(wxEVT_WEBVIEW_NAVIGATING, &CHTMLView::OnNavigating, this);
    m_webView->Bind(wxEVT_WEBVIEW_NEWWINDOW, &CHTMLView::OnNewWindow, this);
}

CHTMLView::~CHTMLView()
{
    // Messages still queued by the page must find nobody to call.
    m_messages.reset();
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
    if (m_ownAddress != m_baseAddress)
    {
        m_ownAddress = m_baseAddress;
        m_ownNavigations = 0;
    }
    ++m_ownNavigations;
    m_scriptsAfterLoad.clear();
    m_webView->SetPage(wxString::FromUTF8(utf8Html), m_baseAddress);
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
        m_webView->RunScriptAsync(wxString::FromUTF8(script));
    else
        m_scriptsAfterLoad.push_back(wxString::FromUTF8(script));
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
    if (message->kind != CBridgeMessage::Kind::Loaded && !message->byUser)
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
            for (const wxString& script : std::exchange(m_scriptsAfterLoad, {}))
                m_webView->RunScriptAsync(script);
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
