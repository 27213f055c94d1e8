#pragma once
// The question after the project could not be saved: the reason, then
// Retry, Save As..., Close without saving (only while the window closes)
// and Cancel, which keeps the project open (Escape and the close box mean
// Cancel). ShowModal ends with the chosen button's id; ChoiceOf turns it
// into the answer.

// wx
#include <wx/dialog.h>

// Ours
#include "core/String.h"
#include "views/MainFrameLogic.h"

class CDlgSaveFailed : public wxDialog
{
public:
    CDlgSaveFailed(wxWindow* parent, const CString& text, bool closing);

    // The button ids: wxID_RETRY, wxID_SAVEAS, wxID_NO (close without
    // saving) and wxID_CANCEL.
    static ESaveFailureChoice ChoiceOf(int code);
};
