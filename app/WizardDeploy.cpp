/*
 * Builds the deploy wizard as a wxWidgets dialog: a header band, a wxSimplebook holding one panel
 * per page in kDeployWizardPageOrder, and Back, Next, Finish and Cancel buttons. Each panel wraps
 * one page of the CWizardPropSheetDeploy logic. The user's edits go straight to that page's
 * setters, and the page's change listener calls UpdateFromLogic, which copies the page's state
 * back into the controls only where they differ. The buttons, Escape and the close box all go to
 * the sheet's logic. The dialog becomes the sheet's view at the end of its constructor, and its
 * destructor undoes that and clears every page listener before the panels go. CWxWizardDialogs
 * supplies the real message boxes and folder choosers, and RunDeployWizard ties a session, a run
 * and the modal dialog together.
 */
#include "app/DlgWxText.h"
#include "app/WizardDeploy.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/FTPDialogs.h"
#include "core/FormattedString.h"
#include "ftpengine/TaskResult.h"
#include "gallery/GalleryProject.h"
#include "generation/DeploySession.h"
#include "platform/ShellOpen.h"
#include "views/DeployStrings.h"
#include "views/MissingContentNotice.h"

namespace {



// Sets a text control's value without firing its change event, and only
// when it differs, so that the caret stays where the user typed.
void SetText(wxTextCtrl* control, const CString& text)
{
    // The comparison uses the text as the control will hold it. ChangeValue fires no wxEVT_TEXT,
    // so the page setter bound to that event is not called back by its own update, which would
    // otherwise loop through the change listener.
    const wxString value = TextForControl(text);
    if (control->GetValue() != value) control->ChangeValue(value);
}

// A text shown as it stands: no mnemonics, no markup (server texts go here).
void SetStatic(wxStaticText* control, const CString& text)
{
    // SetLabelText shows '&' literally instead of taking it as a mnemonic. A label that is
    // unchanged is not set again, so no layout is triggered.
    const wxString value = ToWx(text);
    if (control->GetLabelText() != value) control->SetLabelText(value);
}

// The height of a label's lines as GTK lays them out: each line's height
// with GTK's spacing between lines (an eighth more than the text's own
// height). The label's own estimate leaves that spacing out, and a page
// sized by it cuts off its last line.
int LinesHeight(wxStaticText* control)
{
    // The spacing is rounded up per line. For example, a 17-pixel line adds (17 + 7) / 8 = 3,
    // giving 20, so two such lines make 40. The label's best height is used when it is larger.
    int height = 0;
    for (const wxString& line : wxSplit(control->GetLabelText(), '\n', '\0'))
    {
        // An empty line would measure no height, so "Ag" stands in for it and keeps a blank line
        // its full height.
        const int lineHeight = control->GetTextExtent(line.empty() ? wxString(wxT("Ag")) : line).y;
        height += lineHeight + (lineHeight + 7) / 8;
    }
    return std::max(height, control->GetBestSize().y);
}

wxStaticText* Title(wxWindow* parent, const wxString& text)
{
    // The title is 4 points larger than the default font and bold. It is wrapped at 440 pixels,
    // and its minimum height comes from LinesHeight so that a title that wraps keeps every line.
    auto* title = new wxStaticText(parent, wxID_ANY, text);
    wxFont font = title->GetFont();
    font.SetPointSize(font.GetPointSize() + 4);
    font.MakeBold();
    title->SetFont(font);
    title->Wrap(440);
    title->SetMinSize(wxSize(-1, LinesHeight(title)));
    return title;
}

wxStaticText* Wrapped(wxWindow* parent, const wxString& text, const wxString& name = wxT("text"))
{
    // A label wrapped at 440 pixels. The name is given to the window as it stands.
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, name);
    label->Wrap(440);
    return label;
}

// The bar of a deploy page: a position out of a range, or, while nothing
// can be counted yet, a bar that moves on its own so that the page does not
// look idle.
class CDeployGauge
{
public:
    // The gauge starts with a range of 1. The timer is bound once here and only ever calls Pulse,
    // so the bar moves only while the timer runs.
    explicit CDeployGauge(wxWindow* parent)
        : m_gauge(new wxGauge(parent, 1035, 1, wxDefaultPosition, wxSize(-1, 18), wxGA_HORIZONTAL,
                              wxDefaultValidator, wxT("gauge")))
    {
        m_pulse.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_gauge->Pulse(); });
    }

    wxGauge* Gauge() const { return m_gauge; }

    void Show(const CDeployProgress& progress)
    {
        // While the progress cannot be counted, the first Pulse is given at once, so the bar moves
        // without waiting 100 ms. The timer is started only when it is not already running, so
        // updates that repeat do not keep restarting its period.
        if (progress.pulsing)
        {
            if (!m_pulse.IsRunning())
            {
                m_gauge->Pulse();
                m_pulse.Start(100);
            }
            return;
        }
        // A counted progress stops the pulsing. The range is kept at least 1 and the position is
        // clamped to it: a range of 0 with a position of 5 gives a range of 1 and a value of 1.
        m_pulse.Stop();
        m_gauge->SetRange(std::max(1, progress.range));
        m_gauge->SetValue(std::min(progress.position, m_gauge->GetRange()));
    }

private:
    wxGauge* m_gauge;
    wxTimer m_pulse; // stops before the gauge goes: the panel's members go before its children
};

// A text of several lines at most width pixels wide; the page makes room.
void SetWrapped(wxWindow* page, wxStaticText* control, const CString& text, int width)
{
    // Wrap puts line breaks into the label, so they are turned back into spaces before the
    // comparison. For example, "a b c" shown as "a b\nc" compares equal, and the same text is
    // neither wrapped nor laid out again.
    const wxString value = ToWx(text);
    wxString shown = control->GetLabelText();
    shown.Replace(wxT("\n"), wxT(" "));
    if (shown == value) return;
    control->SetLabelText(value);
    // The label is wrapped first, and its minimum size then takes the full width and the wrapped
    // lines' height, so the page's sizer asks for room for every line.
    control->Wrap(width);
    control->SetMinSize(wxSize(width, LinesHeight(control)));
    // The wizard grows when the page cannot hold the lines.
    const int missing = page->GetSizer()->GetMinSize().y - page->GetClientSize().y;
    if (missing > 0)
    {
        wxWindow* top = wxGetTopLevelParent(page);
        top->SetSize(top->GetSize() + wxSize(0, missing));
        top->Layout();
    }
    page->Layout();
}

// A deploy page's request to check and click Next goes once the
// deployment has begun (empty text): it no longer stands above the outcome.
void ShowInstruction(wxWindow* page, wxStaticText* label, const CString& text)
{
    // Only the label's visibility changes; its text stays as it was loaded. When that visibility
    // already matches, the page is not laid out again.
    if (label->IsShown() == !text.IsEmpty()) return;
    label->Show(!text.IsEmpty());
    page->Layout();
}

} // namespace

// The real dialogs behind the pages.
class CWxWizardDialogs : public CWizardDialogs
{
public:
    // The engine factory is kept for the remote folder browser, which is given it together with
    // these dialogs.
    CWxWizardDialogs(wxWindow* owner, CFTPEngineFactory engineFactory)
        : m_owner(owner), m_engineFactory(std::move(engineFactory))
    {
    }

    // True only when the user answers Yes.
    bool AskYesNo(const CString& text, const CString& caption) override
    {
        wxMessageDialog dialog(m_owner, ToWx(text), ToWx(caption), wxYES_NO | wxICON_INFORMATION);
        return dialog.ShowModal() == wxID_YES;
    }
    bool AskToDeployDespiteMissing(const CString& text, const CString& caption) override
    {
        // Stop is the default: Enter pressed out of habit publishes nothing.
        wxMessageDialog dialog(m_owner, ToWx(text), ToWx(caption), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
        dialog.SetYesNoLabels(ToWx(LoadStringText(IDS_DEPLOY_MISSING_GO_ON)),
                              ToWx(LoadStringText(IDS_DEPLOY_MISSING_STOP)));
        return dialog.ShowModal() == wxID_YES;
    }
    void ShowWarning(const CString& text, const CString& caption) override
    {
        wxMessageDialog dialog(m_owner, ToWx(text), ToWx(caption), wxOK | wxICON_EXCLAMATION);
        dialog.ShowModal();
    }
    // The folder passed in is where the chooser starts. It is overwritten only when the user
    // confirms, so cancelling leaves it as it was.
    bool ChooseLocalFolder(CString& folder) override
    {
        wxDirDialog dialog(m_owner, wxT("Choose the folder that receives the gallery's site:"), ToWx(folder),
                           wxDD_DEFAULT_STYLE);
        if (dialog.ShowModal() != wxID_OK) return false;
        folder = FromWx(dialog.GetPath());
        return true;
    }
    // The settings are replaced by the dialog's own only on OK. The browse dialog gets *this as
    // its dialogs, so any prompts it raises are these same real ones.
    bool BrowseRemoteFolder(CFTPConnectionSettings& settings) override
    {
        CFTPEngineResLibDlgBrowseFolder dialog(m_owner, settings, true, *this, m_engineFactory);
        if (dialog.ShowModal() != wxID_OK) return false;
        settings = dialog.GetSettings();
        return true;
    }
    void ShowTaskResult(const CTaskResult& result) override
    {
        // The result dialog is parented on the window that is active, when there is one, so it
        // sits over whatever is open at the time rather than always over the wizard.
        CFTPEngineResLibDlgTaskResult dialog(wxGetActiveWindow() ? wxGetActiveWindow() : m_owner, result);
        dialog.ShowModal();
    }
    bool OpenInBrowser(const CString& file, const CString& folder) override { return ShellOpen(file, folder, true); }

private:
    wxWindow* m_owner;
    CFTPEngineFactory m_engineFactory;
};

namespace {

// One page of the book; refreshes its controls from its page's logic.
class CWizardPagePanel : public wxPanel
{
public:
    // The listener holds this panel, so each change the page reports calls UpdateFromLogic. The
    // listener must be cleared before the panel is destroyed, which the dialog's destructor does.
    CWizardPagePanel(wxWindow* parent, CWizardPage& page) : wxPanel(parent)
    {
        page.SetChangeListener([this]() { UpdateFromLogic(); });
    }
    // Copies the page's current state into the controls. It is called on each change and also just
    // before the page is shown.
    virtual void UpdateFromLogic() = 0;
};

// Exterior pages: a band with a large icon on the left, the title above the content.
wxBoxSizer* ExteriorLayout(wxPanel* page, const wxString& title, wxBoxSizer* content, const wxArtID& icon)
{
    // The band is 150 pixels wide and coloured, with a 64-pixel icon 30 pixels from its top. The
    // title and content sit in a column with a 16-pixel margin, and that column is returned.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* band = new wxPanel(page, wxID_ANY, wxDefaultPosition, wxSize(150, -1));
    band->SetBackgroundColour(wxColour(46, 84, 140));
    auto* bandSizer = new wxBoxSizer(wxVERTICAL);
    bandSizer->Add(new wxStaticBitmap(band, wxID_ANY, wxArtProvider::GetBitmap(icon, wxART_OTHER, wxSize(64, 64))), 0,
                   wxALIGN_CENTRE | wxTOP, 30);
    band->SetSizer(bandSizer);
    row->Add(band, 0, wxEXPAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(Title(page, title), 0, wxBOTTOM, 14);
    column->Add(content, 1, wxEXPAND);
    row->Add(column, 1, wxEXPAND | wxALL, 16);
    page->SetSizer(row);
    return column;
}

class CDestinationPanel : public CWizardPagePanel
{
public:
    // The radio buttons form one group (wxRB_GROUP on the first). The connection list, Edit and
    // Delete are indented 24 pixels beneath Internet site.
    CDestinationPanel(wxWindow* parent, CPropPageDeployDestination& page) : CWizardPagePanel(parent, page), m_page(page)
    {
        auto* content = new wxBoxSizer(wxVERTICAL);
        content->Add(Wrapped(this, wxT("Please select where you would like to deploy your gallery.")), 0, wxBOTTOM, 12);
        m_folder = new wxRadioButton(this, 1007, wxT("&Folder on the local disk drive"), wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP, wxDefaultValidator, wxT("folder"));
        m_internet = new wxRadioButton(this, 1008, wxT("&Internet site"), wxDefaultPosition, wxDefaultSize, 0,
                                       wxDefaultValidator, wxT("internet"));
        content->Add(m_folder, 0, wxBOTTOM, 8);
        content->Add(m_internet, 0, wxBOTTOM, 6);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_connections = new wxChoice(this, 1011, wxDefaultPosition, wxSize(240, -1), 0, nullptr, 0,
                                     wxDefaultValidator, wxT("connections"));
        m_edit = new wxButton(this, 1056, wxT("Edit>"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                              wxT("edit"));
        m_delete = new wxButton(this, 1057, wxT("Delete..."), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, wxT("delete"));
        row->Add(m_connections, 1, wxRIGHT, 6);
        row->Add(m_edit, 0, wxRIGHT, 6);
        row->Add(m_delete);
        content->Add(row, 0, wxEXPAND | wxLEFT, 24);
        ExteriorLayout(this, wxT("Gallery deployment wizard."), content, wxART_GO_FORWARD);

        // Each control reports only what the user did. The page decides the resulting state, which
        // comes back through UpdateFromLogic.
        m_folder->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_page.CheckFolder(); });
        m_internet->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_page.CheckInternet(); });
        m_connections->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { m_page.SelectItem(e.GetSelection()); });
        m_edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.Edit(); });
        m_delete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.Delete(); });
    }

    void UpdateFromLogic() override
    {
        // Only the button the page has checked is set. Setting a radio button in a group to true
        // clears the others, so none is ever set to false directly.
        if (m_folder->GetValue() != m_page.IsFolderChecked() && m_page.IsFolderChecked()) m_folder->SetValue(true);
        if (m_internet->GetValue() != m_page.IsInternetChecked() && m_page.IsInternetChecked())
            m_internet->SetValue(true);
        wxArrayString texts;
        for (const auto& item : m_page.GetItems()) texts.Add(ToWx(item.text));
        // The list is rebuilt only when its texts changed, so an update that changes nothing keeps
        // the choice as it is.
        if (texts != m_connections->GetStrings())
        {
            m_connections->Clear();
            m_connections->Append(texts);
        }
        if (m_connections->GetSelection() != m_page.GetSelectedIndex())
            m_connections->SetSelection(m_page.GetSelectedIndex());
        m_connections->Enable(m_page.IsListEnabled());
        // Edit and Delete are enabled together, both from IsEditEnabled.
        m_edit->Enable(m_page.IsEditEnabled());
        m_delete->Enable(m_page.IsEditEnabled());
    }

private:
    CPropPageDeployDestination& m_page;
    wxRadioButton* m_folder;
    wxRadioButton* m_internet;
    wxChoice* m_connections;
    wxButton* m_edit;
    wxButton* m_delete;
};

// A labelled text field with a "..." button, for the two folder pages.
class CFolderPanel : public CWizardPagePanel
{
public:
    // Used by both folder pages. The caller's get, set and browse functions tie the field and its
    // "..." button to that page's folder.
    CFolderPanel(wxWindow* parent, CWizardPage& page, const wxString& label, int maxLength,
                 std::function<const CString&()> get, std::function<void(const CString&)> set,
                 std::function<void()> browse)
        : CWizardPagePanel(parent, page), m_get(std::move(get))
    {
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(new wxStaticText(this, wxID_ANY, label), 0, wxBOTTOM, 4);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_text = new wxTextCtrl(this, 1009, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                wxT("folder"));
        // The length limit comes from the page's own maximum, so the field never holds a longer
        // folder than the page accepts.
        m_text->SetMaxLength(static_cast<unsigned long>(maxLength));
        auto* button = new wxButton(this, 1010, wxT("..."), wxDefaultPosition, wxSize(40, -1), 0,
                                    wxDefaultValidator, wxT("browse"));
        row->Add(m_text, 1, wxRIGHT | wxALIGN_CENTRE_VERTICAL, 6);
        row->Add(button, 0, wxALIGN_CENTRE_VERTICAL);
        column->Add(row, 0, wxEXPAND);
        auto* outer = new wxBoxSizer(wxVERTICAL);
        outer->Add(column, 0, wxEXPAND | wxALL, 24);
        SetSizer(outer);
        // Every edit hands the whole text to set. set and browse are captured by value, since the
        // constructor's parameters are gone once it returns.
        m_text->Bind(wxEVT_TEXT, [set](wxCommandEvent& e) { set(FromWx(e.GetString())); });
        button->Bind(wxEVT_BUTTON, [browse](wxCommandEvent&) { browse(); });
    }

    // Only a folder that differs is written back, such as one chosen with Browse, so typing keeps
    // the caret where it is.
    void UpdateFromLogic() override { SetText(m_text, m_get()); }

private:
    std::function<const CString&()> m_get;
    wxTextCtrl* m_text;
};

class CDeployToFolderPanel : public CWizardPagePanel
{
public:
    CDeployToFolderPanel(wxWindow* parent, CPropPageDeployToFolder& page) : CWizardPagePanel(parent, page), m_page(page)
    {
        auto* content = new wxBoxSizer(wxVERTICAL);
        content->Add(new wxStaticText(this, wxID_ANY, wxT("&Destination folder:")), 0, wxBOTTOM, 4);
        // The destination is read-only here; it was chosen on the folder page.
        m_folder = new wxTextCtrl(this, 1021, wxEmptyString, wxDefaultPosition, wxSize(-1, 48),
                                  wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, wxT("destination"));
        content->Add(m_folder, 0, wxEXPAND | wxBOTTOM, 10);
        m_instruction = Wrapped(this, ToWx(LoadStringText(IDS_DEPLOY_FOLDER_INSTRUCTION)), wxT("instruction"));
        content->Add(m_instruction, 0, wxBOTTOM, 10);
        m_open = new wxCheckBox(this, 1037, wxT("&Open web browser window with a new gallery when finished"),
                                wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, wxT("open"));
        content->Add(m_open, 0, wxBOTTOM, 14);
        // With wxST_NO_AUTORESIZE, the fixed-width progress line does not resize or re-lay out the
        // page as its text changes.
        m_progressText = new wxStaticText(this, 1034, wxEmptyString, wxDefaultPosition, wxSize(440, -1),
                                          wxST_NO_AUTORESIZE, wxT("progress"));
        content->Add(m_progressText, 0, wxEXPAND | wxBOTTOM, 4);
        content->Add(m_gauge.Gauge(), 0, wxEXPAND);
        // What the run put in order before it began, under its outcome.
        m_tidyNote = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(kNoteWidth, -1), 0,
                                      wxT("tidy"));
        content->Add(m_tidyNote, 0, wxEXPAND | wxTOP, 10);
        ExteriorLayout(this, wxT("Deploying gallery to local disk folder."), content, wxART_HARDDISK);
        // The check box only reports the user's choice. Its state is set again from the page in
        // UpdateFromLogic.
        m_open->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_page.SetOpenBrowser(e.IsChecked()); });
    }

    void UpdateFromLogic() override
    {
        SetText(m_folder, m_page.GetFolder());
        ShowInstruction(this, m_instruction, m_page.GetInstruction());
        m_open->SetValue(m_page.IsOpenBrowserChecked());
        SetStatic(m_progressText, m_page.GetProgress().text);
        m_gauge.Show(m_page.GetProgress());
        SetWrapped(this, m_tidyNote, m_page.GetFolderTidyNote(), kNoteWidth);
    }

private:
    static constexpr int kNoteWidth = 440;

    CPropPageDeployToFolder& m_page;
    wxTextCtrl* m_folder;
    wxStaticText* m_instruction;
    wxCheckBox* m_open;
    wxStaticText* m_progressText;
    // Members are initialised before the constructor body runs, so the gauge's window exists by
    // then, and the body only places it in the sizer.
    CDeployGauge m_gauge{this};
    wxStaticText* m_tidyNote;
};

class CEditFTPPanel : public CWizardPagePanel
{
public:
    CEditFTPPanel(wxWindow* parent, CPropPageEditFTP& page) : CWizardPagePanel(parent, page), m_page(page)
    {
        // Two columns, with 8 pixels between rows and 10 between the labels and the fields. The
        // field column takes the spare width.
        auto* grid = new wxFlexGridSizer(2, 8, 10);
        grid->AddGrowableCol(1);
        m_server = Field(grid, 1013, wxT("&FTP server name or IP address:"), wxT("server"), 0,
                         CPropPageEditFTP::kMaxServerLength);
        // Five characters, the most a port number (up to 65535) takes.
        m_port = Field(grid, 1017, wxT("P&ort:"), wxT("port"), 0, 5);
        m_display = Field(grid, 1015, wxT("&Display name:"), wxT("display"), 0, CPropPageEditFTP::kMaxDisplayNameLength);
        m_user = Field(grid, 1014, wxT("&User name:"), wxT("user"), 0, CPropPageEditFTP::kMaxUserNameLength);
        m_password = Field(grid, 1016, wxT("&Password:"), wxT("password"), wxTE_PASSWORD,
                           CPropPageEditFTP::kMaxPasswordLength);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(grid, 0, wxEXPAND | wxBOTTOM, 12);
        m_allUsers = new wxCheckBox(this, 1054, wxT("&Make this FTP connection available for other users of this computer"),
                                    wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, wxT("allusers"));
        column->Add(m_allUsers, 0, wxBOTTOM, 12);
        // As many lines as the reason takes: a server's answer is quoted in it.
        m_status = new wxStaticText(this, 1055, wxEmptyString, wxDefaultPosition, wxSize(kStatusWidth, -1), 0,
                                    wxT("status"));
        column->Add(m_status, 0, wxEXPAND);
        auto* outer = new wxBoxSizer(wxVERTICAL);
        outer->Add(column, 1, wxEXPAND | wxALL, 20);
        SetSizer(outer);

        // Each keystroke sends the field's whole text to the page, so the page always holds what
        // is typed. The password is passed on in the same way.
        m_server->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) { m_page.SetServer(FromWx(e.GetString())); });
        m_port->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) { m_page.SetPort(FromWx(e.GetString())); });
        m_display->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) { m_page.SetDisplayName(FromWx(e.GetString())); });
        m_user->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) { m_page.SetUserName(FromWx(e.GetString())); });
        m_password->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) { m_page.SetPassword(FromWx(e.GetString())); });
        m_allUsers->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_page.SetAllUsers(e.IsChecked()); });
    }

    void UpdateFromLogic() override
    {
        SetText(m_server, m_page.GetServer());
        SetText(m_port, m_page.GetPort());
        SetText(m_display, m_page.GetDisplayName());
        SetText(m_user, m_page.GetUserName());
        SetText(m_password, m_page.GetPassword());
        m_allUsers->SetValue(m_page.IsAllUsersChecked());
        // The all-users box can be used only when the page allows it and the fields are enabled
        // too.
        m_allUsers->Enable(m_page.IsAllUsersEnabled() && m_page.AreFieldsEnabled());
        for (wxTextCtrl* field : {m_server, m_port, m_user, m_password}) field->Enable(m_page.AreFieldsEnabled());
        // The status is wrapped into as many lines as it needs, and the wizard grows when a long
        // server answer does not fit.
        SetWrapped(this, m_status, m_page.GetStatus(), kStatusWidth);
    }

private:
    static constexpr int kStatusWidth = 440;

    // Adds one grid row: the label, centred on the field, and a field 260 pixels wide that grows
    // with the column. The style carries wxTE_PASSWORD for the password field.
    wxTextCtrl* Field(wxFlexGridSizer* grid, int id, const wxString& label, const wxString& name, long style,
                      int maxLength)
    {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTRE_VERTICAL);
        auto* field = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(260, -1), style,
                                     wxDefaultValidator, name);
        field->SetMaxLength(static_cast<unsigned long>(maxLength));
        grid->Add(field, 1, wxEXPAND);
        return field;
    }

    CPropPageEditFTP& m_page;
    wxTextCtrl* m_server;
    wxTextCtrl* m_port;
    wxTextCtrl* m_display;
    wxTextCtrl* m_user;
    wxTextCtrl* m_password;
    wxCheckBox* m_allUsers;
    wxStaticText* m_status;
};

class CDeployToFTPPanel : public CWizardPagePanel
{
public:
    CDeployToFTPPanel(wxWindow* parent, CPropPageDeployToFTP& page) : CWizardPagePanel(parent, page), m_page(page)
    {
        auto* content = new wxBoxSizer(wxVERTICAL);
        auto* grid = new wxFlexGridSizer(2, 8, 10);
        grid->AddGrowableCol(1);
        grid->Add(new wxStaticText(this, wxID_ANY, wxT("&Internet site:")), 0, wxALIGN_CENTRE_VERTICAL);
        // The site and subfolder are read-only here, for display only; they were set on the
        // earlier pages.
        m_server = new wxTextCtrl(this, 1028, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY,
                                  wxDefaultValidator, wxT("site"));
        grid->Add(m_server, 1, wxEXPAND);
        grid->Add(new wxStaticText(this, wxID_ANY, wxT("&Subfolder:")), 0, wxALIGN_CENTRE_VERTICAL);
        m_subfolder = new wxTextCtrl(this, 1023, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY,
                                     wxDefaultValidator, wxT("subfolder"));
        grid->Add(m_subfolder, 1, wxEXPAND);
        content->Add(grid, 0, wxEXPAND | wxBOTTOM, 10);
        m_instruction = Wrapped(this, ToWx(LoadStringText(IDS_DEPLOY_FTP_INSTRUCTION)), wxT("instruction"));
        content->Add(m_instruction, 0, wxBOTTOM, 14);
        // The step and the progress line have a fixed width and do not autoresize, so texts that
        // change often do not re-lay out the page.
        m_step = new wxStaticText(this, 1038, wxEmptyString, wxDefaultPosition, wxSize(440, -1), wxST_NO_AUTORESIZE,
                                  wxT("step"));
        content->Add(m_step, 0, wxEXPAND | wxBOTTOM, 6);
        m_progressText = new wxStaticText(this, 1034, wxEmptyString, wxDefaultPosition, wxSize(440, -1),
                                          wxST_NO_AUTORESIZE, wxT("progress"));
        content->Add(m_progressText, 0, wxEXPAND | wxBOTTOM, 4);
        content->Add(m_gauge.Gauge(), 0, wxEXPAND);
        ExteriorLayout(this, wxT("Deploying gallery to Internet site."), content, wxART_GO_UP);
    }

    void UpdateFromLogic() override
    {
        SetText(m_server, m_page.GetServer());
        SetText(m_subfolder, m_page.GetSubfolder());
        ShowInstruction(this, m_instruction, m_page.GetInstruction());
        SetStatic(m_step, m_page.GetStep());
        SetStatic(m_progressText, m_page.GetProgress().text);
        m_gauge.Show(m_page.GetProgress());
    }

private:
    CPropPageDeployToFTP& m_page;
    wxTextCtrl* m_server;
    wxTextCtrl* m_subfolder;
    wxStaticText* m_instruction;
    wxStaticText* m_step;
    wxStaticText* m_progressText;
    CDeployGauge m_gauge{this};
};

class CDeployErrorPanel : public CWizardPagePanel
{
public:
    CDeployErrorPanel(wxWindow* parent, CPropPageDeployError& page) : CWizardPagePanel(parent, page), m_page(page)
    {
        auto* content = new wxBoxSizer(wxVERTICAL);
        // The three texts are read-only multiline boxes, 56 pixels high, each under its own label.
        m_what = Box(content, 1036, wxT("&Error description:"), wxT("what"));
        m_why = Box(content, 1037, wxT("Possible &reason:"), wxT("why"));
        m_todo = Box(content, 1040, wxT("Proposed &solution:"), wxT("todo"));
        // What the failure left as it was, in plain words under the texts.
        m_note = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(kNoteWidth, -1), 0,
                                  wxT("note"));
        content->Add(m_note, 0, wxEXPAND);
        ExteriorLayout(this, wxT("Gallery deployment has finished with errors."), content, wxART_ERROR);
    }

    void UpdateFromLogic() override
    {
        SetText(m_what, m_page.GetWhat());
        SetText(m_why, m_page.GetWhy());
        SetText(m_todo, m_page.GetTodo());
        SetWrapped(this, m_note, m_page.GetNote(), kNoteWidth);
    }

private:
    // Adds a label and its box to content, with 10 pixels after the box.
    wxTextCtrl* Box(wxBoxSizer* content, int id, const wxString& label, const wxString& name)
    {
        content->Add(new wxStaticText(this, wxID_ANY, label), 0, wxBOTTOM, 4);
        auto* box = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(-1, 56),
                                   wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, name);
        content->Add(box, 0, wxEXPAND | wxBOTTOM, 10);
        return box;
    }

    static constexpr int kNoteWidth = 440;

    CPropPageDeployError& m_page;
    wxTextCtrl* m_what;
    wxTextCtrl* m_why;
    wxTextCtrl* m_todo;
    wxStaticText* m_note;
};

} // namespace

CWizardPropSheetDeployDialog::CWizardPropSheetDeployDialog(wxWindow* parent, CDeployRun& run,
                                                           CFTPEngineFactory engineFactory)
    : wxDialog(parent, wxID_ANY, wxT("Deploy Wizard"), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX),
      m_poster(std::make_shared<CWxUiThreadPoster>())
{
    // When no factory is given, one that makes real FTP engine calls is used. The same factory is
    // copied into the dialogs and into the logic.
    if (!engineFactory) engineFactory = []() { return std::make_unique<CFTPEngineCallsReal>(); };
    // The dialogs are made before the logic, since the logic is handed a reference to them.
    m_dialogs = std::make_unique<CWxWizardDialogs>(this, engineFactory);
    m_logic = std::make_unique<CWizardPropSheetDeploy>(run, *m_dialogs, m_poster, engineFactory);

    auto* column = new wxBoxSizer(wxVERTICAL);
    m_header = new wxPanel(this, wxID_ANY);
    // The header takes the system window colours, setting it apart from the dialog's background.
    m_header->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_header->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    auto* headerRow = new wxBoxSizer(wxHORIZONTAL);
    auto* headerText = new wxBoxSizer(wxVERTICAL);
    // The header texts are fixed at 480 pixels and do not autoresize. They are filled in only for
    // interior pages, in ShowPageAt.
    m_headerTitle = new wxStaticText(m_header, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(480, -1),
                                     wxST_NO_AUTORESIZE, wxT("headertitle"));
    m_headerTitle->SetFont(m_headerTitle->GetFont().Bold());
    m_headerSubtitle = new wxStaticText(m_header, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(480, -1),
                                        wxST_NO_AUTORESIZE, wxT("headersubtitle"));
    headerText->Add(m_headerTitle, 0, wxBOTTOM, 4);
    headerText->Add(m_headerSubtitle, 0, wxLEFT, 16);
    headerRow->Add(headerText, 1, wxALL, 12);
    headerRow->Add(new wxStaticBitmap(m_header, wxID_ANY, wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_OTHER,
                                                                                  wxSize(40, 40))),
                   0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 12);
    m_header->SetSizer(headerRow);
    column->Add(m_header, 0, wxEXPAND);

    m_book = new wxSimplebook(this, wxID_ANY, wxDefaultPosition, wxSize(640, 360));
    CWizardPropSheetDeploy& logic = *m_logic;
    // Panels are added in kDeployWizardPageOrder, so a page's index in m_pages and in the book
    // matches its place in that order. PageWindow and ShowPageAt depend on this. Any id not named
    // here gets the error panel.
    for (const int id : kDeployWizardPageOrder)
    {
        CWizardPagePanel* panel = nullptr;
        switch (id)
        {
        case IDD_DEPLOY_DESTINATION: panel = new CDestinationPanel(m_book, logic.Destination()); break;
        case IDD_SELECT_FOLDER:
        {
            CPropPageSelectFolder& page = logic.SelectFolder();
            // The lambdas keep a reference to a page the logic owns, which lives as long as
            // m_logic, and so as long as the panel.
            panel = new CFolderPanel(
                m_book, page, wxT("&Folder:"), CPropPageSelectFolder::kMaxFolderLength,
                [&page]() -> const CString& { return page.GetFolder(); },
                [&page](const CString& text) { page.SetFolder(text); }, [&page]() { page.Browse(); });
            break;
        }
        case IDD_DEPLOY_TO_FOLDER: panel = new CDeployToFolderPanel(m_book, logic.DeployToFolder()); break;
        case IDD_EDIT_FTP: panel = new CEditFTPPanel(m_book, logic.EditFTP()); break;
        case IDD_SELECT_FTP_FOLDER:
        {
            CPropPageSelectFTPFolder& page = logic.SelectFTPFolder();
            panel = new CFolderPanel(
                m_book, page, wxT("&Internet site folder path:"), CPropPageSelectFTPFolder::kMaxFolderLength,
                [&page]() -> const CString& { return page.GetFolder(); },
                [&page](const CString& text) { page.SetFolder(text); }, [&page]() { page.Browse(); });
            break;
        }
        case IDD_DEPLOY_TO_FTP: panel = new CDeployToFTPPanel(m_book, logic.DeployToFTP()); break;
        default: panel = new CDeployErrorPanel(m_book, logic.DeployError()); break;
        }
        // The book and m_pages receive each panel at the same index.
        m_book->AddPage(panel, wxEmptyString);
        m_pages.push_back(panel);
    }
    column->Add(m_book, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_back = new wxButton(this, wxID_BACKWARD, wxT("< &Back"));
    m_next = new wxButton(this, wxID_FORWARD, wxT("&Next >"));
    m_finish = new wxButton(this, wxID_APPLY, wxT("Finish"));
    m_cancel = new wxButton(this, wxID_CANCEL, wxT("Cancel"));
    buttons->AddStretchSpacer();
    buttons->Add(m_back, 0, wxRIGHT, 4);
    buttons->Add(m_next, 0, wxRIGHT, 4);
    buttons->Add(m_finish, 0, wxRIGHT, 12);
    buttons->Add(m_cancel);
    column->Add(buttons, 0, wxEXPAND | wxALL, 10);
    // The dialog is fitted to the minimum size its sizers ask for.
    SetSizerAndFit(column);
    // With no escape id, Escape does not close the dialog by itself. The char hook below decides
    // what it does.
    SetEscapeId(wxID_NONE);

    // The buttons only forward to the sheet. It decides what happens and calls back into the
    // dialog.
    m_back->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic->Sheet().Back(); });
    m_next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic->Sheet().Next(); });
    m_finish->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic->Sheet().Finish(); });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic->Sheet().Cancel(); });
    // Escape is the Cancel button, under the same rules: nothing while
    // Cancel is disabled (a cancel already winding down).
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Any other key, and Escape with a modifier, goes on to the focused control.
        if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers())
        {
            event.Skip();
            return;
        }
        if (m_cancel->IsEnabled()) m_logic->Sheet().Cancel();
    });
    Bind(wxEVT_CLOSE_WINDOW, &CWizardPropSheetDeployDialog::OnClose, this);
    // The dialog becomes the view only once every control exists, so the logic can reach the whole
    // dialog from then on.
    m_logic->Sheet().SetView(this);
}

CWizardPropSheetDeployDialog::~CWizardPropSheetDeployDialog()
{
    // The poster and the view are cut off from the dialog first, before the page listeners are
    // cleared below.
    m_poster->Disconnect();
    m_logic->Sheet().SetView(nullptr);
    // The page panels are destroyed with the dialog after this body; they
    // must not be called from the pages' logic any more.
    for (CWizardPage* page : std::initializer_list<CWizardPage*>{
             &m_logic->Destination(), &m_logic->SelectFolder(), &m_logic->DeployToFolder(), &m_logic->EditFTP(),
             &m_logic->SelectFTPFolder(), &m_logic->DeployToFTP(), &m_logic->DeployError()})
        page->SetChangeListener(nullptr);
}

void CWizardPropSheetDeployDialog::Start()
{
    // Kept apart from the constructor; RunDeployWizard calls it after constructing the dialog and
    // before ShowModal.
    m_logic->Sheet().Start();
}

wxWindow* CWizardPropSheetDeployDialog::PageWindow(int pageId) const
{
    // IndexOf gives -1 for an id the sheet does not know, and that gives nullptr.
    const int index = m_logic->Sheet().IndexOf(pageId);
    return index >= 0 ? m_pages[static_cast<size_t>(index)] : nullptr;
}

void CWizardPropSheetDeployDialog::ShowPageAt(int index)
{
    // The panel is updated before it is selected, so it never shows stale values. ChangeSelection,
    // unlike SetSelection, sends no page-change events.
    CWizardPage* page = m_logic->Sheet().GetCurrentPage();
    static_cast<CWizardPagePanel*>(m_pages[static_cast<size_t>(index)])->UpdateFromLogic();
    m_book->ChangeSelection(static_cast<size_t>(index));
    const bool interior = page && page->IsInterior();
    if (interior)
    {
        SetStatic(m_headerTitle, page->GetHeaderTitle());
        SetStatic(m_headerSubtitle, page->GetHeaderSubtitle());
    }
    // The header shows only for interior pages; exterior pages carry their own band and title.
    // Layout then gives the book the room the header leaves or takes.
    m_header->Show(interior);
    Layout();
}

void CWizardPropSheetDeployDialog::UpdateButtons(unsigned buttons, bool cancelEnabled)
{
    // buttons is a set of kWizard flags. Cancel is enabled separately, through cancelEnabled.
    m_back->Enable((buttons & kWizardBack) != 0);
    m_next->Enable((buttons & kWizardNext) != 0);
    m_finish->Enable((buttons & kWizardFinish) != 0);
    m_cancel->Enable(cancelEnabled);
    // Finish becomes the default button over Next. With neither enabled, the default stays as it
    // was.
    if (buttons & kWizardFinish) m_finish->SetDefault();
    else if (buttons & kWizardNext) m_next->SetDefault();
}

void CWizardPropSheetDeployDialog::CloseWizard(bool finished)
{
    const int code = finished ? wxID_OK : wxID_CANCEL;
    // When modal, the code becomes ShowModal's result. Otherwise it is stored and the dialog is
    // only hidden.
    if (IsModal()) EndModal(code);
    else
    {
        SetReturnCode(code);
        Hide();
    }
}

void CWizardPropSheetDeployDialog::OnClose(wxCloseEvent& event)
{
    // The window's close box is Cancel: a run under way winds down first.
    if (!m_logic->Sheet().IsEnded())
    {
        m_logic->Sheet().Cancel();
        if (event.CanVeto() && !m_logic->Sheet().IsEnded())
        {
            event.Veto();
            return;
        }
    }
    event.Skip();
}

bool RunDeployWizard(wxWindow* parent, CGalleryProject& project)
{
    // The session and run are made before the dialog and outlive it.
    CDeploySession session(project);
    CDeploySessionRun run(session);
    bool finished = false;
    {
        // The dialog, and the logic it owns, is destroyed at the end of this block, before the run
        // and session it refers to go.
        CWizardPropSheetDeployDialog dialog(parent, run);
        dialog.Start();
        // True only when the wizard closed with wxID_OK, which CloseWizard gives only when
        // finished.
        finished = dialog.ShowModal() == wxID_OK;
    }
    return finished;
}
