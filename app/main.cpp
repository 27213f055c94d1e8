// Standard headers
#include <cstdio>
#include <string>

// wx
#include <wx/init.h>

// Ours
#include "app/App.h"
#include "app/DisplayCheck.h"
#include "app/SessionEnd.h"
#include "views/MainFrameLogic.h"

int main(int argc, char** argv)
{
    // First: a session's end from here on ends the start normally. (One
    // while the libraries load before main, a good part of a second on a
    // busy machine, ends it by the signal's default.)
    EndAtOnceWhileStarting();
    const std::string noDisplay = MissingDisplayMessage();
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return kExitFailure;
    }
    wxApp::SetInstance(new COrvelstrandApp);
    const int code = wxEntry(argc, argv);
    // wx gives -1 when the start failed before the loop ran.
    return code == 0 ? kExitNormal : kExitFailure;
}
