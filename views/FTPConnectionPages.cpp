/*
 * Runs the two FTP wizard pages. The connection page loads a stored destination or defaults on
 * activation and keeps the typed fields cut to their limits. Next checks the port, copies the
 * fields into m_testSettings and starts a connection test on the page's own engine. The engine
 * reports through m_reports into OnTestConnectionStarted and OnTestConnectionDone, which act only
 * while m_testing is set; Back and Cancel clear m_testing through AbortTest. A successful test
 * stores the connection, either as a new destination or over the chosen one while keeping its
 * folder, and then shows the folder page. The folder page keeps a folder that is typed or taken
 * from the remote browser and writes it to the run's settings on Next.
 */
#include "views/FTPConnectionPages.h"

#include "core/FormattedString.h"
#include "ftpengine/FTPDestination.h"
#include "ftpengine/TaskResult.h"
#include "platform/ErrorNumbers.h"
#include "views/DeployStrings.h"
#include "views/FTPTaskResultText.h"
#include "views/WizardPageIds.h"

namespace {

// The port typed, or 0 when it is not a number from 1 to 65535.
int ParsePort(const CString& text)
{
    CString digits = text;
    digits.Trim();
    // More than five characters can never give a valid port, and the limit also keeps the sum
    // below int overflow.
    if (digits.IsEmpty() || digits.GetLength() > 5) return 0;
    int port = 0;
    for (int i = 0; i < digits.GetLength(); ++i)
    {
        if (digits[i] < L'0' || digits[i] > L'9') return 0;
        port = port * 10 + (digits[i] - L'0');
    }
    // Examples: " 8080 " gives 8080; "99999" passes the digit loop but is out of range, so it
    // gives 0; "0", "" and "80a" all give 0.
    return port >= 1 && port <= 65535 ? port : 0;
}

} // namespace

CPropPageEditFTP::CPropPageEditFTP(CDeployRun& run, CWizardDialogs& dialogs, std::shared_ptr<CUiThreadPoster> poster,
                                   const CFTPEngineFactory& engineFactory)
    : CWizardPage(IDD_EDIT_FTP, LoadStringText(IDS_FTP_PAGE_TITLE), LoadStringText(IDS_FTP_PAGE_SUBTITLE)),
      m_run(run), m_dialogs(dialogs), m_engine(engineFactory()),
      m_reports(std::make_shared<CFTPReportForwarder>(std::move(poster), static_cast<CFTPReportHandler&>(*this)))
{
}

CPropPageEditFTP::~CPropPageEditFTP()
{
    m_reports->Detach();
}

bool CPropPageEditFTP::OnSetActive()
{
    m_run.SetConnectionPageShown(true);
    const int id = m_run.GetSettings().GetFtpDestination();
    if (id != kNoDestinationId)
    {
        const CFTPDestination entry = CFTPDestinationStore().Load(id);
        // Stored values are cut to the same limits as typed ones.
        m_server = entry.GetServer().Left(kMaxServerLength);
        m_userName = entry.GetUserName().Left(kMaxUserNameLength);
        m_password = entry.GetPassword().Left(kMaxPasswordLength);
        m_displayName = entry.GetDisplayName().Left(kMaxDisplayNameLength);
        m_port = CFormattedString(L"%u", static_cast<unsigned>(entry.GetPort()));
        m_allUsers = entry.IsMachineWide();
        // The display name follows server edits only if the stored names were equal.
        m_displayFollows = m_server == m_displayName;
    }
    else
    {
        // With no stored destination, the name fields keep what they held before and only the
        // check boxes and follow flag are reset.
        m_allUsers = false;
        m_displayFollows = true;
    }
    // A stored connection stays in its store.
    m_allUsersEnabled = id == kNoDestinationId;
    Sheet().SetWizardButtons(kWizardBack | kWizardNext);
    Changed();
    return true;
}

void CPropPageEditFTP::SetServer(const CString& text)
{
    m_server = text.Left(kMaxServerLength);
    // While the display name follows, each server edit copies into it as well.
    if (m_displayFollows) m_displayName = m_server.Left(kMaxDisplayNameLength);
    CredentialsChanged();
}

void CPropPageEditFTP::SetDisplayName(const CString& text)
{
    m_displayName = text.Left(kMaxDisplayNameLength);
    // Typing a display name equal to the server turns following back on, and any other text turns
    // it off.
    m_displayFollows = m_server == m_displayName;
    Changed();
}

void CPropPageEditFTP::SetUserName(const CString& text)
{
    m_userName = text.Left(kMaxUserNameLength);
    CredentialsChanged();
}

void CPropPageEditFTP::SetPassword(const CString& text)
{
    m_password = text.Left(kMaxPasswordLength);
    CredentialsChanged();
}

void CPropPageEditFTP::SetPort(const CString& text)
{
    // The port text is only cut here; ParsePort checks it on Next.
    m_port = text.Left(5);
    CredentialsChanged();
}

void CPropPageEditFTP::CredentialsChanged()
{
    // During a test, the buttons stay at Back only and the status stays as the test set it.
    if (!m_testing)
    {
        Sheet().SetWizardButtons(kWizardBack | kWizardNext);
        m_status.Empty();
    }
    Changed();
}

int CPropPageEditFTP::OnWizardNext()
{
    // A second Next during a running test does nothing.
    if (m_testing) return kWizardStay;
    const int port = ParsePort(m_port);
    if (port == 0)
    {
        m_dialogs.ShowWarning(LoadStringText(IDS_PORT_INVALID), LoadStringText(IDS_WIZARD_CAPTION));
        return kWizardStay;
    }
    // The test covers the connection and the login on the port the user
    // gave; the folder is chosen on the next page.
    m_testSettings = CFTPConnectionSettings();
    m_testSettings.SetServer(m_server);
    m_testSettings.SetUserName(m_userName);
    m_testSettings.SetPassword(m_password);
    m_testSettings.SetPort(static_cast<std::uint16_t>(port));
    m_fieldsEnabled = false;
    // m_testing is set before the engine call because both report handlers ignore reports while it
    // is false.
    m_testing = true;
    Sheet().SetWizardButtons(kWizardBack);
    Changed();
    m_engine->TestConnection(m_testSettings, m_reports);
    // The page never advances here; OnTestConnectionDone shows the folder page after success.
    return kWizardStay;
}

void CPropPageEditFTP::OnTestConnectionStarted()
{
    if (!m_testing) return;
    m_status = LoadStringText(IDS_TESTING_CONNECTION);
    Changed();
}

void CPropPageEditFTP::OnTestConnectionDone(std::shared_ptr<CTaskResult> result)
{
    // The report of a test that Back or Cancel aborted is not the user's
    // business any more.
    if (!m_testing) return;
    m_testing = false;
    m_fieldsEnabled = true;
    m_status.Empty();
    Changed();
    // A null result only re-enables the fields.
    if (!result) return;
    if (result->IsSuccess())
    {
        // The display name is added after the test, which it played no part in, and before the
        // settings are stored.
        m_testSettings.SetDisplayName(m_displayName);
        if (!StoreConnection())
        {
            // A refused store restores Next so the user can retry, for example with All users
            // unchecked.
            Sheet().SetWizardButtons(kWizardBack | kWizardNext);
            return;
        }
        Sheet().ShowPage(IDD_SELECT_FTP_FOLDER);
        return;
    }
    const int socketError = result->GetSocketError();
    // Any status other than 1 gets the login-failure text. With status 1, a host-not-found or
    // no-address socket error blames the server name, and any other error gets the connect text
    // with server, port and reason.
    if (result->GetStatus() != 1)
        m_status = LoadStringText(IDS_TEST_FAILED_LOGIN);
    else if (socketError == kErrorHostNotFound || socketError == kErrorNoAddress)
        m_status = LoadStringText(IDS_TEST_FAILED_SERVER);
    else
        // Found, but not reachable there (a closed port, a time-out): the
        // name is not to blame.
        m_status = CFormattedString(IDS_TEST_FAILED_CONNECT, m_testSettings.GetServer().GetString(),
                                    static_cast<unsigned>(m_testSettings.GetPort()),
                                    FormatTaskFailureReason(*result).GetString());
    Changed();
    // The warning repeats the status line's text.
    m_dialogs.ShowWarning(m_status, LoadStringText(IDS_WIZARD_CAPTION));
}

bool CPropPageEditFTP::StoreConnection()
{
    const CFTPDestinationStore store;
    CDeploySettings& settings = m_run.GetSettings();
    // With no destination chosen yet, a new one is created in the store selected by All users.
    if (settings.GetFtpDestination() == kNoDestinationId)
    {
        CFTPDestination entry = store.CreateNew(m_allUsers);
        // Only the connection-settings part of the entry is overwritten with the tested values.
        static_cast<CFTPConnectionSettings&>(entry) = m_testSettings;
        if (!entry.Save())
        {
            // The number was taken at once; it must not stay behind empty.
            store.Delete(entry.GetId());
            ReportNotStored();
            return false;
        }
        // The run points at the new destination only once it has been saved.
        settings.SetFtpDestination(entry.GetId());
        return true;
    }
    CFTPDestination entry = store.Load(settings.GetFtpDestination());
    // The stored folder is kept across the overwrite, because m_testSettings is built without one.
    const CString directory = entry.GetDirectory();
    static_cast<CFTPConnectionSettings&>(entry) = m_testSettings;
    entry.SetDirectory(directory);
    if (!entry.Save())
    {
        ReportNotStored();
        return false;
    }
    return true;
}

void CPropPageEditFTP::ReportNotStored()
{
    CString text = LoadStringText(IDS_CONNECTION_NOT_STORED);
    // The advice about the all-users store is added only when that box was checked.
    if (m_allUsers)
    {
        text += L"\n\n";
        text += LoadStringText(IDS_NO_RIGHT_ALL_USERS);
        text += L"\n\n";
        text += LoadStringText(IDS_STORE_FOR_YOURSELF);
    }
    m_dialogs.ShowWarning(text, LoadStringText(IDS_WIZARD_CAPTION));
}

void CPropPageEditFTP::AbortTest()
{
    // The engine is aborted only if a test runs, but the page state is reset either way.
    if (m_testing) m_engine->Abort();
    m_testing = false;
    m_status.Empty();
    m_fieldsEnabled = true;
    Changed();
}

int CPropPageEditFTP::OnWizardBack()
{
    AbortTest();
    return IDD_DEPLOY_DESTINATION;
}

CWizardPage::ECancel CPropPageEditFTP::OnQueryCancel()
{
    AbortTest();
    return ECancel::Close;
}

CPropPageSelectFTPFolder::CPropPageSelectFTPFolder(CDeployRun& run, CWizardDialogs& dialogs)
    : CWizardPage(IDD_SELECT_FTP_FOLDER, LoadStringText(IDS_FTP_FOLDER_PAGE_TITLE),
                  LoadStringText(IDS_FTP_FOLDER_PAGE_SUBTITLE)),
      m_run(run), m_dialogs(dialogs)
{
}

bool CPropPageSelectFTPFolder::OnSetActive()
{
    // The folder is taken from the run only on the first activation, so later visits keep what the
    // user typed.
    if (!m_initialised)
    {
        m_initialised = true;
        SetFolder(m_run.GetSettings().GetFtpDirectory());
        Changed();
    }
    Sheet().SetWizardButtons(kWizardBack | kWizardNext);
    return true;
}

void CPropPageSelectFTPFolder::Browse()
{
    // The browser opens in the stored destination's own folder, not the one typed on the page; a
    // cancelled browse changes nothing.
    CFTPDestination entry = CFTPDestinationStore().Load(m_run.GetSettings().GetFtpDestination());
    CFTPConnectionSettings settings = entry;
    if (!m_dialogs.BrowseRemoteFolder(settings)) return;
    // SetFolder cuts the browsed path to 260 characters.
    SetFolder(settings.GetDirectory());
    Changed();
}

int CPropPageSelectFTPFolder::OnWizardNext()
{
    // The folder reaches the run's settings only on Next.
    m_run.GetSettings().SetFtpDirectory(m_folder);
    return kWizardNeighbour;
}

int CPropPageSelectFTPFolder::OnWizardBack()
{
    // Back returns to the connection page only if it was shown in this run.
    return m_run.IsConnectionPageShown() ? IDD_EDIT_FTP : IDD_DEPLOY_DESTINATION;
}
