#include "WindowTestSupport.h"

// Standard headers
#include <cstdio>
#include <cstdlib>
#include <thread>

// POSIX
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
#include <wx/uiaction.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/webview.h>

// Ours
#include "app/HTMLView.h"

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        bool busy = false;
        if (loop)
            while (loop->Pending() && !done())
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

bool WaitForPage(CHTMLView& view, std::chrono::milliseconds limit)
{
    return RunUntil([&] { return view.GetLoadedSerial() == view.GetPageSerial(); }, limit);
}

bool LoadPage(CHTMLView& view, const std::string& html, std::chrono::milliseconds limit)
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

bool ClickElement(CHTMLView& view, const std::string& elementId)
{
    const std::string quoted = QuotedId(elementId);
    const std::string script =
        "(function () { var e = document.getElementById(" + quoted + "); if (!e) return 'missing';"
        " var r = e.getBoundingClientRect(); var x = r.left + r.width / 2, y = r.top + r.height / 2;"
        " var init = { bubbles: true, cancelable: true, view: window, clientX: x, clientY: y,"
        "   screenX: window.screenX + x, screenY: window.screenY + y, button: 0 };"
        " e.dispatchEvent(new MouseEvent('mouseover', init));"
        " e.dispatchEvent(new MouseEvent('mousedown', init));"
        " e.dispatchEvent(new MouseEvent('mouseup', init));"
        " e.dispatchEvent(new MouseEvent('click', init));"
        " return 'clicked'; })()";
    return EvalScript(view, script) == "clicked";
}

namespace
{
std::string DispatchAt(CHTMLView& view, int x, int y, const char* types)
{
    const std::string script =
        "(function () { var x = " + std::to_string(x) + ", y = " + std::to_string(y) + ";"
        " var e = document.elementFromPoint(x, y); if (!e) return 'none';"
        " var init = { bubbles: true, cancelable: true, view: window, clientX: x, clientY: y,"
        "   screenX: window.screenX + x, screenY: window.screenY + y, button: 0 };"
        " '" + std::string(types) + "'.split(' ').forEach(function (type) { e.dispatchEvent(new MouseEvent(type, init)); });"
        " return e.id; })()";
    return EvalScript(view, script);
}
} // namespace

std::string PointerMove(CHTMLView& view, int x, int y)
{
    return DispatchAt(view, x, y, "mouseover mousemove");
}

std::string PointerClick(CHTMLView& view, int x, int y)
{
    return DispatchAt(view, x, y, "mouseover mousemove mousedown mouseup click");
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
        RunUntil([top] { return top->IsShownOnScreen(); }, std::chrono::seconds(5));
    }
    window->Refresh();
    RunFor(std::chrono::milliseconds(300));
    if (restore)
    {
        restore();
        RunFor(std::chrono::milliseconds(300));
    }

    const wxRect rect = window->GetScreenRect();
    const std::string path = std::string(folder) + "/" + name + ".png";
    // Reading the screen back through wxScreenDC gives the first picture
    // again once a window has been captured (GTK 3 on the virtual display),
    // so the display itself is read with ImageMagick's import where it is
    // installed; wxScreenDC is the fallback.
    const std::string crop = std::to_string(rect.width) + "x" + std::to_string(rect.height) + "+" +
                             std::to_string(rect.x) + "+" + std::to_string(rect.y);
    const char* argv[] = {"import", "-window", "root", "-crop", crop.c_str(), "+repage", path.c_str(), nullptr};
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, "import", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0)
        waitpid(pid, &status, 0);
    wxImage image;
    if (status == 0)
        image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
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

CTestFrame::CTestFrame(const wxString& title, const wxSize& size)
    : m_frame(new wxFrame(nullptr, wxID_ANY, title, wxPoint(20, 20), size)), m_panel(new wxPanel(m_frame))
{
    m_frame->Show();
    m_frame->Raise();
    RunUntil([&] { return m_frame->IsShownOnScreen(); }, std::chrono::seconds(5));
}

CTestFrame::~CTestFrame()
{
    wxFrame* const frame = m_frame;
    frame->Destroy();
    // Destroy only schedules; the window must be gone from the screen before
    // the next test's window is shot.
    RunUntil([frame] { return !wxTopLevelWindows.Find(frame); }, std::chrono::seconds(5));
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
