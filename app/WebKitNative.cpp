#include "app/WebKitNative.h"

// Standard headers
#include <cstdlib>

// Third-party
#include <glib-object.h>

// wx
#include <wx/webview.h>

extern "C" {
// WebKitGTK (webkit2gtk-4.0) and JavaScriptCore, declared with opaque
// pointers for the library's object types.
gpointer webkit_web_view_get_user_content_manager(gpointer webView);
gboolean webkit_user_content_manager_register_script_message_handler(gpointer manager, const char* name);
void webkit_user_content_manager_unregister_script_message_handler(gpointer manager, const char* name);
gpointer webkit_javascript_result_get_js_value(gpointer result);
char* jsc_value_to_string(gpointer value);
}

namespace
{
gpointer NativeViewOf(wxWebView& view)
{
    return view.GetNativeBackend();
}

void OnNativeScriptMessage(gpointer, gpointer result, gpointer data)
{
    auto* receive = static_cast<CScriptMessageHandler::Receiver*>(data);
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    const std::string message = text ? text : "";
    g_free(text);
    (*receive)(message);
}
} // namespace

void DisableAcceleratedCompositing()
{
    // Before any view exists, on the UI thread; WebKit reads it when it
    // makes its first view.
    static const bool done = [] { return setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0) == 0; }();
    (void)done;
}

CScriptMessageHandler::CScriptMessageHandler(wxWebView& view, const char* name, Receiver receive)
    : m_manager(webkit_web_view_get_user_content_manager(NativeViewOf(view))), m_name(name),
      m_receive(std::move(receive))
{
    g_object_ref(m_manager);
    const std::string signal = "script-message-received::" + m_name;
    m_connection = g_signal_connect_data(m_manager, signal.c_str(), G_CALLBACK(OnNativeScriptMessage), &m_receive,
                                         nullptr, GConnectFlags{});
    webkit_user_content_manager_register_script_message_handler(m_manager, m_name.c_str());
}

CScriptMessageHandler::~CScriptMessageHandler()
{
    webkit_user_content_manager_unregister_script_message_handler(m_manager, m_name.c_str());
    g_signal_handler_disconnect(m_manager, m_connection);
    g_object_unref(m_manager);
}
