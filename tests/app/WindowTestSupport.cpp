#include "WindowTestSupport.h"

// Standard headers
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

// POSIX
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Third-party
#include <gtest/gtest.h>

// wx
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/webview.h>
#include <wx/weakref.h>

// Ours
#include "app/HTMLView.h"
#include "app/MainFrame.h"
#include "app/ViewPages.h"

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        bool busy = false;
        // The limit holds within a burst too: events that never stop (a
        // timer always due, a page asking for frames) would hold the wait.
        if (loop)
            while (loop->Pending() && !done() && std::chrono::steady_clock::now() < end)
            {
                loop->Dispatch();
                busy = true;
            }
        wxTheApp->ProcessPendingEvents();
        if (loop)
            loop->ProcessIdle();
        if (!busy)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void RunFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    RunUntil([&] { return std::chrono::steady_clock::now() >= end; }, time + std::chrono::seconds(1));
}

testing::AssertionResult WaitForPage(CHTMLView& view, std::chrono::milliseconds limit)
{
    if (RunUntil([&] { return view.GetLoadedSerial() == view.GetPageSerial(); }, limit))
        return testing::AssertionSuccess();
    // What the view was doing is all a failed run of the test command tells;
    // no script is run, as the page's process may be the one stuck.
    return testing::AssertionFailure() << "the view's page " << view.GetPageSerial() << " did not load within "
                                       << limit.count() << " ms: the last loaded was " << view.GetLoadedSerial()
                                       << ", the view " << (view.GetWebView()->IsBusy() ? "still loading " : "not loading ")
                                       << view.GetWebView()->GetCurrentURL().utf8_string();
}

testing::AssertionResult LoadPage(CHTMLView& view, const std::string& html, std::chrono::milliseconds limit)
{
    view.Load(html);
    return WaitForPage(view, limit);
}

std::string EvalScript(CHTMLView& view, const std::string& script)
{
    wxString output;
    if (!view.GetWebView()->RunScript(wxString::FromUTF8(script), &output))
    {
        ADD_FAILURE() << "script failed: " << script << "\n" << output.utf8_string();
        return {};
    }
    return output.utf8_string();
}

namespace
{
// An id as a script string literal; ids of the tests are plain, but quotes
// and backslashes are escaped all the same.
std::string QuotedId(const std::string& elementId)
{
    std::string quoted = "'";
    for (char c : elementId)
    {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}
} // namespace

namespace
{
// How many events of that type the browser itself has delivered to the page
// (isTrusted) since the page's first count; the counters are installed on
// first use. -1 when the page has changed under the count.
int TrustedInputCount(CHTMLView& view, const char* type)
{
    const std::string count = EvalScript(
        view, std::string("(function () { if (!window.__orvInput) { window.__orvInput = {};"
                          " ['mousemove', 'mousedown', 'mouseup', 'click'].forEach(function (t) {"
                          " window.__orvInput[t] = 0; window.addEventListener(t, function (e) {"
                          " if (e.isTrusted) ++window.__orvInput[t]; }, true); }); }"
                          " return String(window.__orvInput['") +
                  type + "']); })()");
    return std::atoi(count.c_str());
}

// Acts on the display's input and waits until the
// page has been given the event (or has been replaced, as a click may do).
bool ActAndWait(CHTMLView& view, const char* type, const std::function<void(wxUIActionSimulator&)>& act)
{
    const std::uint64_t serial = view.GetPageSerial();
    const int before = TrustedInputCount(view, type);
    wxUIActionSimulator input;
    act(input);
    return RunUntil([&] {
        return view.GetPageSerial() != serial || view.GetLoadedSerial() != serial ||
               TrustedInputCount(view, type) != before;
    });
}

std::string ElementIdAt(CHTMLView& view, int x, int y)
{
    return EvalScript(view, "(function () { var e = document.elementFromPoint(" + std::to_string(x) + ", " +
                                std::to_string(y) + "); return e ? e.id : 'none'; })()");
}

bool MovePointer(CHTMLView& view, int x, int y)
{
    const wxPoint screen = view.GetWebView()->ClientToScreen(wxPoint(x, y));
    // A pointer already there makes no motion: step aside first.
    if (wxGetMousePosition() == screen)
        wxUIActionSimulator().MouseMove(screen + wxPoint(1, 1));
    return ActAndWait(view, "mousemove", [&](wxUIActionSimulator& input) { input.MouseMove(screen); });
}

bool ClickPointer(CHTMLView& view, int x, int y)
{
    return MovePointer(view, x, y) &&
           ActAndWait(view, "click", [](wxUIActionSimulator& input) { input.MouseClick(wxMOUSE_BTN_LEFT); });
}
} // namespace

bool HoverMenuButton(CHTMLView& view, const std::string& elementId, int& x, int& y)
{
    const size_t cut = elementId.rfind('_');
    if (cut == std::string::npos)
        return false;
    const std::string menu = elementId.substr(0, cut);
    // Towards the element's lower right: a picture's strip shows at its
    // top-left corner, and on a small picture it covers the centre.
    const std::string place = EvalScript(
        view, "(function () { var owner = document.querySelector('[data-orv-menu=\"' + " + QuotedId(menu) +
                  " + '\"]'); if (!owner) return ''; owner.scrollIntoView({block: 'center', inline: 'center'});"
                  " var r = owner.getBoundingClientRect(); return Math.round(r.left + r.width * 3 / 4) + ' ' +"
                  " Math.round(r.top + r.height * 3 / 4); })()");
    if (std::sscanf(place.c_str(), "%d %d", &x, &y) != 2 || !MovePointer(view, x, y))
        return false;
    const std::string strip = menu + "_0";
    if (!RunUntil([&] { return ElementCentre(view, strip, x, y); }))
        return false;
    const std::string spot = EvalScript(
        view, "(function () { var buttons = 0; while (document.getElementById(" + QuotedId(menu) +
                  " + '_' + (buttons + 1))) ++buttons; var n = Number(" + QuotedId(elementId.substr(cut + 1)) +
                  "); var r = document.getElementById(" + QuotedId(strip) +
                  ").getBoundingClientRect(); if (!buttons || !(n >= 1)) return '';"
                  " return Math.round(r.left + (n - 0.5) * r.width / buttons) + ' ' + Math.round(r.top + r.height / 2);"
                  " })()");
    int spotX = 0;
    int spotY = 0;
    if (std::sscanf(spot.c_str(), "%d %d", &spotX, &spotY) != 2 || !MovePointer(view, spotX, spotY) ||
        !RunUntil([&] { return ElementCentre(view, elementId, x, y); }))
        return false;
    x = spotX;
    y = spotY;
    return true;
}

bool ClickElement(CHTMLView& view, const std::string& elementId)
{
    if (EvalScript(view, "(function () { var e = document.getElementById(" + QuotedId(elementId) +
                             "); if (!e) return 'missing'; e.scrollIntoView({block: 'nearest', inline: 'nearest'});"
                             " return 'shown'; })()") != "shown")
        return false;
    int x = 0;
    int y = 0;
    if (!ElementCentre(view, elementId, x, y) && !HoverMenuButton(view, elementId, x, y))
        return false;
    return ClickPointer(view, x, y);
}

std::string PointerMove(CHTMLView& view, int x, int y)
{
    const std::string id = ElementIdAt(view, x, y);
    if (!MovePointer(view, x, y))
        ADD_FAILURE() << "the page saw no pointer move to " << x << ", " << y;
    return id;
}

std::string PointerClick(CHTMLView& view, int x, int y)
{
    const std::string id = ElementIdAt(view, x, y);
    if (!ClickPointer(view, x, y))
        ADD_FAILURE() << "the page saw no click at " << x << ", " << y;
    return id;
}

bool ElementCentre(CHTMLView& view, const std::string& elementId, int& x, int& y)
{
    const std::string box = EvalScript(
        view, "(function () { var e = document.getElementById(" + QuotedId(elementId) +
                  "); if (!e) return ''; var r = e.getBoundingClientRect(); if (r.width <= 0 || r.height <= 0)"
                  " return ''; return Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2); })()");
    return std::sscanf(box.c_str(), "%d %d", &x, &y) == 2;
}

void RealPointerMoveTo(CHTMLView& view, int x, int y)
{
    const wxPoint point = view.GetWebView()->ClientToScreen(wxPoint(x, y));
    wxUIActionSimulator input;
    for (int step = 3; step >= 0; --step)
    {
        input.MouseMove(point + wxPoint(step * 4, step * 3));
        RunFor(std::chrono::milliseconds(40));
    }
}

void RealClickAt(CHTMLView& view, int x, int y)
{
    RealPointerMoveTo(view, x, y);
    wxUIActionSimulator().MouseClick();
    RunFor(std::chrono::milliseconds(100));
}

void RealDoubleClickAt(CHTMLView& view, int x, int y)
{
    RealPointerMoveTo(view, x, y);
    wxUIActionSimulator().MouseDblClick();
    RunFor(std::chrono::milliseconds(100));
}

void CountUserInput(CHTMLView& view)
{
    EvalScript(view, "window.__seen = {}; ['keyup', 'mousedown', 'click', 'focusin'].forEach(function (t) {"
                     " window.__seen[t] = 0; addEventListener(t, function (e) { if (e.isTrusted) ++window.__seen[t]; },"
                     " true); }); 1");
}

bool UserInput(CHTMLView& view, const char* lastType, const std::function<void(wxUIActionSimulator&)>& act)
{
    const auto seen = [&] {
        return std::atoi(EvalScript(view, std::string("String(window.__seen['") + lastType + "'])").c_str());
    };
    const int before = seen();
    wxUIActionSimulator input;
    act(input);
    return RunUntil([&] { return seen() > before; });
}

int WaitForChild(pid_t pid, std::chrono::milliseconds limit)
{
    // The events go on meanwhile: a read of the display takes the best part
    // of a second on a busy machine, and a test that looks every so often
    // and stopped its events for each read would hold up the very repaint
    // it waits for. RunUntil may ask again once the answer was yes, and a
    // child is reaped only once.
    int status = -1;
    bool reaped = false;
    bool gone = false;
    RunUntil(
        [&] {
            if (!reaped && !gone)
            {
                const pid_t waited = waitpid(pid, &status, WNOHANG);
                reaped = waited == pid;
                gone = waited < 0 && errno != EINTR;
            }
            return reaped || gone;
        },
        limit);
    if (reaped)
        return status;
    if (!gone)
    {
        std::fprintf(stderr, "process %d did not end within %lld ms: killed\n", static_cast<int>(pid),
                     static_cast<long long>(limit.count()));
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
            continue;
    }
    return -1;
}

namespace
{
// Where GTK has put a top-level window's own drawing, or an empty rectangle.
// A native dialog (the folder chooser) is a GTK window that wx never sizes:
// wx still holds its first size of 20 x 20. The calls are looked up in the
// library wx loaded, as this file is built without GTK's headers.
wxRect NativeScreenRect(wxWindow* window)
{
    using GetWindow = void* (*)(void*);
    using GetOrigin = int (*)(void*, int*, int*);
    using GetSide = int (*)(void*);
    static const auto getWindow = reinterpret_cast<GetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto getOrigin = reinterpret_cast<GetOrigin>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
    static const auto getWidth = reinterpret_cast<GetSide>(dlsym(RTLD_DEFAULT, "gdk_window_get_width"));
    static const auto getHeight = reinterpret_cast<GetSide>(dlsym(RTLD_DEFAULT, "gdk_window_get_height"));
    void* native = window->IsTopLevel() && getWindow && getOrigin && getWidth && getHeight
                       ? getWindow(window->GetHandle())
                       : nullptr;
    if (!native)
        return {};
    int x = 0;
    int y = 0;
    getOrigin(native, &x, &y);
    return {x, y, getWidth(native), getHeight(native)};
}
} // namespace

wxRect ShownScreenRect(wxWindow* window)
{
    // Only where wx's record is smaller on both sides: wx's own windows
    // keep theirs, with their frame.
    const wxRect native = NativeScreenRect(window);
    const wxRect rect = window->GetScreenRect();
    return native.width > rect.width && native.height > rect.height ? native : rect;
}

wxImage ScreenImage(wxWindow* window, const std::string& path)
{
    const wxRect rect = ShownScreenRect(window);
    // Reading the screen back through wxScreenDC gives the first picture
    // again once a window has been captured (GTK 3 on the virtual display),
    // so the display itself is read with ImageMagick's import where it is
    // installed; wxScreenDC is the fallback.
    const std::string crop = std::to_string(rect.width) + "x" + std::to_string(rect.height) + "+" +
                             std::to_string(rect.x) + "+" + std::to_string(rect.y);
    const char* argv[] = {"import", "-window", "root", "-crop", crop.c_str(), "+repage", path.c_str(), nullptr};
    pid_t pid = 0;
    int status = -1;
    const int failed = posix_spawnp(&pid, "import", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    // A read is never what a test waits for: it is given long, so that the
    // machine's load alone never fails a test.
    if (failed == 0)
        status = WaitForChild(pid, std::chrono::minutes(2));
    wxImage image;
    if (failed == 0)
    {
        // A picture of an earlier moment is worse than none: when import
        // ran and failed, the display counts as not read.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
        else
            std::fprintf(stderr, "import could not read the display (wait status %d)\n", status);
    }
    else
    {
        wxBitmap bitmap(rect.width, rect.height, 24);
        {
            wxScreenDC screen;
            wxMemoryDC memory(bitmap);
            memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
        }
        image = bitmap.ConvertToImage();
        if (image.IsOk())
            image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    }
    return image;
}

void SaveShot(wxWindow* window, const std::string& name, const std::function<void()>& restore)
{
    const char* folder = std::getenv("ORV_SHOTS_DIR");
    if (!folder || !*folder || !window)
        return;
    // Raised so that the screen shows this window and not one of an
    // earlier test.
    if (wxWindow* top = wxGetTopLevelParent(window))
    {
        top->Hide();
        top->Show();
        top->Raise();
        RunUntil([top] { return top->IsShownOnScreen(); });
    }
    window->Refresh();
    RunFor(std::chrono::milliseconds(300));
    if (restore)
    {
        restore();
        RunFor(std::chrono::milliseconds(300));
    }

    const std::string path = std::string(folder) + "/" + name + ".png";
    const wxImage image = ScreenImage(window, path);
    if (!image.IsOk())
    {
        ADD_FAILURE() << "could not save " << path;
        return;
    }
    const unsigned char* data = image.GetData();
    const size_t bytes = static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3;
    bool varied = false;
    for (size_t i = 3; i < bytes && !varied; i += 3)
        varied = data[i] != data[0] || data[i + 1] != data[1] || data[i + 2] != data[2];
    EXPECT_TRUE(varied) << path << " is all one colour";
}

bool CloseAndWait(wxWindow* window)
{
    wxWeakRef<wxWindow> alive(window);
    window->Close();
    return RunUntil([&] { return !alive; });
}

CMainFrame* StartMainFrame(CMainFrameSettings& settings, const CString& commandLinePath)
{
    auto* frame = new CMainFrame(settings, commandLinePath);
    frame->Show();
    frame->Start();
    frame->Raise();
    EXPECT_TRUE(RunUntil([&] { return frame->IsShownOnScreen(); }));
    EXPECT_TRUE(WaitForPage(static_cast<CViewPagesWindow*>(frame->GetPanes().PagesWindow())->GetHtmlView()));
    wxUIActionSimulator().MouseMove(frame->GetScreenRect().GetPosition() + wxPoint(300, 300));
    return frame;
}

bool OpenMenuWithKeys(wxFrame* frame, char letter)
{
    bool open = false;
    const auto opened = [&](wxMenuEvent& event) {
        open = true;
        event.Skip();
    };
    frame->Bind(wxEVT_MENU_OPEN, opened);
    wxUIActionSimulator().Char(letter, wxMOD_ALT);
    const bool ready = RunUntil([&] { return open; });
    frame->Unbind(wxEVT_MENU_OPEN, opened);
    return ready;
}

CTestFrame::CTestFrame(const wxString& title, const wxSize& size)
    : m_frame(new wxFrame(nullptr, wxID_ANY, title, wxPoint(20, 20), size)), m_panel(new wxPanel(m_frame))
{
    m_frame->Show();
    m_frame->Raise();
    RunUntil([&] { return m_frame->IsShownOnScreen(); });
}

CTestFrame::~CTestFrame()
{
    wxFrame* const frame = m_frame;
    frame->Destroy();
    // Destroy only schedules; the window must be gone from the screen before
    // the next test's window is shot.
    RunUntil([frame] { return !wxTopLevelWindows.Find(frame); });
    RunFor(std::chrono::milliseconds(50));
}

void CTestFrame::Fill(wxWindow* child)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(child, wxSizerFlags(1).Expand());
    m_panel->SetSizer(sizer);
    m_frame->Layout();
    m_panel->Layout();
}
