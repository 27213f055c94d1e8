/*
 * Opens a web page by handing a URI to GIO's default handler. MakeBrowserUri lets http and https
 * URLs through as they are. File URIs, absolute paths and relative names become a local path,
 * which must be an existing .html or .htm regular file; the URI is then rebuilt from that path.
 * ShellOpen launches the URI and traces both refusals and launch errors.
 */
#include "platform/ShellOpen.h"

#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include <gio/gio.h>

#include "core/Paths.h"
#include "core/TraceLog.h"

namespace {

// Owners of what GLib hands out.
struct CGFreeDeleter
{
    void operator()(gchar* p) const { g_free(p); }
};
struct CGErrorDeleter
{
    void operator()(GError* p) const { g_error_free(p); }
};
using CGString = std::unique_ptr<gchar, CGFreeDeleter>;
using CGError = std::unique_ptr<GError, CGErrorDeleter>;

// The extension is the text after the last dot of the last name, compared ignoring case:
// "Page.HTM" passes, "page.html.gz" does not. stat follows links and must find a regular file.
bool IsWebPageFile(const CString& path)
{
    const CString name = ExtractLastName(path);
    const int dot = name.ReverseFind(L'.');
    if (dot < 0) return false;
    const CString extension = name.Mid(dot + 1);
    if (extension.CompareNoCase(L"html") != 0 && extension.CompareNoCase(L"htm") != 0) return false;
    struct stat st{};
    return stat(path.ToUtf8().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

CString MakeBrowserUri(const CString& item, const CString& workingFolder)
{
    if (item.IsEmpty()) return CString();
    const std::string text = item.ToUtf8();
    CString path;
    // Interned by GLib: not to be freed.
    if (const char* scheme = g_uri_peek_scheme(text.c_str()))
    {
        const std::string_view name(scheme);
        if (name == "http" || name == "https")
            return g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr) ? item : CString();
        if (name != "file") return CString();
        // A file URI is turned into a local path so that it meets the same web-page test as a
        // plain path.
        const CGString local(g_filename_from_uri(text.c_str(), nullptr, nullptr));
        if (!local) return CString();
        path = CString::FromUtf8(local.get());
    }
    else if (item[0] == L'/')
        path = item;
    else
    {
        path = workingFolder;
        AddTrailingBackslash(path);
        path += item;
    }
    if (!IsWebPageFile(path)) return CString();
    // Rebuilding the URI from the checked path leaves the escaping to GLib.
    const CGString uri(g_filename_to_uri(path.ToUtf8().c_str(), nullptr, nullptr));
    return uri ? CString::FromUtf8(uri.get()) : CString();
}

bool ShellOpen(const CString& item, const CString& workingFolder, bool)
{
    const CString uri = MakeBrowserUri(item, workingFolder);
    if (uri.IsEmpty())
    {
        Trace(L"ShellOpen refused " + item);
        return false;
    }
    GError* raw = nullptr;
    const bool ok = g_app_info_launch_default_for_uri(uri.ToUtf8().c_str(), nullptr, &raw);
    // Taking the error into CGError frees it on every path out.
    const CGError error(raw);
    if (error) Trace(L"ShellOpen could not open " + uri + L": " + CString::FromUtf8(error->message));
    return ok;
}
