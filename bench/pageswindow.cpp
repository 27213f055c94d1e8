// The pages view in its window after a rotation in a gallery of 100
// photographs: the view's render (as bench_pagesview measures it) beside
// the time until WebKit reports the new page loaded, its pictures
// included; then the same rendered page shown by the view and by a bare
// wxWebView given it with SetPage. Needs a display; run it as
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_pageswindow [picture count]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// wx
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/webview.h>

// Ours
#include "app/DisplayCheck.h"
#include "app/HTMLView.h"
#include "app/ViewPages.h"
#include "core/Exceptions.h"
#include "core/TempFolder.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "platform/Picture.h"
#include "platform/PictureCanvas.h"

namespace {

using Clock = std::chrono::steady_clock;

class CStandIn : public CViewNotifier, public CViewPagesFrame
{
public:
    void Notify(CViewNotification n) override
    {
        if (window && n.code != CMD_OPEN_RECENT_PROJECT) window->GetLogic().UpdateProject(n.code, n.argument, project);
    }
    void OnMenusChanged(const CViewPagesMenus&) override {}
    void Deploy(CGalleryProject&) override {}
    CViewPagesWindow* window = nullptr;
    CGalleryProject* project = nullptr;
};

// Processes events until done holds (false after 30 s).
bool WaitUntil(const std::function<bool()>& done)
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    while (!done())
    {
        if (Clock::now() > end) return false;
        bool busy = false;
        while (loop.Pending())
        {
            loop.Dispatch();
            busy = true;
        }
        wxTheApp->ProcessPendingEvents();
        loop.ProcessIdle();
        if (!busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Processes events until the view shows the last page it was given.
bool WaitLoaded(CHTMLView& view)
{
    return WaitUntil([&] { return view.GetLoadedSerial() == view.GetPageSerial(); });
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int Run(int count)
{
    CTempFolder pictures;
    CGalleryProject project;
    project.New();
    CGallery& gallery = *project.GetCurrentGallery();
    for (int i = 0; i < count; ++i)
    {
        CPictureCanvas canvas(1600, 1200, 0xFF000000u | static_cast<ARGB>((i * 2654435761u) & 0xFFFFFFu));
        canvas.FillRectangle(0xFFFFFFFFu, CPictureRect{100 + i, 100, 400, 300});
        const CString path = pictures.GetPath() + CString(L"photo" + std::to_wstring(i) + L".jpg");
        canvas.GetPicture().Save(path, CPictureEncoderId::Jpeg, 90);
        gallery.AddPicture(path);
    }

    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1200, 900));
    CStandIn standIn;
    auto* window = new CViewPagesWindow(frame, IDC_PAGES_VIEW, false, standIn, standIn);
    standIn.window = window;
    standIn.project = &project;
    frame->Show();
    for (int page = 0; page * 12 < count; ++page)
    {
        gallery.GoToPictureIndex(page * 12);
        window->GetLogic().UpdateView(HINT_PROJECT_LOADED, &project);
        if (!WaitLoaded(window->GetHtmlView())) return 1;
    }
    gallery.GoToPictureIndex(0);
    window->GetLogic().UpdateView(HINT_PROJECT_LOADED, &project);
    if (!WaitLoaded(window->GetHtmlView())) return 1;

    std::vector<double> render;
    std::vector<double> loaded;
    for (int round = 0; round < 9; ++round)
    {
        const Clock::time_point start = Clock::now();
        window->GetLogic().UpdateProject(HINT_PICTURE_ROTATED_RIGHT, std::int32_t{1 + round % 11}, &project);
        render.push_back(Ms(Clock::now() - start));
        if (!WaitLoaded(window->GetHtmlView())) return 1;
        loaded.push_back(Ms(Clock::now() - start));
    }
    std::printf("pictures: %d\n", count);
    std::printf("render after a rotation (median of 9): %.1f ms   [target: under 150 ms]\n", Median(render));
    std::printf("until WebKit reports the page loaded (median of 9): %.1f ms\n", Median(loaded));

    // The same rendered page shown by our view and by a bare wxWebView
    // beside it, in turns: the view's own cost over WebKit's.
    CHTMLView& ours = window->GetHtmlView();
    wxString page;
    ours.GetWebView()->RunScript("'<!DOCTYPE html>' + document.documentElement.outerHTML", &page);
    const std::string html = page.utf8_string();
    // As large as our view, over it, so that both lay out and paint the same.
    wxWebView* bare = wxWebView::New(frame, wxID_ANY, "about:blank",
                                     frame->ScreenToClient(ours.GetScreenPosition()), ours.GetSize());
    int bareLoads = 0;
    bare->Bind(wxEVT_WEBVIEW_LOADED, [&](wxWebViewEvent& event) {
        if (event.GetURL() == CHTMLView::BaseAddress()) ++bareLoads;
    });
    std::vector<double> ourShow;
    std::vector<double> bareShow;
    for (int round = 0; round < 10; ++round)
    {
        Clock::time_point start = Clock::now();
        ours.Load(html);
        if (!WaitLoaded(ours)) return 1;
        if (round > 0) ourShow.push_back(Ms(Clock::now() - start));
        const int before = bareLoads;
        start = Clock::now();
        bare->SetPage(page, CHTMLView::BaseAddress());
        if (!WaitUntil([&] { return bareLoads > before; })) return 1;
        if (round > 0) bareShow.push_back(Ms(Clock::now() - start));
    }
    std::printf("showing the same rendered page (median of 9): ours %.1f ms, bare wxWebView %.1f ms, ratio %.2f"
                "   [target: within 2x]\n",
                Median(ourShow), Median(bareShow), Median(ourShow) / Median(bareShow));
    standIn.window = nullptr;
    frame->Destroy();
    return 0;
}

} // namespace

class CBenchApp : public wxApp
{
};

wxIMPLEMENT_APP_NO_MAIN(CBenchApp);

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const std::string missing = MissingDisplayMessage();
    if (!missing.empty())
    {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    // The picture count is ours: wx is given the program's name alone, or it
    // would refuse the count as a parameter it does not know.
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) return 1;
    int result = 1;
    try
    {
        result = Run(count);
    }
    catch (const CExceptionBase& e)
    {
        std::fprintf(stderr, "%s\n", CGenericException::Describe(e).ToUtf8().c_str());
    }
    wxEntryCleanup();
    return result;
}
