// The floor of the start-up benchmark (bench_startupwindow): the least a wx
// program with a web view does, one frame with one wxWebView showing a page
// given from memory. Writes "page" to standard output once the page has
// loaded; runs until it is closed or killed. Linked with wx alone.

#include <cstdio>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/webview.h>

namespace {

const char* const kFloorPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Floor</title></head>"
    "<body style=\"font: 16px sans-serif\"><h1>Gallery</h1><p>One page, as a preview pane shows one.</p></body></html>";

} // namespace

class CFloorApp : public wxApp
{
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Floor", wxDefaultPosition, wxSize(1200, 800));
        wxWebView* view = wxWebView::New(frame, wxID_ANY);
        view->Bind(wxEVT_WEBVIEW_LOADED, [](wxWebViewEvent& event) {
            if (event.GetURL().StartsWith("file:"))
            {
                std::puts("page");
                std::fflush(stdout);
            }
        });
        view->SetPage(kFloorPage, "file:///tmp/");
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(CFloorApp);
