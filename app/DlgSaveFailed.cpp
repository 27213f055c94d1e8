/*
 * Builds the question shown after a failed save and turns its answer into a choice. The
 * constructor lays out a warning icon beside the wrapped reason, then a row of buttons that each
 * end the modal loop with their own id. ChoiceOf maps that id to an ESaveFailureChoice.
 */
#include "app/DlgSaveFailed.h"
#include "views/MainFrameLogic.h"

// wx
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

// Ours
#include "core/FormattedString.h"

namespace {


} // namespace

CDlgSaveFailed::CDlgSaveFailed(wxWindow* parent, const CString& text, bool closing)
    : wxDialog(parent, wxID_ANY, wxString(LoadStringText(IDS_APP_TITLE).GetString()))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)),
             wxSizerFlags().Border(wxALL, FromDIP(12)));
    auto* message = new wxStaticText(this, wxID_ANY, wxString(text.GetString()));
    message->Wrap(FromDIP(520));
    top->Add(message, wxSizerFlags(1).Border(wxTOP | wxRIGHT | wxBOTTOM, FromDIP(12)));
    sizer->Add(top, wxSizerFlags(1).Expand());

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const auto add = [&](wxWindowID id, const wxString& label) {
        auto* button = new wxButton(this, id, label);
        // Each button ends the modal loop with its own id, so ShowModal returns wxID_RETRY,
        // wxID_SAVEAS, wxID_NO or wxID_CANCEL.
        button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); });
        row->Add(button, wxSizerFlags().Border(wxLEFT, FromDIP(6)));
        return button;
    };
    // Closing without saving stands apart on the left, away from the
    // buttons that keep the work.
    if (closing) add(wxID_NO, "Close &without saving");
    // The stretch spacer pushes the buttons added after it to the right edge.
    row->AddStretchSpacer();
    add(wxID_CANCEL, "Cancel");
    add(wxID_SAVEAS, "Save &As...");
    add(wxID_RETRY, "&Retry")->SetDefault();
    sizer->Add(row, wxSizerFlags().Expand().Border(wxALL, FromDIP(12)));
    SetSizerAndFit(sizer);
    // Escape ends the dialog as the Cancel button does, and ChoiceOf maps that to Keep.
    SetEscapeId(wxID_CANCEL);
    Centre();
}

ESaveFailureChoice CDlgSaveFailed::ChoiceOf(int code)
{
    switch (code)
    {
    case wxID_RETRY: return ESaveFailureChoice::Retry;
    case wxID_SAVEAS: return ESaveFailureChoice::SaveElsewhere;
    case wxID_NO: return ESaveFailureChoice::CloseWithoutSaving;
    // Any other id, wxID_CANCEL included, keeps the project open.
    default: return ESaveFailureChoice::Keep;
    }
}
