// Opened by the file chooser's failing probe (FileChooserFailure) in the
// program only, never preloaded: the web views' processes must not load wx.
// It makes a second failure come after the first, through the program's own
// handling of an event's failure, as one more notification failing behind
// the first does; the first one's box is up by then, and its loop delivers
// it. Once that second failure is handled (it returned to the loop), the
// program writes "failed again" on its standard output.

// Standard headers
#include <cstdio>
#include <stdexcept>

// wx
#include <wx/app.h>
#include <wx/event.h>

extern "C" void QueueFailureAgain()
{
    wxTheApp->CallAfter([] {
        static const wxEventType kFailAgain = wxNewEventType();
        wxEvtHandler failing;
        failing.Bind(wxEventTypeTag<wxCommandEvent>(kFailAgain), [](wxCommandEvent&) {
            throw std::runtime_error("A second failure came (a test's probe).");
        });
        wxCommandEvent event(kFailAgain);
        failing.SafelyProcessEvent(event);
        std::puts("failed again");
        std::fflush(stdout);
    });
}
