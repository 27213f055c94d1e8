// Preloaded (LD_PRELOAD) into the program by a session-end test: the file
// chooser cannot be made, and its making fails with an exception that
// nothing in the program expects, so that it reaches the program's last
// handler, which shows it in a failure box and ends the run as failed, as
// any unforeseen failure in a user's command does. The program runs
// untouched until the user asks for a file chooser.

// Standard headers
#include <stdexcept>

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
    throw std::runtime_error("The file chooser could not be made (a test's probe).");
}
