/*
 * Provides the FTP engine's wx dialogs: a read-only task result, a read-only view of the LIST
 * output and a folder browser driven by CFTPBrowseFolderLogic. The browser gives the logic a
 * poster that queues calls onto the UI thread through wxTheApp->CallAfter. It then hands itself to
 * the logic through SetView and starts it. List, button, key and timer events are forwarded to the
 * logic, and ShowListing, EditLabel and SetTimer update the controls. On destruction the timer
 * stops, the poster is disconnected so that queued calls do nothing, and the view is cleared.
 */
#include "app/FTPDialogs.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include "core/FormattedString.h"
#include "ftpengine/TaskResult.h"
#include "views/DeployStrings.h"
#include "views/FTPTaskResultText.h"

namespace {

// The id shared by m_timer and the wxEVT_TIMER binding that sends ticks to the logic.
constexpr int kTimerId = 1002;

// Loads a string resource by id as a wxString.
wxString Text(unsigned id)
{
    return wxString(LoadStringText(id).str());
}

} // namespace

// Multi-line wx text controls use "\n", so CR LF pairs become "\n". A lone LF stays as it is.
wxString TextForControl(const CString& text)
{
    wxString shown(text.str());
    shown.Replace(wxT("\r\n"), wxT("\n"));
    return shown;
}

// The connected flag is shared with every queued call, so it outlives the poster.
CWxUiThreadPoster::CWxUiThreadPoster() : m_connected(std::make_shared<std::atomic<bool>>(true))
{
}

void CWxUiThreadPoster::Post(std::function<void()> call)
{
    // Without an application object there is no event loop to queue on, so the call is dropped.
    if (!wxTheApp) return;
    // Each queued call keeps its own reference to the flag. It runs only if Disconnect has not
    // been called by the time the UI thread reaches it.
    wxTheApp->CallAfter([connected = m_connected, call = std::move(call)]() {
        if (connected->load()) call();
    });
}

void CWxUiThreadPoster::Disconnect()
{
    // Calls already queued stay queued, but they do nothing when they run.
    m_connected->store(false);
}

CFTPEngineResLibDlgTaskResult::CFTPEngineResLibDlgTaskResult(wxWindow* parent, const CTaskResult& result)
    : wxDialog(parent, wxID_ANY, wxT("FTP Task"))
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const bool success = result.IsSuccess();
    // The icon's id and art follow the outcome: information on success, error otherwise.
    row->Add(new wxStaticBitmap(this, success ? 5003 : 5002,
                                wxArtProvider::GetBitmap(success ? wxART_INFORMATION : wxART_ERROR, wxART_MESSAGE_BOX)),
             0, wxALL, 10);
    auto* text = new wxTextCtrl(this, 5001, TextForControl(FormatTaskResultText(result)), wxDefaultPosition,
                                wxSize(440, 180), wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL);
    row->Add(text, 1, wxEXPAND | wxTOP | wxBOTTOM, 10);
    auto* ok = new wxButton(this, wxID_OK, wxT("OK"));
    ok->SetDefault();
    row->Add(ok, 0, wxALL, 10);
    SetSizerAndFit(row);
    CentreOnParent();
    // Focus goes to OK, so Enter dismisses the dialog at once.
    ok->SetFocus();
}

CDlgTroubleshootList::CDlgTroubleshootList(wxWindow* parent, const CString& listText)
    : wxDialog(parent, wxID_ANY, wxT("LIST command output"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // No wrapping and a horizontal scroll bar, so each listing line stays on one row.
    auto* text = new wxTextCtrl(this, 5001, TextForControl(listText), wxDefaultPosition, wxSize(560, 300),
                                wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxTE_DONTWRAP);
    column->Add(text, 1, wxEXPAND | wxALL, 10);
    auto* ok = new wxButton(this, wxID_OK, wxT("OK"));
    ok->SetDefault();
    column->Add(ok, 0, wxLEFT | wxBOTTOM, 10);
    SetSizerAndFit(column);
    CentreOnParent();
}

// The logic gets a fresh engine from engineFactory, the poster for calls back onto the UI thread
// and the wizard dialogs.
CFTPEngineResLibDlgBrowseFolder::CFTPEngineResLibDlgBrowseFolder(wxWindow* parent,
                                                                 const CFTPConnectionSettings& settings,
                                                                 bool troubleshooting, CWizardDialogs& dialogs,
                                                                 const CFTPEngineFactory& engineFactory)
    : wxDialog(parent, wxID_ANY, wxT("Browse Folder"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_poster(std::make_shared<CWxUiThreadPoster>()),
      m_logic(std::make_unique<CFTPBrowseFolderLogic>(settings, troubleshooting, engineFactory(), m_poster, dialogs)),
      m_timer(this, kTimerId)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_list = new wxListCtrl(this, 5000, wxDefaultPosition, wxSize(480, 320),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_EDIT_LABELS);
    wxSize iconSize = wxArtProvider::GetSizeHint(wxART_LIST);
    // Falls back to 16 × 16 when the art provider gives no usable size for list icons.
    if (iconSize.x <= 0 || iconSize.y <= 0) iconSize = wxSize(16, 16);
    auto* images = new wxImageList(iconSize.x, iconSize.y, true);
    // Image indices follow the order of addition: folder, up, information.
    images->Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_LIST, iconSize));
    images->Add(wxArtProvider::GetBitmap(wxART_GO_DIR_UP, wxART_LIST, iconSize));
    images->Add(wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_LIST, iconSize));
    m_list->AssignImageList(images, wxIMAGE_LIST_SMALL);
    m_list->InsertColumn(0, Text(IDS_FOLDERS_COLUMN), wxLIST_FORMAT_LEFT, 440);
    column->Add(m_list, 1, wxEXPAND | wxALL, 10);
    m_address = new wxTextCtrl(this, 5008, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    column->Add(m_address, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_newFolder = new wxButton(this, 5009, wxT("New Folder"));
    m_troubleshoot = new wxButton(this, 5007, wxT("Troubleshoot..."));
    m_ok = new wxButton(this, 5010, wxT("OK"));
    buttons->Add(m_newFolder, 0, wxRIGHT, 6);
    buttons->Add(m_troubleshoot, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, wxT("Cancel")));
    column->Add(buttons, 0, wxEXPAND | wxALL, 10);
    // Troubleshoot is shown or hidden before the fit, so the layout matches.
    m_troubleshoot->Show(m_logic->IsTroubleshootShown());
    SetSizerAndFit(column);
    CentreOnParent();

    m_newFolder->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic->NewFolder(); });
    m_troubleshoot->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        CDlgTroubleshootList list(this, m_logic->GetListText());
        list.ShowModal();
    });
    // OK ends the dialog itself, because its id is not wxID_OK.
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_logic->OnTimer(); }, kTimerId);
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { m_logic->OpenItem(static_cast<int>(e.GetIndex())); });
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        m_logic->Select(static_cast<int>(e.GetIndex()));
        // Only the path line follows: rebuilding the list would select again.
        m_address->ChangeValue(wxString(m_logic->GetAddress().str()));
    });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) {
        // With nothing selected OK takes the listed folder. Rebuilding the
        // list is not the user taking the selection away, and a click on
        // another item may report the old one's deselection after the new
        // one's selection: only the item the browser holds is let go.
        if (m_showing || m_logic->GetSelected() != static_cast<int>(e.GetIndex())) return;
        m_logic->Select(-1);
        m_address->ChangeValue(wxString(m_logic->GetAddress().str()));
    });
    m_list->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, &CFTPEngineResLibDlgBrowseFolder::OnBeginLabelEdit, this);
    m_list->Bind(wxEVT_LIST_END_LABEL_EDIT, &CFTPEngineResLibDlgBrowseFolder::OnEndLabelEdit, this);
    m_list->Bind(wxEVT_LIST_KEY_DOWN, &CFTPEngineResLibDlgBrowseFolder::OnKeyDown, this);

    // The view is attached and the first listing shown before Start, so the logic's first
    // callbacks find the controls ready.
    m_logic->SetView(this);
    ShowListing();
    m_logic->Start();
}

CFTPEngineResLibDlgBrowseFolder::~CFTPEngineResLibDlgBrowseFolder()
{
    // The timer stops, queued posts are cut off, and the view is detached, so nothing from the
    // logic reaches the dialog after this.
    m_timer.Stop();
    m_poster->Disconnect();
    m_logic->SetView(nullptr);
}

void CFTPEngineResLibDlgBrowseFolder::ShowListing()
{
    const auto& items = m_logic->GetItems();
    // m_showing marks the rebuild, so the deselection handler ignores the events that clearing the
    // list raises.
    m_showing = true;
    m_list->DeleteAllItems();
    for (size_t i = 0; i < items.size(); ++i)
        m_list->InsertItem(static_cast<long>(i), wxString(items[i].text.str()), items[i].Image());
    const int selected = m_logic->GetSelected();
    // A selection out of range, such as -1 for none, is not applied.
    if (selected >= 0 && selected < static_cast<int>(items.size()))
    {
        m_list->SetItemState(selected, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_list->EnsureVisible(selected);
    }
    m_showing = false;
    // After the list is filled, the address, OK and New Folder follow the logic.
    m_address->ChangeValue(wxString(m_logic->GetAddress().str()));
    m_ok->Enable(m_logic->IsOkEnabled());
    m_newFolder->Enable(m_logic->IsNewFolderEnabled());
}

void CFTPEngineResLibDlgBrowseFolder::EditLabel(int index)
{
    m_list->SetFocus();
    // The edit starts on a later turn of the event loop, after the focus change. The index is
    // checked then, because the list may have been rebuilt shorter in between.
    CallAfter([this, index]() {
        if (index < m_list->GetItemCount()) m_list->EditLabel(index);
    });
}

void CFTPEngineResLibDlgBrowseFolder::SetTimer(bool on)
{
    // While on, the timer ticks every second until stopped.
    if (on) m_timer.Start(1000);
    else m_timer.Stop();
}

void CFTPEngineResLibDlgBrowseFolder::OnBeginLabelEdit(wxListEvent& event)
{
    // The logic decides which items may be renamed.
    if (!m_logic->CanEditLabel(static_cast<int>(event.GetIndex()))) event.Veto();
}

void CFTPEngineResLibDlgBrowseFolder::OnEndLabelEdit(wxListEvent& event)
{
    // The list never takes the label itself: the browser shows the new name
    // once the server has the folder.
    event.Veto();
    const int index = static_cast<int>(event.GetIndex());
    const bool cancelled = event.IsEditCancelled();
    const CString text(event.GetLabel().ToStdWstring());
    // The logic is told after this event finishes. A cancelled edit passes nullptr, and otherwise
    // the label is copied into the lambda.
    CallAfter([this, index, cancelled, text]() { m_logic->EndLabelEdit(index, cancelled ? nullptr : &text); });
}

void CFTPEngineResLibDlgBrowseFolder::OnKeyDown(wxListEvent& event)
{
    const int selected = m_logic->GetSelected();
    const int key = event.GetKeyCode();
    // With nothing selected, keys go on to the list's default handling.
    if (selected < 0)
    {
        event.Skip();
        return;
    }
    // F2 renames, Ctrl+N makes a new folder and Enter opens the selected item. Other keys are
    // passed on.
    if (key == WXK_F2) m_logic->RenameItem(selected);
    else if (key == 'N' && wxGetKeyState(WXK_CONTROL)) m_logic->NewFolder();
    else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) m_logic->OpenItem(selected);
    else event.Skip();
}
