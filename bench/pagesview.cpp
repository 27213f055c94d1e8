// How long the pages view takes to show the page again after the user
// rotated a picture, in a gallery of 100 photographs whose processed
// pictures are already cached (all but the rotated one, which is made
// anew), beside the same rendering with nothing changed (every picture
// cached) as the reference in the same run.
//
//   bench_pagesview [picture count]        (100 by default)
//
// The photographs are 1600 × 1200 JPEG files made at the start. The time is
// the view's whole circuit for the rotation: the gallery's change, parsing
// the template page, both binding passes, the preview writer's pass (which
// makes the rotated picture's thumbnail) and handing the page to the host.
// What WebKit then needs to load the page is measured by the window tests'
// harness, not here (no display).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/TempFolder.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "generation/ContentGeneratorPreview.h"
#include "platform/Picture.h"
#include "platform/PictureCanvas.h"
#include "views/DlgEditingLogic.h"
#include "views/HTMLPageHost.h"
#include "views/ViewPages.h"

namespace {

using Clock = std::chrono::steady_clock;

class CNullHost : public CHTMLPageHost
{
public:
    void Load(const std::string& html) override { bytes = html.size(); }
    size_t bytes = 0;
};

class CRouter : public CViewNotifier
{
public:
    void Notify(CViewNotification n) override
    {
        if (view && n.code != CMD_OPEN_RECENT_PROJECT) view->UpdateProject(n.code, n.argument, project);
    }
    CViewPages* view = nullptr;
    CGalleryProject* project = nullptr;
};

class CNoDialogs : public CViewPagesDialogs, public CViewPagesFrame
{
public:
    bool EditText(CDlgEditTextPropertyLogic&) override { return false; }
    bool EditReference(CDlgEditHrefLogic&) override { return false; }
    bool ChangeVisibility(CDlgVisibilityLogic&) override { return false; }
    void OnMenusChanged(const CViewPagesMenus&) override {}
    void Deploy(CGalleryProject&) override {}
};

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    try
    {
        CTempFolder pictures;
        std::vector<CString> paths;
        for (int i = 0; i < count; ++i)
        {
            CPictureCanvas canvas(1600, 1200, 0xFF000000u | static_cast<ARGB>((i * 2654435761u) & 0xFFFFFFu));
            canvas.FillRectangle(0xFFFFFFFFu, CPictureRect{100 + i, 100, 400, 300});
            const CString path = pictures.GetPath() + CString(L"photo" + std::to_wstring(i) + L".jpg");
            canvas.GetPicture().Save(path, CPictureEncoderId::Jpeg, 90);
            paths.push_back(path);
        }

        CGalleryProject project;
        project.New();
        CGallery& gallery = *project.GetCurrentGallery();
        for (const CString& path : paths) gallery.AddPicture(path);

        CNullHost host;
        CRouter router;
        CNoDialogs dialogs;
        CViewPages view(router, host, dialogs, dialogs, [](CPreviewPictureOrders& orders) {
            return std::make_unique<CContentGeneratorPreview>(GetProcessTempFolder().GetPath(), &orders);
        });
        router.view = &view;
        router.project = &project;

        // Every page once, so that every processed picture is cached.
        const Clock::time_point first = Clock::now();
        for (int page = 0; page * 12 < count; ++page)
        {
            gallery.GoToPictureIndex(page * 12);
            view.UpdateView(HINT_PROJECT_LOADED, &project);
        }
        std::printf("pictures: %d; first rendering of every page (cache cold): %.1f ms\n", count,
                    Milliseconds(Clock::now() - first));
        gallery.GoToPictureIndex(0);
        view.UpdateView(HINT_PROJECT_LOADED, &project);

        std::vector<double> unchanged;
        std::vector<double> rotated;
        for (int round = 0; round < 9; ++round)
        {
            Clock::time_point start = Clock::now();
            view.UpdateView(HINT_TEXT_EDITED, &project);
            unchanged.push_back(Milliseconds(Clock::now() - start));

            // A picture of the page shown other than the cover, so that the
            // galleries view is not asked to redraw.
            start = Clock::now();
            view.UpdateProject(HINT_PICTURE_ROTATED_RIGHT, std::int32_t{1 + round % 11}, &project);
            rotated.push_back(Milliseconds(Clock::now() - start));
        }
        std::printf("page of 12 thumbnails, %zu bytes of HTML\n", host.bytes);
        std::printf("render after a rotation (median of 9): %.1f ms   [target: under 150 ms]\n", Median(rotated));
        std::printf("reference, render with nothing changed (median of 9): %.1f ms   ratio %.2f\n",
                    Median(unchanged), Median(rotated) / std::max(0.001, Median(unchanged)));
    }
    catch (const CExceptionBase& e)
    {
        std::fprintf(stderr, "%s\n", CGenericException::Describe(e).ToUtf8().c_str());
        return 1;
    }
    return 0;
}
