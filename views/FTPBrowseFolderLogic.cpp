/*
 * Drives the remote folder browser's list, selection and button state. Start asks the engine for a
 * listing, and the engine reports back through m_reports into OnListStarted, OnTimer and
 * OnListDone. EndLabelEdit sends a create or rename request, and OnCreateDirDone or
 * OnRenameDirDone settles it through EditDone. While a listing or an edit is pending, IsBusy is
 * true and OpenItem, CanEditLabel, OK and New Folder refuse. Each change ends in Refresh, which
 * redraws the view if one is set.
 */
#include "views/FTPBrowseFolderLogic.h"

#include "core/FormattedString.h"
#include "ftpengine/DirectoryListing.h"
#include "ftpengine/TaskResult.h"
#include "views/DeployStrings.h"

CString ResolveParentReference(const CString& directory)
{
    CString path = directory;
    // The length must exceed 3, so a bare "/.." is returned unchanged.
    if (path.GetLength() > 3 && path.Right(3) == L"/..")
    {
        // Example "a/b/..": cutting "/.." leaves "a/b", the last slash is at 1, and the result is
        // "a". For "a/.." no slash remains, so the result is empty, which is the login folder.
        path = path.Left(path.GetLength() - 3);
        const int slash = path.ReverseFind(L'/');
        path = slash >= 0 ? path.Left(slash) : CString();
    }
    return path;
}

CFTPBrowseFolderLogic::CFTPBrowseFolderLogic(const CFTPConnectionSettings& settings, bool troubleshooting,
                                             std::unique_ptr<CFTPEngineCalls> engine,
                                             std::shared_ptr<CUiThreadPoster> poster, CWizardDialogs& dialogs)
    : m_settings(settings), m_troubleshooting(troubleshooting), m_engine(std::move(engine)),
      m_reports(std::make_shared<CFTPReportForwarder>(std::move(poster), static_cast<CFTPReportHandler&>(*this))), m_dialogs(dialogs)
{
}

CFTPBrowseFolderLogic::~CFTPBrowseFolderLogic()
{
    // m_reports is handed to every engine call as a shared pointer, so it can outlive this object;
    // it is detached before the logic goes away.
    m_reports->Detach();
}

void CFTPBrowseFolderLogic::Refresh()
{
    if (m_view) m_view->ShowListing();
}

void CFTPBrowseFolderLogic::Start()
{
    // Busy from the request on: OK must not take a folder whose listing
    // has not even started.
    m_listing = true;
    Refresh();
    m_engine->GetDirectoryContent(m_settings, m_reports);
}

void CFTPBrowseFolderLogic::OnListStarted()
{
    // The list is replaced by the single waiting item, which OnTimer animates until OnListDone
    // arrives.
    m_items.assign(1, CItem{LoadStringText(IDS_GETTING_FOLDERS), kWaiting});
    m_selected = -1;
    m_okEnabled = false;
    m_newFolderEnabled = false;
    m_listing = true;
    if (m_view) m_view->SetTimer(true);
    Refresh();
}

void CFTPBrowseFolderLogic::OnTimer()
{
    if (!m_listing || m_items.empty()) return;
    CString& text = m_items.front().text;
    const int dot = text.Find(L'.');
    // Example: a waiting text without a dot gets one dot per tick; after 30 ticks it spans 30
    // characters from the first dot to the end, and the next tick restores the plain text.
    if (dot >= 0 && text.GetLength() - dot == kMaxDots) text = LoadStringText(IDS_GETTING_FOLDERS);
    else text += L".";
    Refresh();
}

void CFTPBrowseFolderLogic::OnListDone(std::shared_ptr<CTaskResult> result,
                                       std::shared_ptr<CFTPDirectoryListing> listing)
{
    if (m_view) m_view->SetTimer(false);
    m_listing = false;
    if (listing)
    {
        // The engine's listing names the folder actually listed; after a ".." step it still ends
        // in "/..", and that is collapsed before it becomes the current and last good folder.
        m_settings.SetDirectory(listing->GetDirectory());
        m_lastGoodPath = ResolveParentReference(m_settings.GetDirectory());
        m_settings.SetDirectory(m_lastGoodPath);
        if (m_troubleshooting) m_troubleshootListing = listing;
        Fill(*listing);
        m_okEnabled = true;
        m_newFolderEnabled = true;
        Refresh();
        return;
    }
    // A failed listing falls back to the last folder that listed, so GetChosenSettings and the
    // address line stop naming the folder that failed.
    m_settings.SetDirectory(m_lastGoodPath);
    m_items.clear();
    m_selected = -1;
    m_okEnabled = false;
    Refresh();
    // A null result or a successful one with no listing clears the list without a dialog.
    if (result && !result->IsSuccess()) m_dialogs.ShowTaskResult(*result);
}

const CString& CFTPBrowseFolderLogic::GetListText() const
{
    // A static empty string lets the method return a reference when no listing was kept.
    static const CString kNone;
    return m_troubleshootListing ? m_troubleshootListing->GetText() : kNone;
}

void CFTPBrowseFolderLogic::Fill(const CFTPDirectoryListing& listing)
{
    m_items.clear();
    // The parent item comes first and only below the login folder. Because of that, opening it
    // always yields a path of the form "x/..", which ResolveParentReference can collapse.
    if (!m_settings.GetDirectory().IsEmpty()) m_items.push_back({LoadStringText(IDS_PARENT_FOLDER), kParent});
    for (const CFTPDirectoryEntry& entry : listing.GetEntries())
        if (entry.isFolder) m_items.push_back({entry.name, kFolder});
    SelectListedFolder();
}

void CFTPBrowseFolderLogic::SelectListedFolder()
{
    // The ".." item stands for the listed folder; the login folder has none,
    // and selecting its first sub-folder instead would make OK take that one.
    m_selected = !m_items.empty() && m_items.front().kind == kParent ? 0 : -1;
}

void CFTPBrowseFolderLogic::OpenItem(int index)
{
    if (IsBusy() || index < 0 || index >= static_cast<int>(m_items.size())) return;
    const CItem& item = m_items[static_cast<size_t>(index)];
    // A parent item is opened like a folder; its text is appended and the resulting "/.." is
    // resolved in OnListDone.
    if (item.kind == kNewFolder || item.kind == kWaiting) return;
    // The item's name is cut to 260 characters before it is joined to the current path with "/".
    const CString name = item.text.Left(260);
    const CString directory = m_settings.GetDirectory();
    m_settings.SetDirectory(directory.IsEmpty() ? name : directory + L"/" + name);
    Start();
}

CFTPConnectionSettings CFTPBrowseFolderLogic::GetChosenSettings() const
{
    CFTPConnectionSettings chosen = m_settings;
    // Only a real folder item extends the path. The parent item, no selection and an unsaved new
    // folder leave the listed folder.
    if (m_selected >= 0 && m_selected < static_cast<int>(m_items.size()) &&
        m_items[static_cast<size_t>(m_selected)].kind == kFolder)
    {
        const CString& directory = m_settings.GetDirectory();
        const CString name = m_items[static_cast<size_t>(m_selected)].text.Left(260);
        chosen.SetDirectory(directory.IsEmpty() ? name : directory + L"/" + name);
    }
    return chosen;
}

void CFTPBrowseFolderLogic::NewFolder()
{
    if (!IsNewFolderEnabled()) return;
    m_items.push_back({CString(), kNewFolder});
    // The new item is selected and redrawn before EditLabel so that the view already has the row.
    m_selected = static_cast<int>(m_items.size()) - 1;
    Refresh();
    if (m_view) m_view->EditLabel(m_selected);
}

void CFTPBrowseFolderLogic::RenameItem(int index)
{
    if (!CanEditLabel(index)) return;
    if (m_view) m_view->EditLabel(index);
}

bool CFTPBrowseFolderLogic::CanEditLabel(int index) const
{
    if (IsBusy() || index < 0 || index >= static_cast<int>(m_items.size())) return false;
    const EItemKind kind = m_items[static_cast<size_t>(index)].kind;
    // The parent and waiting items can never be renamed.
    return kind == kFolder || kind == kNewFolder;
}

void CFTPBrowseFolderLogic::EndLabelEdit(int index, const CString* text)
{
    // While a create or rename is pending, any further edit end is ignored.
    if (index < 0 || index >= static_cast<int>(m_items.size()) || m_pendingIndex >= 0) return;
    CItem& item = m_items[static_cast<size_t>(index)];
    // A cancelled or emptied edit drops an unsaved new folder and reselects the listed folder; a
    // real folder keeps its name.
    if (!text || text->IsEmpty())
    {
        if (item.kind == kNewFolder)
        {
            m_items.erase(m_items.begin() + index);
            SelectListedFolder();
        }
        Refresh();
        return;
    }
    // An unchanged folder name sends nothing to the server.
    if (item.kind == kFolder && *text == item.text) return;
    // The old and new texts are kept so that EditDone can undo the shown name or confirm it.
    m_pendingIndex = index;
    m_pendingOldText = item.text;
    m_pendingNewText = *text;
    // The new name stands in the list while the server works on it.
    item.text = *text;
    Refresh();
    // A rename sends the old name cut to 255 characters; a creation sends the typed text as it is.
    if (item.kind == kFolder) m_engine->RenameDirectory(m_settings, m_pendingOldText.Left(255), *text, m_reports);
    else m_engine->CreateDirectory(m_settings, *text, m_reports);
}

void CFTPBrowseFolderLogic::OnCreateDirDone(std::shared_ptr<CTaskResult> result)
{
    EditDone(result);
}

void CFTPBrowseFolderLogic::OnRenameDirDone(std::shared_ptr<CTaskResult> result)
{
    EditDone(result);
}

void CFTPBrowseFolderLogic::EditDone(const std::shared_ptr<CTaskResult>& result)
{
    const int index = m_pendingIndex;
    // A report that arrives when no edit is pending changes nothing.
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    m_pendingIndex = -1;
    CItem& item = m_items[static_cast<size_t>(index)];
    if (result && result->IsSuccess())
    {
        // A created folder becomes a kFolder item, so OK can take it through GetChosenSettings.
        item.kind = kFolder;
        item.text = m_pendingNewText;
        Refresh();
        return;
    }
    // Refused: the folder keeps its name, a new folder is not there.
    if (item.kind == kNewFolder)
    {
        m_items.erase(m_items.begin() + index);
        SelectListedFolder();
    }
    else
    {
        item.text = m_pendingOldText;
    }
    Refresh();
    // The failure dialog follows the restored list; a null result restores the list silently.
    if (result) m_dialogs.ShowTaskResult(*result);
}
