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
// GTK 3 and GDK 3, which wx runs on.
gpointer gdk_event_copy(gconstpointer event);
void gdk_event_free(gpointer event);
int gdk_event_get_event_type(gconstpointer event);
gboolean gtk_widget_event(gpointer widget, gpointer event);
}

namespace
{
gpointer NativeViewOf(wxWebView& view)
{
    return view.GetNativeBackend();
}

// GdkEventType values of the pointer's buttons.
constexpr int kButtonPress = 4;
constexpr int kDoubleButtonPress = 5;
constexpr int kTripleButtonPress = 6;
constexpr int kButtonRelease = 7;

gboolean OnNativeEvent(gpointer, gpointer event, gpointer data)
{
    return static_cast<CButtonEventHold*>(data)->Take(event) ? TRUE : FALSE;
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

CButtonEventHold::CButtonEventHold(wxWebView& view) : m_widget(NativeViewOf(view))
{
    g_object_ref(m_widget);
    // The generic signal comes before the button signals, where WebKit and
    // wx take the events.
    m_connection = g_signal_connect_data(m_widget, "event", G_CALLBACK(OnNativeEvent), this, nullptr, GConnectFlags{});
}

CButtonEventHold::~CButtonEventHold()
{
    g_signal_handler_disconnect(m_widget, m_connection);
    for (void* event : m_held)
        gdk_event_free(event);
    if (m_pressed) gdk_event_free(m_pressed);
    g_object_unref(m_widget);
}

void CButtonEventHold::Hold()
{
    if (m_holding) return;
    m_holding = true;
    // The release of that press is held: the press goes again before it.
    if (m_pressed)
    {
        m_held.push_back(m_pressed);
        m_pressed = nullptr;
    }
}

void CButtonEventHold::Release()
{
    if (!m_holding) return;
    m_holding = false;
    std::vector<void*> held;
    held.swap(m_held);
    for (void* event : held)
    {
        // Through Take again, which keeps track of the pressed button.
        gtk_widget_event(m_widget, event);
        gdk_event_free(event);
    }
}

bool CButtonEventHold::Take(void* event)
{
    const int type = gdk_event_get_event_type(event);
    const bool press = type == kButtonPress || type == kDoubleButtonPress || type == kTripleButtonPress;
    if (!press && type != kButtonRelease) return false;
    if (m_holding)
    {
        m_held.push_back(gdk_event_copy(event));
        return true;
    }
    if (type == kButtonPress)
    {
        if (m_pressed) gdk_event_free(m_pressed);
        m_pressed = gdk_event_copy(event);
    }
    else if (type == kButtonRelease && m_pressed)
    {
        gdk_event_free(m_pressed);
        m_pressed = nullptr;
    }
    return false;
}
