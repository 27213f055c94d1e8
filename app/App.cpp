#include "app/App.h"

// Standard headers
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

// wx
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/webview.h>

// Ours
#include "app/DisplayCheck.h"
#include "app/DlgWxText.h"
#include "app/HTMLView.h"
#include "app/MainFrame.h"
#include "app/SessionEnd.h"
#include "app/WebKitNative.h"
#include "app/ViewPages.h"
#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "core/TempFolder.h"
#include "ftpengine/FTPEngine.h"
#include "generation/ContentGeneratorFolderView.h"
#include "generation/ContentGeneratorPreview.h"
#include "generation/PictureMenu.h"
#include "generation/PictureMenuImages.h"
#include "platform/Picture.h"
#include "views/MainFrameLogic.h"
#include "views/ViewGalleries.h"

namespace {

// Every web view of the window, however deep among its panes.
std::vector<wxWebView*> WebViewsIn(wxWindow& window)
{
    std::vector<wxWebView*> views;
    if (auto* view = dynamic_cast<wxWebView*>(&window))
        views.push_back(view);
    for (wxWindow* child : window.GetChildren()) {
        const std::vector<wxWebView*> more = WebViewsIn(*child);
        views.insert(views.end(), more.begin(), more.end());
    }
    return views;
}

// A failure that ends the program is also said on standard error, once:
// whoever started it from a terminal or a script reads it there, after the
// box is gone or where nobody could answer the box.
void WriteFailure(const char* text)
{
    std::fprintf(stderr, "orvelstrand: %s\n", text);
}

} // namespace

COrvelstrandApp::COrvelstrandApp() = default;
COrvelstrandApp::~COrvelstrandApp() = default;

bool COrvelstrandApp::Initialize(int& argc, wxChar** argv)
{
    // wx puts why GTK did not start in its log, and a GUI program's log is a
    // message box: flushed as the failed start is cleaned up, it would need
    // the very display that could not be opened, and GTK ends the process
    // with a trap then. A refusing server's reason, which the display
    // library writes on a line of its own, goes into the program's line.
    wxLogNull noBoxWithoutDisplay;
    CHeldErrorOutput libraryOutput;
    if (wxApp::Initialize(argc, argv))
        return true;
    const std::string reason = libraryOutput.Take();
    std::fprintf(stderr, "%s\n", UnopenedDisplayMessage(reason).c_str());
    return false;
}

bool COrvelstrandApp::OnInit()
{
    // Texts follow the user's language; the numbers the program writes to
    // its files never go through the C locale.
    std::setlocale(LC_ALL, "");
    // Every variable the program sets is set before its first thread
    // starts: glibc's getenv is not safe against a setenv on another thread.
    // (wx and GTK have set theirs by now.)
    DisableAcceleratedCompositing();
    m_pictureStart = CPicture::StartAside();
    wxInitAllImageHandlers();
    SetAppName("orvelstrand");
    SetAppDisplayName("Orvelstrand");

    std::vector<CString> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(CString(argv[i].wc_str()));

    try {
        // The temporary folder first: the toolbar and menu pictures go there.
        GetProcessTempFolder();
        SetPictureMenuImages(&m_menuImages);
        // Drawn while the window is built; only a first start draws any.
        CPictureMenuTables menus = CContentGeneratorPreview::GetMenuTables();
        for (const CPictureMenuTables& more :
             {CContentGeneratorFolderView::GetMenuTables(), CViewGalleries::GetMenuTables()})
            menus.insert(menus.end(), more.begin(), more.end());
        PrepareMenuStrips(menus, m_menuImages);
        auto* frame = new CMainFrame(GetMainFrameSettings(), CommandLineProjectPath(arguments));
        m_frame = frame;
        m_sessionEnd = std::make_unique<CSessionEndWatch>([this] { EndSession(); },
                                                          [this] { EndSessionWithoutDisplay(); });
        SetTopWindow(frame);
        frame->Show();
        // The project opens once the window is on the screen (opening a
        // large one takes a while, and the user sees the window meanwhile)
        // and WebKit's processes for its views have come up: until then a
        // session's end ends the program at once, as nothing is open. A
        // failure there ends the program as one in any other handler; it
        // is caught here, as a call made after others has no handler's
        // catch around it: unwound through the toolkit's loop, it left
        // that loop unable to show the box.
        m_webProcesses = std::make_unique<CWebProcessesStarted>(WebViewsIn(*frame), [this] {
            CallAfter([this] {
                if (!m_frame)
                    return;
                m_sessionEnd->WatchSignals();
                try {
                    m_frame->Start();
                } catch (const CExceptionBase& error) {
                    EndWithFailure(wxString(CGenericException::Describe(error).GetString()));
                }
            });
        });
        if (std::getenv("ORV_REPORT_FIRST_PAGE"))
            ReportFirstPage();
    } catch (const CExceptionBase& error) {
        EndWithFailure(wxString(CGenericException::Describe(error).GetString()));
        return m_frame != nullptr;   // a window left to close runs the loop until it is gone
    }
    return true;
}

void COrvelstrandApp::ReportFirstPage()
{
    m_firstPageWatch.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        auto* pages = m_frame ? dynamic_cast<CViewPagesWindow*>(m_frame->GetPanes().PagesWindow()) : nullptr;
        if (!pages || pages->GetHtmlView().GetLoadedSerial() == 0)
            return;
        m_firstPageWatch.Stop();
        std::puts("page");
        std::fflush(stdout);
    });
    m_firstPageWatch.Start(2);
}

void COrvelstrandApp::EndSession()
{
    if (!m_frame) {
        // The window is gone, and its close saved the project. A run ending
        // for a failure ends now, as failed: whatever still holds the loop
        // (a box, a window of its own) must not outlast the session.
        if (m_failed) {
            std::fflush(nullptr);
            EndProcessAtOnce(kExitFailure);
        }
        return;
    }
    m_frame->EndSession();
    if (CSessionEndWatch::CalledInsideAWait()) {
        // A dialog's loop runs (wx's or the toolkit's own, which wx does not
        // see), inside a handler that waits for it: the window cannot go
        // from under it. The project is safe, and the system ends what is
        // left, as it would after the session's end. A failure's box among
        // them still ends the run as failed.
        std::fflush(nullptr);
        EndProcessAtOnce(SessionEndExitCode());
    }
    m_frame->Close(true);
    // The signal came through GLib, not through wx: nothing else tells wx's
    // loop that a window waits to be deleted, and the loop ends only then.
    wxWakeUpIdle();
}

void COrvelstrandApp::EndSessionWithoutDisplay()
{
    if (m_frame)
        m_frame->EndSession();
}

int COrvelstrandApp::OnRun()
{
    const int code = wxApp::OnRun();
    return m_failed ? kExitFailure : code;
}

int COrvelstrandApp::OnExit()
{
    m_webProcesses.reset();
    m_sessionEnd.reset();
    WaitForPreparedMenuStrips();
    SetPictureMenuImages(nullptr);
    // An engine let go from inside one of its own reports finishes on a
    // thread of its own; the process must not end under it.
    CFTPEngine::WaitForRetiredEngines();
    if (m_pictureStart.joinable())
        m_pictureStart.join();
    return wxApp::OnExit();
}

bool COrvelstrandApp::OnExceptionInMainLoop()
{
    try {
        throw;
    } catch (const CExceptionBase& error) {
        EndWithFailure(wxString(CGenericException::Describe(error).GetString()));
    } catch (const std::exception& error) {
        EndWithFailure(wxString::FromUTF8(error.what()));
    }
    // The loop goes on until the closed window is gone, then ends.
    return true;
}

void COrvelstrandApp::OnUnhandledException()
{
    try {
        throw;
    } catch (const CExceptionBase& error) {
        WriteFailure(CGenericException::Describe(error).ToUtf8().c_str());
    } catch (const std::exception& error) {
        WriteFailure(error.what());
    } catch (...) {
        WriteFailure("an unknown failure ended the program");
    }
    m_failed = true;
}

void COrvelstrandApp::EndWithFailure(const wxString& text)
{
    WriteFailure(text.utf8_str());
    // The program already ends for a failure: one box says so. Failures
    // that follow (others queued behind the first, or its box's loop
    // delivering more) are on standard error only, and the first one's
    // close of the window stands for them.
    if (m_failed)
        return;
    m_failed = true;
    // The box waits for the user; the session may end first.
    MarkRunFailed();
    wxMessageBox(text, ToWx(LoadStringText(IDS_APP_TITLE)), wxOK | wxICON_ERROR);
    if (m_frame)
        m_frame->Close(true);
}
