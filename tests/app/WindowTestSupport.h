#pragma once
// Support for the window tests (test_app, run under xvfb-run).
//
// The test program (WindowTestMain.cpp) starts one wxApp before the first
// test and keeps an event loop active for the whole run, so tests create
// windows directly and drive the loop with the helpers below. There is no
// main loop running: events are processed only inside RunUntil/RunFor (and
// inside wx's own waits, such as wxWebView::RunScript).
//
//   CTestFrame frame("title", wxSize(1000, 700));    // a shown top-level window
//   auto* view = new CHTMLView(frame.Panel(), wxID_ANY, false);
//   frame.Fill(view);                                // the view fills the frame
//   ASSERT_TRUE(LoadPage(*view, html));              // SetPage and wait for its load event
//   EXPECT_EQ(EvalScript(*view, "document.title"), "Title");
//   ClickElement(*view, "p1_menu");                  // the user's click on an element
//   ASSERT_TRUE(RunUntil([&] { return !recorder.calls.empty(); }));
//   SaveShot(frame, "pages-after-click");            // PNG into $ORV_SHOTS_DIR, when set
//
// Modal dialogs are answered with wx/testing.h: wrap the code that shows
// them in wxTEST_DIALOG(code, wxExpectModal<wxMessageDialog>(wxID_YES), ...);
// a dialog not expected there fails the test instead of blocking it.
//
// Waits are bounded (kWaitLimit unless told); a helper that returns false
// has timed out, and the test should fail with ASSERT_TRUE.

// Standard headers
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// POSIX
#include <sys/types.h>

// Third-party
#include <gtest/gtest.h>

// wx
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/testing.h>

class CHTMLView;
class CMainFrame;
class CMainFrameSettings;
class CString;
class wxUIActionSimulator;

// Answers a modal dialog of type T inside wxTEST_DIALOG with what the
// callback does and returns (the dialog's end code).
template <class T>
class CAnswer : public wxExpectModalBase<T, CAnswer<T>>
{
public:
    explicit CAnswer(std::function<int(T*)> answer) : m_answer(std::move(answer)) {}

protected:
    int OnInvoked(T* dialog) const override { return m_answer(dialog); }

private:
    std::function<int(T*)> m_answer;
};

// How long a wait may take before what it waits for counts as never coming:
// far beyond what a loaded machine needs (a window test's first page, with
// WebKit's processes starting, took 6 s of a test run on eight cores and
// more on a slower runner), since a limit reached only by a slow machine
// fails a sound program.
inline constexpr std::chrono::milliseconds kWaitLimit{60000};

// Processes events until done() holds or the limit passes; returns done().
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit);
// Processes events for the given time.
void RunFor(std::chrono::milliseconds time);

// Loads html into the view (CHTMLView::Load) and waits until that page has
// loaded (its load event, pictures included). False on time-out, with what
// the view was doing as the failure's message.
testing::AssertionResult LoadPage(CHTMLView& view, const std::string& html,
                                  std::chrono::milliseconds limit = kWaitLimit);
// Waits until the last page given to Load has loaded.
testing::AssertionResult WaitForPage(CHTMLView& view, std::chrono::milliseconds limit = kWaitLimit);

// Runs script in the page and gives its value as text (JSON text for
// objects and arrays, String(value) otherwise). A script that throws fails
// the current test and gives "".
std::string EvalScript(CHTMLView& view, const std::string& script);
// Moves the pointer to the centre of the element with that id (scrolled
// into view first) and clicks there, through the display's own input
// (wxUIActionSimulator), so the page gets the user's events with their
// hit-testing; waits until the page has had the click. False when there is
// no such element or the click did not arrive.
bool ClickElement(CHTMLView& view, const std::string& elementId);

// The user's pointer at a point of the page (client coordinates), through
// the display's own input: PointerMove moves it there (the page sees
// mouseover and mousemove), PointerClick moves and clicks. Both wait until
// the page has had the events and give the id of the element that was
// there ("" for one without id, "none" for no element).
std::string PointerMove(CHTMLView& view, int x, int y);
std::string PointerClick(CHTMLView& view, int x, int y);
// The centre of the element with that id in client coordinates; false when
// there is none or it has no box (hidden).
bool ElementCentre(CHTMLView& view, const std::string& elementId, int& x, int& y);

// Rests the pointer (the display's own) on a menu button "<menu>_<n>" (n
// from 1), which shows only while the pointer is there: the pointer goes
// onto the element that names the menu (its strip shows), then onto the
// button's place, which is given in x and y (the button's picture is the
// whole strip drawn with that button lit, so its centre is not the
// button). False when the element is no such button or its strip stays
// hidden.
bool HoverMenuButton(CHTMLView& view, const std::string& elementId, int& x, int& y);

// Real input through the display server (wxUIActionSimulator; use it only in
// suites named *RealInput*, which run alone on the display), so that
// GTK and WebKit hit-test every event as they do a user's; points are page
// coordinates, as ElementCentre gives. The pointer arrives in a few steps, as
// a hand moves it, so the page sees it enter what lies there.
void RealPointerMoveTo(CHTMLView& view, int x, int y);
// Moves there, then one click, or a double-click, of the left button.
void RealClickAt(CHTMLView& view, int x, int y);
void RealDoubleClickAt(CHTMLView& view, int x, int y);

// Counts, from now on, the events of each type (keyup, mousedown, click,
// focusin) that the browser delivers to the page; only trusted ones count,
// so the page cannot add to it. UserInput then acts on the display's input
// (wxUIActionSimulator: keys, buttons at the pointer's place) and waits until
// the page has had one more event of lastType; false on time-out.
void CountUserInput(CHTMLView& view);
bool UserInput(CHTMLView& view, const char* lastType, const std::function<void(wxUIActionSimulator&)>& act);

// When $ORV_SHOTS_DIR names a folder: raises the window's frame, lets it
// paint, and saves the window as it is on screen to <folder>/<name>.png;
// fails the test when the picture is all one colour. Does nothing
// otherwise. Raising makes the pointer cross into the window, which a page
// sees as the pointer leaving it (hover menus close): restore, when given,
// is called after the raise to bring such a state back before the shot.
void SaveShot(wxWindow* window, const std::string& name, const std::function<void()>& restore = {});

// Waits until the child process pid has ended, while the events go on, and
// gives its wait status; after the limit the child is killed, and -1 given.
int WaitForChild(pid_t pid, std::chrono::milliseconds limit = kWaitLimit);

// Where a window is on the screen: wx's record, or for a native dialog (a
// GTK window wx never sizes, such as the file and folder choosers) GDK's.
wxRect ShownScreenRect(wxWindow* window);

// The window as it is on the display now, also saved as a PNG file at path
// (a file the caller owns). Not ok when the display could not be read.
wxImage ScreenImage(wxWindow* window, const std::string& path);

// Closes a top-level window as its close box does and waits until it is
// destroyed; false when it stays (a close that was refused).
bool CloseAndWait(wxWindow* window);

// Shows the program's window and opens its project (the command line's,
// or the last one), waits until its pages are shown and puts the pointer
// over it. The window is the caller's to close.
CMainFrame* StartMainFrame(CMainFrameSettings& settings, const CString& commandLinePath);

// Opens a menu of the frame's menu bar as a user does with the keyboard,
// Alt and the menu's letter, and waits until it is open; false when it
// did not open. Real input: for *RealInput* suites only.
bool OpenMenuWithKeys(wxFrame* frame, char letter);

// A shown top-level window for one test, destroyed at the end of the test.
class CTestFrame
{
public:
    explicit CTestFrame(const wxString& title, const wxSize& size = wxSize(1000, 700));
    ~CTestFrame();
    CTestFrame(const CTestFrame&) = delete;
    CTestFrame& operator=(const CTestFrame&) = delete;

    wxFrame* Frame() const { return m_frame; }
    // The parent for the test's windows.
    wxPanel* Panel() const { return m_panel; }
    // Makes child fill the panel and lays it out.
    void Fill(wxWindow* child);
    operator wxWindow*() const { return m_frame; }

private:
    wxFrame* m_frame;
    wxPanel* m_panel;
};

// What wx's OK button does: validate, transfer, end with OK (or stay open).
inline int PressOk(wxDialog* dialog)
{
    return dialog->Validate() && dialog->TransferDataFromWindow() ? wxID_OK : wxID_NONE;
}

// Keeps the errors logged while it lives.
class CLogRecorder : public wxLog
{
public:
    CLogRecorder() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~CLogRecorder() override { wxLog::SetActiveTarget(m_previous); }
    CLogRecorder(const CLogRecorder&) = delete;
    CLogRecorder& operator=(const CLogRecorder&) = delete;

    std::vector<std::string> errors;

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        if (level == wxLOG_Error)
            errors.push_back(text.utf8_string());
    }

private:
    wxLog* m_previous;
};
