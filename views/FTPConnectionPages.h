#pragma once
// The two wizard pages that prepare an FTP deployment. The connection page
// takes the server, port, display name, user name and password of a new
// connection or of the stored one chosen on the destination page, tests
// them with its own engine and stores them only after a successful test.
// The folder page takes the remote folder, typed or chosen in the remote
// folder browser.
//
// The remote folder is a path from the login folder (or from the server's
// root when it starts with "/"), as the browser reports it; the deploy page
// creates it and uploads into it from there.

#include <memory>

#include "core/String.h"
#include "ftpengine/ConnectionSettings.h"
#include "views/WizardReports.h"
#include "views/WizardServices.h"
#include "views/WizardSheet.h"

class CPropPageEditFTP : public CWizardPage, private CFTPReportHandler
{
public:
    static constexpr int kMaxServerLength = 255;
    static constexpr int kMaxDisplayNameLength = 255;
    static constexpr int kMaxUserNameLength = 50;
    static constexpr int kMaxPasswordLength = 50;

    CPropPageEditFTP(CDeployRun& run, CWizardDialogs& dialogs, std::shared_ptr<CUiThreadPoster> poster,
                     const CFTPEngineFactory& engineFactory);
    ~CPropPageEditFTP() override;

    bool OnSetActive() override;
    // Starts the test and stays; a successful test shows the folder page.
    int OnWizardNext() override;
    int OnWizardBack() override;
    ECancel OnQueryCancel() override;

    // The controls' state.
    const CString& GetServer() const { return m_server; }
    const CString& GetDisplayName() const { return m_displayName; }
    const CString& GetUserName() const { return m_userName; }
    const CString& GetPassword() const { return m_password; }
    const CString& GetPort() const { return m_port; }
    bool IsAllUsersChecked() const { return m_allUsers; }
    bool IsAllUsersEnabled() const { return m_allUsersEnabled; }
    bool AreFieldsEnabled() const { return m_fieldsEnabled; }
    const CString& GetStatus() const { return m_status; }
    bool IsTesting() const { return m_testing; }
    bool DisplayNameFollowsServer() const { return m_displayFollows; }

    // The user's edits.
    void SetServer(const CString& text);
    void SetDisplayName(const CString& text);
    void SetUserName(const CString& text);
    void SetPassword(const CString& text);
    void SetPort(const CString& text);
    void SetAllUsers(bool checked) { m_allUsers = checked && m_allUsersEnabled; }

private:
    void OnTestConnectionStarted() override;
    void OnTestConnectionDone(std::shared_ptr<CTaskResult> result) override;
    void AbortTest();
    void CredentialsChanged();
    // Stores the tested connection; false (after telling the user) when
    // the store refused it.
    bool StoreConnection();
    void ReportNotStored();

    CDeployRun& m_run;
    CWizardDialogs& m_dialogs;
    std::unique_ptr<CFTPEngineCalls> m_engine;
    std::shared_ptr<CFTPReportForwarder> m_reports;
    CFTPConnectionSettings m_testSettings;
    CString m_server;
    CString m_displayName;
    CString m_userName;
    CString m_password;
    CString m_port = L"21";
    bool m_allUsers = false;
    bool m_allUsersEnabled = true;
    bool m_fieldsEnabled = true;
    bool m_displayFollows = true;
    bool m_testing = false;
    CString m_status;
};

class CPropPageSelectFTPFolder : public CWizardPage
{
public:
    static constexpr int kMaxFolderLength = 260;

    CPropPageSelectFTPFolder(CDeployRun& run, CWizardDialogs& dialogs);

    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    const CString& GetFolder() const { return m_folder; }
    void SetFolder(const CString& folder) { m_folder = folder.Left(kMaxFolderLength); }
    // Opens the remote folder browser in the stored connection's folder.
    void Browse();

private:
    CDeployRun& m_run;
    CWizardDialogs& m_dialogs;
    bool m_initialised = false;
    CString m_folder;
};
