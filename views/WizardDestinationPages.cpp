/*
 * Holds the two destination pages of the deployment wizard. The destination page keeps the
 * folder-or-Internet choice, a list built from the stored FTP connections plus a new-connection
 * item, and the selected row; after each user action, UpdateControls works out whether Edit is
 * allowed. Its OnWizardNext writes the choice into the run's settings and returns the id of the
 * page that follows. The folder page keeps the folder text, checks it in CheckFolder and stores it
 * only when the check passes; any folders the check creates are handed to the run.
 */
#include "views/WizardDestinationPages.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "ftpengine/FTPDestination.h"
#include "generation/MadeFolders.h"
#include "views/DeployStrings.h"
#include "views/WizardPageIds.h"

CPropPageDeployDestination::CPropPageDeployDestination(CDeployRun& run, CWizardDialogs& dialogs)
    : CWizardPage(IDD_DEPLOY_DESTINATION), m_run(run), m_dialogs(dialogs)
{
}

bool CPropPageDeployDestination::OnSetActive()
{
    // The choice is read from the settings only on the first activation, so a choice made earlier
    // survives going Back and returning.
    if (!m_initialised)
    {
        m_initialised = true;
        const int kind = m_run.GetSettings().GetDestinationKind();
        m_folderChecked = kind == CDeploySettings::kDestinationFolder;
        m_internetChecked = kind == CDeploySettings::kDestinationFtp;
    }
    // The list is rebuilt on every activation, so changes made to the store since the last visit
    // appear.
    FillConnections();
    m_run.SetConnectionPageShown(false);
    Sheet().SetWizardButtons(kWizardNext);
    return true;
}

void CPropPageDeployDestination::FillConnections()
{
    // The new-connection item carries kNoDestinationId, so it sorts and is selected like any other
    // row but never names a stored entry.
    m_items.clear();
    for (const CFTPDestination& entry : CFTPDestinationStore().Enumerate())
        m_items.push_back({entry.GetDisplayName(), entry.GetId()});
    m_items.push_back({LoadStringText(IDS_NEW_INTERNET_CONNECTION), kNoDestinationId});
    // The list is sorted as the user reads it, the new-connection item
    // among the names at its alphabetical place.
    std::stable_sort(m_items.begin(), m_items.end(), [](const CConnectionItem& a, const CConnectionItem& b) {
        return a.text.CompareNoCase(b.text) < 0;
    });
    // The new-connection item is the default selection; a stored entry whose id matches the
    // settings replaces it. For example, with settings naming id 3 and no entry 3 in the store,
    // the new-connection row stays selected.
    m_selected = -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].data == kNoDestinationId) m_selected = static_cast<int>(i);
    const int wanted = m_run.GetSettings().GetFtpDestination();
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].data == wanted)
        {
            m_selected = static_cast<int>(i);
            break;
        }
    UpdateControls();
}

void CPropPageDeployDestination::UpdateControls()
{
    // Edit needs Internet chosen and a stored connection selected; the new-connection row and no
    // selection (-1) both give kNoDestinationId and disable it.
    m_editEnabled = m_internetChecked && GetSelectedConnection() != kNoDestinationId;
    Changed();
}

void CPropPageDeployDestination::CheckFolder()
{
    m_folderChecked = true;
    m_internetChecked = false;
    UpdateControls();
}

void CPropPageDeployDestination::CheckInternet()
{
    m_folderChecked = false;
    m_internetChecked = true;
    UpdateControls();
}

void CPropPageDeployDestination::SelectItem(int index)
{
    // Any index outside the list means no selection, so GetSelectedConnection never indexes past
    // the end.
    m_selected = index >= 0 && index < static_cast<int>(m_items.size()) ? index : -1;
    UpdateControls();
}

int CPropPageDeployDestination::GetSelectedConnection() const
{
    return m_selected >= 0 ? m_items[static_cast<size_t>(m_selected)].data : kNoDestinationId;
}

void CPropPageDeployDestination::Edit()
{
    if (!m_editEnabled) return;
    // The choice goes into the settings first, so they name the selected connection when the edit
    // page is shown.
    m_run.GetSettings().SetDestinationKind(CDeploySettings::kDestinationFtp);
    m_run.GetSettings().SetFtpDestination(GetSelectedConnection());
    Sheet().ShowPage(IDD_EDIT_FTP);
}

void CPropPageDeployDestination::Delete()
{
    const int id = GetSelectedConnection();
    if (!m_editEnabled || id == kNoDestinationId) return;
    const CFTPDestinationStore store;
    // The entry is loaded only so the question can show its display name.
    const CFTPDestination entry = store.Load(id);
    if (!m_dialogs.AskYesNo(CFormattedString(LoadStringText(IDS_DELETE_CONNECTION), entry.GetDisplayName()),
                            LoadStringText(IDS_WIZARD_CAPTION)))
        return;
    store.Delete(id);
    // After the deletion, no row matches the deleted id, so the selection falls back to the
    // new-connection row.
    FillConnections();
}

int CPropPageDeployDestination::OnWizardNext()
{
    CDeploySettings& settings = m_run.GetSettings();
    if (m_folderChecked)
    {
        settings.SetDestinationKind(CDeploySettings::kDestinationFolder);
        return IDD_SELECT_FOLDER;
    }
    if (m_internetChecked)
    {
        settings.SetDestinationKind(CDeploySettings::kDestinationFtp);
        const int id = GetSelectedConnection();
        settings.SetFtpDestination(id);
        // A new connection goes to the edit page to be set up; a stored one goes straight to
        // choosing the remote folder.
        return id == kNoDestinationId ? IDD_EDIT_FTP : IDD_SELECT_FTP_FOLDER;
    }
    // With neither option checked, the settings stay untouched and the sheet moves to the next
    // page in order.
    return kWizardNeighbour;
}

CPropPageSelectFolder::CPropPageSelectFolder(CDeployRun& run, CWizardDialogs& dialogs)
    : CWizardPage(IDD_SELECT_FOLDER, LoadStringText(IDS_FOLDER_PAGE_TITLE), LoadStringText(IDS_FOLDER_PAGE_SUBTITLE)),
      m_run(run), m_dialogs(dialogs)
{
}

bool CPropPageSelectFolder::OnSetActive()
{
    if (!m_initialised)
    {
        m_initialised = true;
        // The initial text goes through SetFolder, so a stored folder longer than kMaxFolderLength
        // is cut.
        SetFolder(m_run.GetSettings().GetFolder());
        Changed();
    }
    Sheet().SetWizardButtons(kWizardBack | kWizardNext);
    return true;
}

void CPropPageSelectFolder::Browse()
{
    CString folder = m_folder;
    // The chooser works on a copy, so cancelling it leaves the current folder unchanged.
    if (!m_dialogs.ChooseLocalFolder(folder)) return;
    SetFolder(folder);
    Changed();
}

void CPropPageSelectFolder::Refuse(const CString& why)
{
    CString text = CFormattedString(LoadStringText(IDS_FOLDER_NOT_USABLE), m_folder);
    text += L"\n\n";
    text += why;
    text += L"\n\n";
    text += LoadStringText(IDS_CHOOSE_OTHER_FOLDER);
    m_dialogs.ShowWarning(text, LoadStringText(IDS_WIZARD_CAPTION));
}

bool CPropPageSelectFolder::CheckFolder()
{
    // A relative or empty folder would be taken in whatever folder the
    // program runs in, so the site could land anywhere.
    if (m_folder.IsEmpty() || m_folder[0] != L'/')
    {
        CString text = LoadStringText(IDS_CHOOSE_SITE_FOLDER);
        text += L"\n\n";
        text += LoadStringText(IDS_FOLDER_NOT_ABSOLUTE);
        m_dialogs.ShowWarning(text, LoadStringText(IDS_WIZARD_CAPTION));
        return false;
    }
    namespace fs = std::filesystem;
    const fs::path path(m_folder.ToUtf8());
    std::error_code error;
    // With the error_code form, a failed lookup does not throw. It leaves a status that exists()
    // reports as false, so such a failure also leads to the create question.
    const fs::file_status status = fs::status(path, error);
    // The folders made here are the deployment's: they go again when it
    // does not finish.
    CMadeFolders made;
    if (!fs::exists(status))
    {
        if (!m_dialogs.AskYesNo(CFormattedString(LoadStringText(IDS_CREATE_MISSING_FOLDER), m_folder),
                                LoadStringText(IDS_WIZARD_CAPTION)))
            return false;
        try
        {
            // Make throws CExceptionBase when a folder cannot be made; the message passed to
            // Refuse joins its what and why.
            made.Make(m_folder);
        }
        catch (const CExceptionBase& e)
        {
            Refuse(CString(e.GetWhat()) + L"\n" + e.GetWhy());
            return false;
        }
    }
    else if (!fs::is_directory(status))
    {
        Refuse(LoadStringText(IDS_PATH_IS_FILE));
        return false;
    }
    // Writing the site needs write permission to create entries and execute permission to enter
    // the folder.
    if (access(path.c_str(), W_OK | X_OK) != 0)
    {
        // Only the folders made by this call are in `made`, so a folder that was already there is
        // never removed.
        made.Remove();
        Refuse(LoadStringText(IDS_FOLDER_NOT_WRITABLE));
        return false;
    }
    // From here the run owns the made folders and decides when they go.
    m_run.AddMadeFolders(std::move(made));
    return true;
}

int CPropPageSelectFolder::OnWizardNext()
{
    // A failed check keeps the wizard on this page and does not store the folder.
    if (!CheckFolder()) return kWizardStay;
    m_run.GetSettings().SetFolder(m_folder);
    return kWizardNeighbour;
}

int CPropPageSelectFolder::OnWizardBack()
{
    return IDD_DEPLOY_DESTINATION;
}
