#pragma once
// The deployment wizard: where a project's site goes (a local folder or a
// stored FTP connection), then the generation and the upload with their
// progress, and what went wrong when something did.
//
// How to open it (the pages view and the main frame):
//
//   #include "app/WizardDeploy.h"
//   RunDeployWizard(parentWindow, project);
//
// It runs modally over a fresh deployment session of the project and
// returns when the wizard is closed; the session and everything it made
// (staging folder, engines) are gone then. The project's deployment
// settings change only when a deploy page was reached (the project saves
// them with its file). The project must not be edited meanwhile, which the
// modal wizard ensures.

#include <memory>

#include <wx/dialog.h>

#include "views/WizardPropSheetDeploy.h"
#include "views/WizardServices.h"

class CDeploySession;
class CGalleryProject;
class CWxUiThreadPoster;
class CWxWizardDialogs;
class wxButton;
class wxSimplebook;
class wxStaticText;

// Returns true when the wizard was finished (false: cancelled).
bool RunDeployWizard(wxWindow* parent, CGalleryProject& project);

// The wizard as a dialog: a header band for the interior pages, the pages
// in a book, and Back, Next, Finish and Cancel. Tests show it without a
// modal loop and drive its buttons.
class CWizardPropSheetDeployDialog : public wxDialog, private CWizardSheetView
{
public:
    // `engineFactory` makes the FTP engines of the pages (and of the
    // remote folder browser); empty for the real engine.
    CWizardPropSheetDeployDialog(wxWindow* parent, CDeployRun& run, CFTPEngineFactory engineFactory = {});
    ~CWizardPropSheetDeployDialog() override;

    CWizardPropSheetDeploy& Logic() { return *m_logic; }
    // Starts on the first page; call once before showing.
    void Start();
    bool IsEnded() const { return m_logic->Sheet().IsEnded(); }
    // The page window of a page id (its controls carry names, see the .cpp).
    wxWindow* PageWindow(int pageId) const;
    wxButton* BackButton() const { return m_back; }
    wxButton* NextButton() const { return m_next; }
    wxButton* FinishButton() const { return m_finish; }
    wxButton* CancelButton() const { return m_cancel; }

private:
    void ShowPageAt(int index) override;
    void UpdateButtons(unsigned buttons, bool cancelEnabled) override;
    void CloseWizard(bool finished) override;
    void OnClose(wxCloseEvent& event);

    std::shared_ptr<CWxUiThreadPoster> m_poster;
    std::unique_ptr<CWxWizardDialogs> m_dialogs;
    std::unique_ptr<CWizardPropSheetDeploy> m_logic;
    wxWindow* m_header = nullptr;
    wxStaticText* m_headerTitle = nullptr;
    wxStaticText* m_headerSubtitle = nullptr;
    wxSimplebook* m_book = nullptr;
    std::vector<wxWindow*> m_pages;
    wxButton* m_back = nullptr;
    wxButton* m_next = nullptr;
    wxButton* m_finish = nullptr;
    wxButton* m_cancel = nullptr;
};
