#include "app/WebKitNative.h"

// Standard headers
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Third-party
#include <gio/gio.h>
#include <glib-object.h>

// wx
#include <wx/webview.h>

// Ours
#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "core/TempFolder.h"
#include "generation/PreviewCache.h"

extern "C" {
// WebKitGTK (webkit2gtk-4.0) and JavaScriptCore, declared with opaque
// pointers for the library's object types.
gpointer webkit_web_view_get_user_content_manager(gpointer webView);
void webkit_web_view_run_javascript(gpointer webView, const char* script, gpointer cancellable,
                                    GAsyncReadyCallback callback, gpointer data);
gboolean webkit_user_content_manager_register_script_message_handler(gpointer manager, const char* name);
void webkit_user_content_manager_unregister_script_message_handler(gpointer manager, const char* name);
gpointer webkit_javascript_result_get_js_value(gpointer result);
char* jsc_value_to_string(gpointer value);
// GTK 3 and GDK 3, which wx runs on.
gpointer gdk_event_copy(gconstpointer event);
void gdk_event_free(gpointer event);
int gdk_event_get_event_type(gconstpointer event);
gboolean gtk_widget_event(gpointer widget, gpointer event);
GType gtk_window_get_type();
gpointer gtk_widget_get_toplevel(gpointer widget);
gpointer gtk_window_get_group(gpointer window);
gpointer gtk_window_group_get_current_grab(gpointer group);
gboolean gtk_widget_is_ancestor(gpointer widget, gpointer ancestor);
void gtk_widget_trigger_tooltip_query(gpointer widget);
gpointer webkit_user_content_filter_store_new(const char* storagePath);
void webkit_user_content_filter_store_save(gpointer store, const char* identifier, GBytes* source,
                                           gpointer cancellable, GAsyncReadyCallback callback, gpointer data);
gpointer webkit_user_content_filter_store_save_finish(gpointer store, GAsyncResult* result, GError** error);
void webkit_user_content_manager_add_filter(gpointer manager, gpointer filter);
gpointer webkit_web_view_run_javascript_finish(gpointer webView, GAsyncResult* result, GError** error);
void webkit_javascript_result_unref(gpointer result);
gpointer webkit_web_view_get_website_data_manager(gpointer webView);
void webkit_website_data_manager_fetch(gpointer manager, unsigned types, gpointer cancellable,
                                       GAsyncReadyCallback callback, gpointer data);
GList* webkit_website_data_manager_fetch_finish(gpointer manager, GAsyncResult* result, GError** error);
void webkit_website_data_unref(gpointer data);
}

namespace
{
gpointer NativeViewOf(wxWebView& view)
{
    return view.GetNativeBackend();
}

// WEBKIT_WEBSITE_DATA_COOKIES: data the network process keeps.
constexpr unsigned kCookies = 1u << 8;

// GdkEventType values of the pointer's buttons.
constexpr int kButtonPress = 4;
constexpr int kDoubleButtonPress = 5;
constexpr int kTripleButtonPress = 6;
constexpr int kButtonRelease = 7;

gboolean OnNativeEvent(gpointer, gpointer event, gpointer data)
{
    return static_cast<CButtonEventHold*>(data)->Take(event) ? TRUE : FALSE;
}

// Whether a GTK grab (a modal dialog, an open menu) leaves the widget out:
// the input of its window group goes to the grab's widget only.
bool IsShadowed(gpointer widget)
{
    gpointer top = gtk_widget_get_toplevel(widget);
    gpointer group = gtk_window_get_group(G_TYPE_CHECK_INSTANCE_TYPE(top, gtk_window_get_type()) ? top : nullptr);
    gpointer grab = gtk_window_group_get_current_grab(group);
    return grab && grab != widget && !gtk_widget_is_ancestor(widget, grab);
}

// Runs before WebKit's own answer, which it keeps from running: the view
// then has no tip.
gboolean OnNativeTipQuery(gpointer widget, int, int, gboolean, gpointer, gpointer)
{
    if (IsShadowed(widget))
        g_signal_stop_emission_by_name(widget, "query-tooltip");
    return FALSE;
}

// A grab began or ended. GTK is asked again for the tip under the pointer,
// which takes away the view's, now that it has none.
void OnNativeGrab(gpointer widget, gboolean, gpointer)
{
    if (IsShadowed(widget))
        gtk_widget_trigger_tooltip_query(widget);
}

void OnNativeScriptMessage(gpointer, gpointer result, gpointer data)
{
    auto* receive = static_cast<CScriptMessageHandler::Receiver*>(data);
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    const std::string message = text ? text : "";
    g_free(text);
    (*receive)(message);
}

// The content filter's rules (WebKit's content blocker format): everything
// is blocked, then local files and the addresses that name content the page
// holds already are let through again. A file address with a host would be
// fetched from another machine, so only "file:///" counts as local. The
// rules' patterns cannot say "or", hence one rule a scheme.
constexpr const char* kLocalOnlyRules = R"JSON([
  {"trigger": {"url-filter": ".*"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^file:///"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^data:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^blob:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^about:"}, "action": {"type": "ignore-previous-rules"}}
])JSON";
} // namespace

// The one compiled filter of the process and the views waiting for it. The
// filter and its store are kept until the process ends: a view made later
// gets it at once.
class CLocalOnlyFilter
{
public:
    static CLocalOnlyFilter& Instance()
    {
        static CLocalOnlyFilter filter;
        return filter;
    }

    void Add(CLocalContentOnly& view)
    {
        if (m_filter)
            view.Apply(m_filter);
        else if (m_error)
            view.Refuse(*m_error);
        else
        {
            m_waiting.push_back(&view);
            Compile();
        }
    }

    void Remove(CLocalContentOnly& view)
    {
        m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), &view), m_waiting.end());
    }

private:
    void Compile()
    {
        if (m_store)
            return;
        const CString folder = GetProcessTempFolder().GetPath() + L"content-filter";
        m_store = webkit_user_content_filter_store_new(folder.ToUtf8().c_str());
        GBytes* rules = g_bytes_new_static(kLocalOnlyRules, std::strlen(kLocalOnlyRules));
        webkit_user_content_filter_store_save(m_store, "local-only", rules, nullptr, &CLocalOnlyFilter::OnSaved,
                                              this);
        g_bytes_unref(rules);
    }

    static void OnSaved(GObject* store, GAsyncResult* result, gpointer data)
    {
        auto* self = static_cast<CLocalOnlyFilter*>(data);
        GError* error = nullptr;
        self->m_filter = webkit_user_content_filter_store_save_finish(store, result, &error);
        const CString folder = GetProcessTempFolder().GetPath();
        if (!self->m_filter && IsDiskFull(folder))
        {
            // WebKit gives no reason; the disk of the working folder is
            // full. One message tells of a full disk, whoever met it first
            // (the cache may have): a failure told already has no text.
            if (TakeFullDiskTelling(folder))
                self->m_error.emplace(
                    L"The previews cannot be shown.",
                    CFormattedString(L"The disk that holds the folder %s is full: %s.", folder.GetString(),
                                     CWin32Exception::SystemMessage(ENOSPC).GetString()),
                    L"Free some space on that disk, then start the program again.");
            else
                self->m_error.emplace(CString(), CString(), CString());
        }
        else if (!self->m_filter)
        {
            self->m_error.emplace(
                L"The previews cannot be shown.",
                CFormattedString(L"The filter that keeps preview pages off the network could not be made: %s.",
                                 CString::FromUtf8(error ? error->message : "no reason given").GetString()),
                CFormattedString(L"Check that the folder %s can be written to, then start the program again.",
                                 GetProcessTempFolder().GetPath().GetString()));
        }
        if (error)
            g_error_free(error);
        // One at a time off the list: a view's callback may end a view that
        // still waits (it leaves the list) or make one (it is served at once).
        while (!self->m_waiting.empty())
        {
            CLocalContentOnly* view = self->m_waiting.back();
            self->m_waiting.pop_back();
            if (self->m_filter)
                view->Apply(self->m_filter);
            else
                view->Refuse(*self->m_error);
        }
    }

    gpointer m_store = nullptr;
    gpointer m_filter = nullptr;
    std::optional<CGenericException> m_error;
    std::vector<CLocalContentOnly*> m_waiting;
};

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

CButtonEventHold::CButtonEventHold(wxWebView& view, std::function<void()> released)
    : m_widget(NativeViewOf(view)), m_released(std::move(released))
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
    for (size_t i = 0; i < held.size(); ++i)
    {
        void* event = held[i];
        const int type = gdk_event_get_event_type(event);
        // Through Take again, which keeps track of the pressed button and
        // holds what follows a release once more.
        if (m_holding)
            m_held.push_back(event);
        else
        {
            if (type != kDoubleButtonPress && type != kTripleButtonPress) gtk_widget_event(m_widget, event);
            gdk_event_free(event);
        }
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
    else if (type == kButtonRelease)
    {
        if (m_pressed) gdk_event_free(m_pressed);
        m_pressed = nullptr;
        m_holding = true;
        if (m_released) m_released();
    }
    return false;
}

CLocalContentOnly::CLocalContentOnly(wxWebView& view, Ready ready, Failed failed)
    : m_manager(webkit_web_view_get_user_content_manager(NativeViewOf(view))), m_ready(std::move(ready)),
      m_failed(std::move(failed))
{
    g_object_ref(m_manager);
    CLocalOnlyFilter::Instance().Add(*this);
}

CLocalContentOnly::~CLocalContentOnly()
{
    CLocalOnlyFilter::Instance().Remove(*this);
    g_object_unref(m_manager);
}

void CLocalContentOnly::Apply(void* filter)
{
    webkit_user_content_manager_add_filter(m_manager, filter);
    m_ready();
}

void CLocalContentOnly::Refuse(const CExceptionBase& error)
{
    m_failed(error);
}

void KeepTipsUnderModalWindows(wxWebView& view)
{
    // The handlers hold nothing and go with the view's widget.
    g_signal_connect(NativeViewOf(view), "query-tooltip", G_CALLBACK(OnNativeTipQuery), nullptr);
    g_signal_connect(NativeViewOf(view), "grab-notify", G_CALLBACK(OnNativeGrab), nullptr);
}

void RunScriptForNothing(wxWebView& view, const std::string& script)
{
    webkit_web_view_run_javascript(NativeViewOf(view), script.c_str(), nullptr, nullptr, nullptr);
}

struct CWebProcessesStarted::SWait
{
    Started started;
    std::size_t left = 0;
    GCancellable* cancellable = g_cancellable_new();
    ~SWait() { g_object_unref(cancellable); }

    // One answer came (or its question failed).
    static void Answered(gpointer data)
    {
        auto* held = static_cast<std::shared_ptr<SWait>*>(data);
        const std::shared_ptr<SWait> wait = std::move(*held);
        delete held;
        if (--wait->left == 0 && wait->started)
            std::exchange(wait->started, nullptr)();
    }
};

CWebProcessesStarted::CWebProcessesStarted(const std::vector<wxWebView*>& views, Started started)
    : m_wait(std::make_shared<SWait>())
{
    m_wait->started = std::move(started);
    // Counted before the first question goes: an answer never comes within
    // the call that asks.
    m_wait->left = views.size() + (views.empty() ? 1 : 2);
    const auto held = [this] { return new std::shared_ptr<SWait>(m_wait); };
    for (wxWebView* view : views)
        webkit_web_view_run_javascript(
            NativeViewOf(*view), "0", m_wait->cancellable,
            [](GObject* native, GAsyncResult* result, gpointer data) {
                if (gpointer value = webkit_web_view_run_javascript_finish(native, result, nullptr))
                    webkit_javascript_result_unref(value);
                SWait::Answered(data);
            },
            held());
    if (!views.empty())
        webkit_website_data_manager_fetch(
            webkit_web_view_get_website_data_manager(NativeViewOf(*views.front())), kCookies, m_wait->cancellable,
            [](GObject* manager, GAsyncResult* result, gpointer data) {
                g_list_free_full(webkit_website_data_manager_fetch_finish(manager, result, nullptr),
                                 &webkit_website_data_unref);
                SWait::Answered(data);
            },
            held());
    // The constructor's own share: with no view, started comes from the loop.
    g_idle_add_full(
        G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
            SWait::Answered(data);
            return G_SOURCE_REMOVE;
        },
        held(), nullptr);
}

CWebProcessesStarted::~CWebProcessesStarted()
{
    m_wait->started = nullptr;
    g_cancellable_cancel(m_wait->cancellable);
}
