// The window tests' main: one wxApp for the whole run, started after the
// test flags are read (so listing the tests needs no display), with an
// event loop kept active for the helpers of WindowTestSupport.h.

// Standard headers
#include <cstdio>
#include <cstdlib>
#include <memory>

// Third-party
#include <gtest/gtest.h>

// wx
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

// Ours
#include "app/DisplayCheck.h"

class CTestApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        // Errors go to the test's output; a message box would wait for a
        // click nobody makes.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        return true;
    }
};

wxIMPLEMENT_APP_NO_MAIN(CTestApp);

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    const std::string missing = MissingDisplayMessage();
    if (!missing.empty())
    {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "the test program's wxApp did not start\n");
        return 1;
    }
    int result = 0;
    {
        auto loop = std::make_unique<wxGUIEventLoop>();
        wxEventLoopActivator active(loop.get());
        result = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
