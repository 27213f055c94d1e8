#pragma once
// The desktop program: starts the services the windows need, creates the
// main window and opens its project, and is the one place that catches the
// program's own failures that nothing else handled: their three texts are
// shown in a message box and written to standard error, the main window is
// closed (which saves the project) and the program ends with a failure exit
// code.
//
// Exit codes: 0 after a normal close or a session's end; non-zero after a
// failed start or a failure that ended the program, a session's end while
// its box shows included.

// Standard headers
#include <memory>
#include <thread>

// wx
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/weakref.h>

// Ours
#include "app/ThemeIcons.h"

class CMainFrame;
class CSessionEndWatch;
class CWebProcessesStarted;

class COrvelstrandApp : public wxApp
{
public:
    COrvelstrandApp();
    ~COrvelstrandApp() override;
    // Opens the display; when it cannot, says so in one line and fails.
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;

private:
    // Shows the failure (and writes it to standard error), closes the main
    // window and marks the run failed.
    void EndWithFailure(const wxString& text);
    // With ORV_REPORT_FIRST_PAGE in the environment (the start-up
    // benchmark), writes "page" to standard output once the pages view has
    // shown its first page.
    void ReportFirstPage();
    // The session ends (a signal): the project is saved, or a recovery copy
    // kept, and the program ends.
    void EndSession();
    // The display went away: the same save, and the process ends on return.
    void EndSessionWithoutDisplay();

    wxTimer m_firstPageWatch;
    std::jthread m_pictureStart;

    wxWeakRef<CMainFrame> m_frame;
    std::unique_ptr<CSessionEndWatch> m_sessionEnd;
    std::unique_ptr<CWebProcessesStarted> m_webProcesses;
    CThemePictureMenuImages m_menuImages;
    bool m_failed = false;
};
