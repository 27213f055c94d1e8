#include "WindowTestSupport.h"

// Standard headers
#include <cstdlib>
#include <thread>

// Third-party
#include <gtest/gtest.h>

// wx
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/image.h>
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

bool ClickElement(CHTMLView& view, const std::string& elementId)
{
    // The id travels as a JSON-like string literal; ids of the tests are
    // plain, but quotes and backslashes are escaped all the same.
    std::string quoted = "'";
    for (char c : elementId)
    {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += "'";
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

void SaveShot(wxWindow* window, const std::string& name)
{
    const char* folder = std::getenv("ORV_SHOTS_DIR");
    if (!folder || !*folder || !window)
        return;
    wxWindow* top = wxGetTopLevelParent(window);
    if (top)
    {
        top->Raise();
        top->Update();
    }
    window->Refresh();
    RunFor(std::chrono::milliseconds(400));

    const wxRect rect = window->GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const wxImage image = bitmap.ConvertToImage();
    const std::string path = std::string(folder) + "/" + name + ".png";
    if (!image.IsOk() || !image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG))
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
    m_frame->Destroy();
    // Destroy only schedules; let the deletion happen before the next test.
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
