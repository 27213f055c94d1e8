// The pages view in its window after a rotation in a gallery of 100
// photographs: the view's render (as bench_pagesview measures it) beside
// the time until WebKit reports the new page loaded, its pictures
// included; then the same rendered page shown by a view of ours and by a
// bare wxWebView given it with SetPage, each in a frame of its own. Needs a
// display; run it as
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_pageswindow [picture count]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

// wx
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>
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

// One turn of the loop: every pending event, then idle time; whether there
// was any event. Rests a millisecond when there was none.
bool RunPending(wxEventLoop& loop)
{
    bool busy = false;
    while (loop.Pending())
    {
        loop.Dispatch();
        busy = true;
    }
    wxTheApp->ProcessPendingEvents();
    loop.ProcessIdle();
    if (!busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return busy;
}

// Processes events until done holds (false after 30 s).
bool WaitUntil(const std::function<bool()>& done)
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    while (!done())
    {
        if (Clock::now() > end) return false;
        RunPending(loop);
    }
    return true;
}

// Processes events until the view shows the last page it was given.
bool WaitLoaded(CHTMLView& view)
{
    return WaitUntil([&] { return view.GetLoadedSerial() == view.GetPageSerial(); });
}

// Processes events until the loop has had nothing to do for a while (at
// most 5 s): the paints and late reports of the last page are over.
void Settle()
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    Clock::time_point quietSince = Clock::now();
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    while (Clock::now() - quietSince < std::chrono::milliseconds(150) && Clock::now() < end)
        if (RunPending(loop)) quietSince = Clock::now();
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

    // The same rendered page shown by a view of ours and by a bare
    // wxWebView given it with SetPage, like with like: each in a frame of its
    // own of the same size, side by side so that both are on the display and
    // paint; in turns, each side first in every other round; each timing
    // starts once the event loop has settled after the last page and ends at
    // the same signal, WebKit's report that the page and its pictures have
    // loaded. The difference is the view's own cost: its bridge script and
    // message handler, its navigation checks.
    wxString page;
    window->GetHtmlView().GetWebView()->RunScript("'<!DOCTYPE html>' + document.documentElement.outerHTML", &page);
    const std::string html = page.utf8_string();
    const wxSize half(780, 880);
    auto* ourFrame = new wxFrame(nullptr, wxID_ANY, "ours", wxPoint(0, 0), half);
    auto* ours = new CHTMLView(ourFrame, wxID_ANY, false);
    auto* bareFrame = new wxFrame(nullptr, wxID_ANY, "bare", wxPoint(half.x + 10, 0), half);
    wxWebView* bare = wxWebView::New(bareFrame, wxID_ANY, "about:blank");
    for (auto [shell, view] : {std::pair<wxFrame*, wxWindow*>{ourFrame, ours}, {bareFrame, bare}})
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, wxSizerFlags(1).Expand());
        shell->SetSizer(sizer);
        shell->Show();
        shell->Layout();
    }
    frame->Hide();
    int ourLoads = 0;
    int bareLoads = 0;
    auto countLoads = [](wxWebView* view, int& loads) {
        view->Bind(wxEVT_WEBVIEW_LOADED, [&loads](wxWebViewEvent& event) {
            if (event.GetURL() == CHTMLView::BaseAddress()) ++loads;
        });
    };
    countLoads(ours->GetWebView(), ourLoads);
    countLoads(bare, bareLoads);
    auto showOurs = [&]() -> std::optional<double> {
        Settle();
        const int before = ourLoads;
        const Clock::time_point start = Clock::now();
        ours->Load(html);
        if (!WaitUntil([&] { return ourLoads > before; })) return std::nullopt;
        const double took = Ms(Clock::now() - start);
        // The page's own report too, so that nothing of it is left for the
        // next round.
        if (!WaitLoaded(*ours)) return std::nullopt;
        return took;
    };
    auto showBare = [&]() -> std::optional<double> {
        Settle();
        const int before = bareLoads;
        const Clock::time_point start = Clock::now();
        bare->SetPage(page, CHTMLView::BaseAddress());
        if (!WaitUntil([&] { return bareLoads > before; })) return std::nullopt;
        return Ms(Clock::now() - start);
    };
    std::vector<double> ourShow;
    std::vector<double> bareShow;
    // The first rounds start the web processes and fill the caches.
    constexpr int kWarmRounds = 2;
    for (int round = 0; round < kWarmRounds + 11; ++round)
    {
        std::optional<double> ourTime;
        std::optional<double> bareTime;
        if (round % 2 == 0)
        {
            ourTime = showOurs();
            bareTime = showBare();
        }
        else
        {
            bareTime = showBare();
            ourTime = showOurs();
        }
        if (!ourTime || !bareTime) return 1;
        if (round < kWarmRounds) continue;
        ourShow.push_back(*ourTime);
        bareShow.push_back(*bareTime);
    }
    std::printf("showing the same rendered page, own frames, settled (median of %zu): ours %.1f ms,"
                " bare wxWebView %.1f ms, ratio %.2f   [target: within 2x]\n",
                ourShow.size(), Median(ourShow), Median(bareShow), Median(ourShow) / Median(bareShow));
    ourFrame->Destroy();
    bareFrame->Destroy();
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
