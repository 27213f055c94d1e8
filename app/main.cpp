// Standard headers
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// wx
#include <wx/init.h>

// Ours
#include "app/App.h"
#include "app/DisplayCheck.h"
#include "app/SessionEnd.h"
#include "views/DlgEditingLogic.h"
#include "views/MainFrameLogic.h"

int main(int argc, char** argv)
{
    // First: a session's end from here on ends the start normally. (One
    // while the libraries load before main, a good part of a second on a
    // busy machine, ends it by the signal's default.)
    EndAtOnceWhileStarting();
    // Options are answered before any window or thread starts, and without
    // a display: a help asked for on a terminal opens nothing and writes
    // nothing.
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "orvelstrand";
    const SCommandLine commandLine = ReadCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    switch (commandLine.ask) {
    case SCommandLine::EAsk::Help:
        std::fputs(CommandLineUsage(program).c_str(), stdout);
        return kExitNormal;
    case SCommandLine::EAsk::Version:
        // The version the About box shows.
        std::printf("%s\n", CDlgAboutLogic::GetVersionLine().ToUtf8().c_str());
        return kExitNormal;
    case SCommandLine::EAsk::UnknownOption:
        std::fprintf(stderr, "%s: unknown option %s\n%s", program.c_str(), commandLine.option.c_str(),
                     CommandLineUsage(program).c_str());
        return kExitUsage;
    case SCommandLine::EAsk::Run:
        break;
    }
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
