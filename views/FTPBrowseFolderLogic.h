#pragma once
// The remote folder browser: lists a folder of an FTP connection with its
// sub-folders and a ".." entry, opens folders, and creates and renames
// folders in place, each through its own engine's reporting calls. While a
// listing runs, a waiting item with a growing row of dots stands in the
// list. On OK the caller takes the folder from GetChosenSettings().
//
// Folder names typed by the user go to the engine as they are; a name the
// engine refuses (a line break or NUL in it) comes back as a failed result
// and is shown in the task-result dialog.

#include <memory>
#include <vector>

#include "core/String.h"
#include "ftpengine/ConnectionSettings.h"
#include "views/WizardReports.h"
#include "views/WizardServices.h"

// What the browser's window does for the browser.
class CFTPBrowseFolderView
{
public:
    virtual ~CFTPBrowseFolderView() = default;
    // Shows the items, the selection, the address and the buttons anew.
    virtual void ShowListing() = 0;
    // Starts editing the label of that item.
    virtual void EditLabel(int index) = 0;
    // The one-second timer of the waiting item.
    virtual void SetTimer(bool on) = 0;
};

class CFTPBrowseFolderLogic : private CFTPReportHandler
{
public:
    enum EItemKind { kFolder = 0, kNewFolder = 1, kParent = 2, kWaiting = 3 };
    // Image indices of the items.
    enum EImage { kFolderImage = 0, kParentImage = 1, kWaitingImage = 2 };
    static constexpr int kMaxDots = 30;

    struct CItem
    {
        CString text;
        EItemKind kind = kFolder;
        EImage Image() const { return kind == kParent ? kParentImage : kind == kWaiting ? kWaitingImage : kFolderImage; }
    };

    CFTPBrowseFolderLogic(const CFTPConnectionSettings& settings, bool troubleshooting,
                          std::unique_ptr<CFTPEngineCalls> engine, std::shared_ptr<CUiThreadPoster> poster,
                          CWizardDialogs& dialogs);
    ~CFTPBrowseFolderLogic() override;

    void SetView(CFTPBrowseFolderView* view) { m_view = view; }
    // Lists the settings' folder.
    void Start();

    // The timer: one more dot on the waiting item, or none again after thirty.
    void OnTimer();
    // Opens the item's folder (double click or Enter); ignored while busy.
    void OpenItem(int index);
    // Appends an item for a new folder and starts editing its name.
    void NewFolder();
    // F2 on the selected item.
    void RenameItem(int index);
    // Whether the item's label may be edited now.
    bool CanEditLabel(int index) const;
    // The end of a label edit; `text` is null when it was cancelled. The
    // label is never taken by the list itself: the browser changes it
    // when the server has made or renamed the folder.
    void EndLabelEdit(int index, const CString* text);
    // The item the user selected; -1 when the user took the selection away.
    void Select(int index) { m_selected = index; }

    const std::vector<CItem>& GetItems() const { return m_items; }
    int GetSelected() const { return m_selected; }
    bool IsBusy() const { return m_listing || m_pendingIndex >= 0; }
    bool IsOkEnabled() const { return m_okEnabled && !IsBusy(); }
    bool IsNewFolderEnabled() const { return m_newFolderEnabled && !IsBusy(); }
    bool IsTroubleshootShown() const { return m_troubleshooting; }
    // The path line: the address of the folder OK would take.
    CString GetAddress() const { return GetChosenSettings().GetURL(); }
    // The raw text of the last listing, kept with the troubleshooting switch.
    const CString& GetListText() const;
    const CFTPConnectionSettings& GetSettings() const { return m_settings; }
    // What OK takes: the settings with the selected folder (one just made
    // by New Folder included), or the listed folder when the selection is
    // the parent item or nothing.
    CFTPConnectionSettings GetChosenSettings() const;

private:
    void OnListStarted() override;
    void OnListDone(std::shared_ptr<CTaskResult> result, std::shared_ptr<CFTPDirectoryListing> listing) override;
    void OnCreateDirDone(std::shared_ptr<CTaskResult> result) override;
    void OnRenameDirDone(std::shared_ptr<CTaskResult> result) override;
    void EditDone(const std::shared_ptr<CTaskResult>& result);
    void Fill(const CFTPDirectoryListing& listing);
    // Selects what stands for the listed folder: its ".." item, or nothing.
    void SelectListedFolder();
    void Refresh();

    CFTPConnectionSettings m_settings;
    bool m_troubleshooting;
    std::unique_ptr<CFTPEngineCalls> m_engine;
    std::shared_ptr<CFTPReportForwarder> m_reports;
    CWizardDialogs& m_dialogs;
    CFTPBrowseFolderView* m_view = nullptr;
    CString m_lastGoodPath;
    // The last listing, kept whole for its text rather than copying that.
    std::shared_ptr<const CFTPDirectoryListing> m_troubleshootListing;
    std::vector<CItem> m_items;
    int m_selected = -1;
    bool m_listing = false;
    bool m_okEnabled = false;
    bool m_newFolderEnabled = false;
    // The item whose creation or renaming the server is doing now.
    int m_pendingIndex = -1;
    CString m_pendingOldText;
    CString m_pendingNewText;
};

// The folder a listing of `directory` stands for: "a/b/.." is "a", "a/.."
// the login folder (empty).
CString ResolveParentReference(const CString& directory);
