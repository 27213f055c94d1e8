/*
 * Builds the editing dialogs over their logic objects. Each constructor lays out controls from the
 * logic's current values in a vertical sizer ending with the standard buttons.
 * TransferDataFromWindow, run by OK, passes the control values back to the logic. Bound handlers
 * (name edits, folder browse, section choice, check all) consult the logic while the user works.
 * The logic is held by reference, and the decisions on what is valid or stored stay there.
 */
#include "app/DlgEditing.h"

// wx
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Ours
#include "app/DlgWxText.h"

namespace {

// A label has no bottom border because the field below adds its own border on all sides.
wxSizerFlags Label()
{
    return wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP);
}

wxSizerFlags Field()
{
    return wxSizerFlags().Expand().Border(wxALL);
}

// OK and Cancel at the bottom, in the desktop's order.
void AddButtons(wxDialog& dialog, wxSizer& sizer, long flags = wxOK | wxCANCEL)
{
    // CreateSeparatedButtonSizer puts a line above the standard buttons; the OK it makes carries
    // wxID_OK, which later FindWindow calls look up.
    sizer.Add(dialog.CreateSeparatedButtonSizer(flags), wxSizerFlags().Expand().Border(wxALL));
}

} // namespace

// --- CDlgEditHref -------------------------------------------------------------------

CDlgEditHref::CDlgEditHref(wxWindow* parent, CDlgEditHrefLogic& logic)
    : wxDialog(parent, wxID_ANY, ToWx(logic.GetCaption()), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_logic(logic)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "&URL:"), Label());
    // A width of 380 with height -1 lets the sizer choose the height; FromDIP scales the width for
    // the screen's density.
    m_url = new wxTextCtrl(this, wxID_ANY, ToWx(logic.GetUrl()), wxDefaultPosition, FromDIP(wxSize(380, -1)));
    // The limits come from the logic class, so the edits cannot hold more than the logic keeps.
    m_url->SetMaxLength(CDlgEditHrefLogic::kMaxChars);
    sizer->Add(m_url, Field());
    sizer->Add(new wxStaticText(this, wxID_ANY, "&Reference text:"), Label());
    m_text = new wxTextCtrl(this, wxID_ANY, ToWx(logic.GetText()));
    m_text->SetMaxLength(CDlgEditHrefLogic::kMaxChars);
    sizer->Add(m_text, Field());
    AddButtons(*this, *sizer);
    SetSizerAndFit(sizer);
    m_url->SetFocus();
}

bool CDlgEditHref::TransferDataFromWindow()
{
    // Both fields go to the logic in one call; the dialog checks nothing itself and always lets OK
    // close.
    m_logic.Accept(FromWx(m_url->GetValue()), FromWx(m_text->GetValue()));
    return true;
}

// --- CDlgEditTextProperty -----------------------------------------------------------

CDlgEditTextProperty::CDlgEditTextProperty(wxWindow* parent, CDlgEditTextPropertyLogic& logic)
    : wxDialog(parent, wxID_ANY, ToWx(logic.GetCaption()), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | (logic.IsMultiLine() ? wxRESIZE_BORDER : 0)),
      m_logic(logic)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Multi-line mode also makes the dialog resizable in the initializer, and proportion 1 lets
    // the edit grow with it.
    if (logic.IsMultiLine())
    {
        // LinesToControl converts the logic's text into the control's line form; LinesFromControl
        // reverses it when the text is read back.
        m_text = new wxTextCtrl(this, wxID_ANY, LinesToControl(logic.GetEditText()), wxDefaultPosition,
                                FromDIP(wxSize(420, 220)), wxTE_MULTILINE | wxVSCROLL);
        sizer->Add(m_text, wxSizerFlags(1).Expand().Border(wxALL));
    }
    else
    {
        m_text = new wxTextCtrl(this, wxID_ANY, ToWx(logic.GetEditText()), wxDefaultPosition,
                                FromDIP(wxSize(380, -1)));
        sizer->Add(m_text, Field());
    }
    // GTK's multi-line edit has no length limit; the logic cuts the text
    // when it is read.
    if (!logic.IsMultiLine()) m_text->SetMaxLength(logic.GetMaxChars());
    // The note is added only when the logic both shows a note and has text for it.
    if (logic.IsNoteShown() && !logic.GetNoteText().IsEmpty())
        sizer->Add(new wxStaticText(this, wxID_ANY, ToWx(logic.GetNoteText())), wxSizerFlags().Border(wxLEFT | wxRIGHT));
    AddButtons(*this, *sizer);
    SetSizerAndFit(sizer);
    m_text->SetFocus();
}

bool CDlgEditTextProperty::TransferDataFromWindow()
{
    // A line break pasted into the one-line edit is kept as one, too.
    m_logic.Accept(LinesFromControl(m_text->GetValue()));
    return true;
}

// --- CDlgNewGallery ------------------------------------------------------------------

CDlgNewGallery::CDlgNewGallery(wxWindow* parent, CDlgNewGalleryLogic& logic)
    : wxDialog(parent, wxID_ANY, "New pictures gallery"), m_logic(logic)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Gallery &name:"), Label());
    m_name = new wxTextCtrl(this, wxID_ANY, ToWx(logic.GetName()), wxDefaultPosition, FromDIP(wxSize(380, -1)));
    m_name->SetMaxLength(CDlgNewGalleryLogic::kMaxNameChars);
    sizer->Add(m_name, Field());
    m_message = new wxStaticText(this, wxID_ANY, wxEmptyString);
    m_message->SetForegroundColour(*wxRED);
    sizer->Add(m_message, wxSizerFlags().Border(wxLEFT | wxRIGHT));

    sizer->Add(new wxStaticText(this, wxID_ANY, "&Folder:"), Label());
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    m_folder = new wxTextCtrl(this, wxID_ANY, ToWx(logic.GetFolder()), wxDefaultPosition, wxDefaultSize,
                              wxTE_READONLY);
    folderRow->Add(m_folder, wxSizerFlags(1).Expand());
    auto* browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    folderRow->Add(browse, wxSizerFlags().Border(wxLEFT));
    sizer->Add(folderRow, Field());
    AddButtons(*this, *sizer);
    SetSizerAndFit(sizer);
    // The OK button made by AddButtons is found by its id so OnNameChanged can enable it; the
    // handler checks for null.
    m_ok = static_cast<wxButton*>(FindWindow(wxID_OK));
    m_name->SetFocus();
    m_name->SelectAll();

    // Bound after the initial value and selection are set, so building the dialog runs no handler.
    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnNameChanged(); });
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
}

void CDlgNewGallery::OnNameChanged()
{
    // Any edit clears the message left by a refused Accept.
    m_message->SetLabel(wxEmptyString);
    if (m_logic.OnNameChanged(FromWx(m_name->GetValue())))
    {
        // The forbidden characters vanish as they are typed; the caret
        // stays where the user was typing.
        const long caret = m_name->GetInsertionPoint();
        // Example: typing '/' into "ab" gives "ab/" with the caret at 3; if the logic keeps "ab",
        // removed is 1 and the caret goes back to 2.
        const long removed = static_cast<long>(m_name->GetValue().length()) - m_logic.GetName().GetLength();
        // ChangeValue sends no wxEVT_TEXT, unlike SetValue, so this handler does not run again on
        // its own change.
        m_name->ChangeValue(ToWx(m_logic.GetName()));
        // std::max keeps the caret from going below 0 when more text was removed than lay before
        // it.
        m_name->SetInsertionPoint(std::max(0L, caret - removed));
    }
    // After each edit, the OK button follows the logic's CanAccept.
    if (m_ok) m_ok->Enable(m_logic.CanAccept());
}

void CDlgNewGallery::OnBrowse()
{
    wxDirDialog dialog(this, "Choose the folder of the new gallery", ToWx(m_logic.GetFolder()),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    // A cancelled browse leaves both the logic and the field unchanged.
    if (dialog.ShowModal() != wxID_OK) return;
    m_logic.SetFolder(FromWx(dialog.GetPath()));
    // The read-only field only shows the path; the logic holds the value that counts.
    m_folder->ChangeValue(dialog.GetPath());
}

bool CDlgNewGallery::TransferDataFromWindow()
{
    CString message;
    // Returning false keeps the dialog open, because wx's OK handling ends the modal loop only on
    // true.
    if (m_logic.Accept(FromWx(m_name->GetValue()), message)) return true;
    m_message->SetLabel(ToWx(message));
    // The message label grows from empty, so the layout is redone and the dialog refitted to show
    // it.
    Layout();
    GetSizer()->Fit(this);
    m_name->SetFocus();
    return false;
}

// --- CDlgVisibility -------------------------------------------------------------------

CDlgVisibility::CDlgVisibility(wxWindow* parent, CDlgVisibilityLogic& logic)
    : wxDialog(parent, wxID_ANY, "Change page elements visibility", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_logic(logic)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Mark &visible page elements:"), Label());
    m_list = new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(300, 200)));
    // Items are listed in the logic's order with their visible state.
    for (const auto& [name, visible] : logic.GetItems())
    {
        const int item = m_list->Append(ToWx(name));
        m_list->Check(static_cast<unsigned>(item), visible);
    }
    sizer->Add(m_list, wxSizerFlags(1).Expand().Border(wxALL));
    auto* checkAll = new wxButton(this, wxID_ANY, "Check all");
    sizer->Add(checkAll, wxSizerFlags().Border(wxLEFT | wxRIGHT));
    AddButtons(*this, *sizer);
    SetSizerAndFit(sizer);

    checkAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CheckAll(); });
}

void CDlgVisibility::CheckAll()
{
    for (unsigned i = 0; i < m_list->GetCount(); ++i)
        m_list->Check(i, true);
}

bool CDlgVisibility::TransferDataFromWindow()
{
    std::vector<std::pair<CString, bool>> items;
    // Names and states are read back from the control in list order, so CheckAll's changes are
    // included.
    for (unsigned i = 0; i < m_list->GetCount(); ++i)
        items.emplace_back(FromWx(m_list->GetString(i)), m_list->IsChecked(i));
    m_logic.Accept(items);
    return true;
}

// --- CDlgAdvertisements ------------------------------------------------------------------

CDlgAdvertisements::CDlgAdvertisements(wxWindow* parent, CDlgAdvertisementsLogic& logic)
    : wxDialog(parent, wxID_ANY, "Advertisement blocks", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_logic(logic)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "&Advertisement section:"), Label());
    m_sections = new wxChoice(this, wxID_ANY);
    for (const CString& name : logic.GetSectionNames())
        m_sections->Append(ToWx(name));
    sizer->Add(m_sections, Field());
    sizer->Add(new wxStaticText(this, wxID_ANY, "&Advertisement HTML code:"), Label());
    m_html = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(440, 220)),
                            wxTE_MULTILINE);
    sizer->Add(m_html, wxSizerFlags(1).Expand().Border(wxALL));
    AddButtons(*this, *sizer);
    SetSizerAndFit(sizer);

    if (!logic.IsEnabled())
    {
        // Nothing to edit: only Cancel.
        m_sections->Disable();
        m_html->Disable();
        // OK is disabled, and TransferDataFromWindow also returns false when the logic is
        // disabled.
        if (wxWindow* ok = FindWindow(wxID_OK)) ok->Disable();
    }
    else
    {
        // When enabled, the first section is chosen and its HTML shown through ShowSection.
        m_sections->SetSelection(0);
        m_html->ChangeValue(LinesToControl(logic.ShowSection(FromWx(m_sections->GetString(0)))));
    }
    m_sections->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSectionChosen(); });
}

void CDlgAdvertisements::OnSectionChosen()
{
    const int chosen = m_sections->GetSelection();
    if (chosen == wxNOT_FOUND) return;
    // SelectSection gets the newly chosen name and the edit's current text before it is replaced,
    // and returns the HTML to show for the chosen section.
    m_html->ChangeValue(LinesToControl(
        m_logic.SelectSection(FromWx(m_sections->GetString(static_cast<unsigned>(chosen))),
                              LinesFromControl(m_html->GetValue()))));
}

bool CDlgAdvertisements::TransferDataFromWindow()
{
    // Returning false keeps the dialog open and leaves the logic untouched.
    if (!m_logic.IsEnabled()) return false;
    m_logic.Accept(LinesFromControl(m_html->GetValue()));
    return true;
}

// --- CDlgAbout ------------------------------------------------------------------------------

CDlgAbout::CDlgAbout(wxWindow* parent) : wxDialog(parent, wxID_ANY, "About")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this);
    box->Add(new wxStaticBitmap(box->GetStaticBox(), wxID_ANY,
                                wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)),
             wxSizerFlags().Border(wxALL).CentreVertical());
    m_version = new wxStaticText(box->GetStaticBox(), wxID_ANY, ToWx(CDlgAboutLogic::GetVersionLine()),
                                 wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    box->Add(m_version, wxSizerFlags(1).Border(wxALL).CentreVertical());
    sizer->Add(box, wxSizerFlags(1).Expand().Border(wxALL));
    auto* close = new wxButton(this, wxID_OK, "Close");
    close->SetDefault();
    sizer->Add(close, wxSizerFlags().Centre().Border(wxALL));
    // Escape maps to wxID_OK, so Escape and Close end the dialog alike; the dialog has no Cancel
    // button.
    SetEscapeId(wxID_OK);
    SetSizerAndFit(sizer);
    // Centring happens after SetSizerAndFit so that the fitted size is the one placed.
    CentreOnParent();
}
