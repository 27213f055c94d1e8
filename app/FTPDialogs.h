#pragma once
// The FTP engine's dialogs: the outcome of a task (with the dialogue with
// the server and the error's name), the raw text of a LIST reply, and the
// remote folder browser. Texts from the server are shown in read-only text
// controls, never interpreted.

#include <memory>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "ftpengine/ConnectionSettings.h"
#include "views/FTPBrowseFolderLogic.h"
#include "views/WizardServices.h"

class CTaskResult;
class wxButton;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

// Moves calls to the user-interface thread while the window it was made
// for lives. The guard is a flag the window clears when it is destroyed,
// read only on the user-interface thread: a wxWeakRef could not be copied
// or dropped on the engine's threads, where the last holder of a poster may
// let it go.
class CWxUiThreadPoster : public CUiThreadPoster
{
public:
    CWxUiThreadPoster();
    void Post(std::function<void()> call) override;
    // Called by the window's destructor: nothing posted runs any more.
    void Disconnect();

private:
    std::shared_ptr<std::atomic<bool>> m_connected;
};

class CFTPEngineResLibDlgTaskResult : public wxDialog
{
public:
    CFTPEngineResLibDlgTaskResult(wxWindow* parent, const CTaskResult& result);
};

class CDlgTroubleshootList : public wxDialog
{
public:
    CDlgTroubleshootList(wxWindow* parent, const CString& listText);
};

class CFTPEngineResLibDlgBrowseFolder : public wxDialog, private CFTPBrowseFolderView
{
public:
    // Browses the connection from its directory; on OK the chosen folder is
    // in GetSettings().GetDirectory().
    CFTPEngineResLibDlgBrowseFolder(wxWindow* parent, const CFTPConnectionSettings& settings, bool troubleshooting,
                                    CWizardDialogs& dialogs, const CFTPEngineFactory& engineFactory);
    ~CFTPEngineResLibDlgBrowseFolder() override;

    CFTPConnectionSettings GetSettings() const { return m_logic->GetChosenSettings(); }
    CFTPBrowseFolderLogic& Logic() { return *m_logic; }
    wxListCtrl* List() const { return m_list; }

private:
    void ShowListing() override;
    void EditLabel(int index) override;
    void SetTimer(bool on) override;

    void OnBeginLabelEdit(wxListEvent& event);
    void OnEndLabelEdit(wxListEvent& event);
    void OnKeyDown(wxListEvent& event);

    std::shared_ptr<CWxUiThreadPoster> m_poster;
    std::unique_ptr<CFTPBrowseFolderLogic> m_logic;
    wxListCtrl* m_list = nullptr;
    wxTextCtrl* m_address = nullptr;
    wxButton* m_newFolder = nullptr;
    wxButton* m_troubleshoot = nullptr;
    wxButton* m_ok = nullptr;
    wxTimer m_timer;
    // Set while ShowListing rebuilds the list.
    bool m_showing = false;
};

// A text with CR LF line breaks as a text control wants it.
wxString TextForControl(const CString& text);
