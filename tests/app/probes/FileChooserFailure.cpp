// Preloaded (LD_PRELOAD) into the program by a session-end test: the file
// chooser cannot be made, and its making fails with an exception that
// nothing in the program expects, so that it reaches the program's last
// handler, which shows it in a failure box and ends the run as failed, as
// any unforeseen failure in a user's command does. The program runs
// untouched until the user asks for a file chooser. With
// ORV_PROBE_FAILURE_AGAIN naming the FailureAgain module, the first failure
// brings a second one after it.

// Standard headers
#include <cstdlib>
#include <stdexcept>

#include <dlfcn.h>

// Only the signature is needed to take the toolkit's place: the types are
// never used.
class wxWindow;
class wxString;
class wxPoint;
class wxSize;

class wxFileDialog
{
public:
    wxFileDialog(wxWindow* parent, const wxString& message, const wxString& defaultDir, const wxString& defaultFile,
                 const wxString& wildCard, long style, const wxPoint& position, const wxSize& size,
                 const wxString& name);
};

wxFileDialog::wxFileDialog(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                           const wxPoint&, const wxSize&, const wxString&)
{
    static bool again = false;
    const char* module = std::getenv("ORV_PROBE_FAILURE_AGAIN");
    if (module && !again) {
        again = true;
        void* opened = dlopen(module, RTLD_NOW);
        if (auto* queue = opened ? reinterpret_cast<void (*)()>(dlsym(opened, "QueueFailureAgain")) : nullptr)
            queue();
    }
    throw std::runtime_error("The file chooser could not be made (a test's probe).");
}
