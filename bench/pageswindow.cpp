// The pages view in its window after a rotation in a gallery of 100
// photographs: the view's render (as bench_pagesview measures it) beside
// the time until WebKit reports the new page loaded, its pictures
// included. Needs a display; run it as
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_pageswindow [picture count]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// wx
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>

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

// Processes events until the view shows the last page it was given.
bool WaitLoaded(CHTMLView& view)
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    while (view.GetLoadedSerial() != view.GetPageSerial())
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
