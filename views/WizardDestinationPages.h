#pragma once
// The deployment wizard's first choice: where the site goes. The
// destination page picks a folder on the local disk or a stored FTP
// connection (or a new one) and lets the user edit or delete a stored one;
// the local folder page takes the folder and makes sure the site can be
// written there before the deployment starts.

#include <vector>

#include "core/String.h"
#include "views/WizardServices.h"
#include "views/WizardSheet.h"

class CPropPageDeployDestination : public CWizardPage
{
public:
    struct CConnectionItem
    {
        CString text;
        int data = -1;  // the entry number; -1 for "New Internet connection"
    };

    CPropPageDeployDestination(CDeployRun& run, CWizardDialogs& dialogs);

    bool OnSetActive() override;
    int OnWizardNext() override;

    // The controls' state.
    bool IsFolderChecked() const { return m_folderChecked; }
    bool IsInternetChecked() const { return m_internetChecked; }
    const std::vector<CConnectionItem>& GetItems() const { return m_items; }
    int GetSelectedIndex() const { return m_selected; }
    bool IsListEnabled() const { return m_internetChecked; }
    bool IsEditEnabled() const { return m_editEnabled; }

    // The user's actions.
    void CheckFolder();
    void CheckInternet();
    void SelectItem(int index);
    void Edit();
    void Delete();

    // The selected item's entry number; -1 for a new connection or no selection.
    int GetSelectedConnection() const;
    void FillConnections();

private:
    void UpdateControls();

    CDeployRun& m_run;
    CWizardDialogs& m_dialogs;
    bool m_initialised = false;
    bool m_folderChecked = false;
    bool m_internetChecked = false;
    std::vector<CConnectionItem> m_items;
    int m_selected = -1;
    bool m_editEnabled = false;
};

class CPropPageSelectFolder : public CWizardPage
{
public:
    static constexpr int kMaxFolderLength = 260;

    CPropPageSelectFolder(CDeployRun& run, CWizardDialogs& dialogs);

    bool OnSetActive() override;
    // Goes on only with a folder the site can be written to (see CheckFolder).
    int OnWizardNext() override;
    int OnWizardBack() override;

    const CString& GetFolder() const { return m_folder; }
    void SetFolder(const CString& folder) { m_folder = folder.Left(kMaxFolderLength); }
    void Browse();

    // A full path of a writable folder: true. A missing one is created
    // after asking, as the deployment's own (it goes again when the
    // deployment does not finish); any other case is explained to the user
    // and false.
    bool CheckFolder();

private:
    void Refuse(const CString& why);

    CDeployRun& m_run;
    CWizardDialogs& m_dialogs;
    bool m_initialised = false;
    CString m_folder;
};
