#pragma once
// The logic of the folder view, the picture source of the main window: the
// pictures of one folder on the disk as a column of thumbnails, each with a
// menu to add it or all pictures to the current gallery, without the
// pictures the gallery holds already.
//
// A scan makes the thumbnails on the view's worker thread while the pane
// shows a loading page with a running count; the finished scan notifies
// HINT_FOLDER_LOADED, which the frame routes back here as a hint, and the
// view then writes the folder page. The wx window (app/) owns the widgets:
// it gives the pane's width, shows the recent-folders drop-down built from
// GetRecentFolders, and moves progress reports to the UI thread.
//
// Threads: everything here runs on the UI thread except DoWork, which makes
// the thumbnails on the picture workers. The lock guards the current folder,
// the pictures and the scan's results; a scan takes it only to read its
// request and to publish what it found, so a page shown meanwhile stays
// usable.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <vector>

#include "core/CacheFolder.h"
#include "core/String.h"
#include "gallery/GalleryProject.h"
#include "gallery/PicturesCollection.h"
#include "views/BackgroundWorker.h"
#include "views/BusyIndicator.h"
#include "views/ContentURLLoader.h"
#include "views/ExternalDispatchCommands.h"
#include "views/HTMLPageHost.h"
#include "views/ViewFolderImageIterator.h"
#include "views/ViewNotifications.h"

// Receives the scan's running count on the worker thread; app/ moves it to
// the UI thread (a window that is gone gets nothing) and calls OnProgress.
class CViewFolderProgressSink
{
public:
    virtual ~CViewFolderProgressSink() = default;
    virtual void PostProgress(std::uint64_t scan, int count) = 0;
};

// The folder chooser; app/ shows a wxDirDialog, tests answer directly.
class CViewFolderDialogs
{
public:
    virtual ~CViewFolderDialogs() = default;
    // True with chosen set when the user picked a folder.
    virtual bool BrowseForFolder(const CString& initialFolder, CString& chosen) = 0;
};

// Runs the check for a folder shown as away: while it is on, app/ calls
// CViewFolder::CheckFolderBack every few seconds (a timer); tests call it
// themselves.
class CViewFolderAwayWatch
{
public:
    virtual ~CViewFolderAwayWatch() = default;
    virtual void WatchForFolder(bool on) = 0;
};

// An item of the recent-folders drop-down.
struct CRecentFolderItem
{
    int id = 0;       // unique for the process, never reused
    CString folder;   // full path
    CString text;     // the folder's last name
    bool checked = false;
};

class CViewFolder : public CGalleryProjectConsumer,
                    public CViewFolderExternalDispatchCommands,
                    public CContentURLLoader,
                    public CBackgroundWorker
{
public:
    CViewFolder(CHTMLPageHost& host, CViewNotifier& notifier, CViewFolderProgressSink& progress);
    // Stops the scan and joins the worker before anything it uses goes.
    ~CViewFolder() override;

    // Starts the worker; called once the window exists.
    void Create();
    // Shows the wait cursor while the page is made (none until given).
    void SetBusyIndicator(CBusyIndicator* busy) { m_busy = busy; }
    // Told when the page starts and stops showing a folder that is away
    // (none until given; then nothing checks for its return).
    void SetAwayWatch(CViewFolderAwayWatch* watch) { m_awayWatch = watch; }

    // The pane's client width and the width of a vertical scroll bar: the
    // next scan makes thumbnails for them. A pane that needs no larger
    // thumbnails than those at hand changes nothing here (the page scales
    // them); one that needs larger ones has them made in the background
    // while the folder page stays, or begins a running scan again.
    void SetPaneWidth(int clientWidth, int scrollBarWidth);

    // --- CGalleryProjectConsumer ---------------------------------------------
    void UpdateView(int hint, CGalleryProject* project) override;
    // The frame's entry for this view's notifications: applies the change
    // to the project, then tells the observers with the code as the hint.
    void UpdateProject(int code, const CNotificationArgument& argument, CGalleryProject* project);
    void UpdateProject(int code, std::intptr_t argument, CGalleryProject* project) override;

    // --- Commands of the page (window.external) and its links ---------------
    // "i<n>": the picture n of the page shown.
    void AddImage(const CString& elementId) override;
    void AddAllImages() override;
    // "addpicture<n>"; other links do nothing.
    void LoadURL(const CString& url) override;

    // --- The toolbar ---------------------------------------------------------
    // The folder chooser, starting at the current folder; the chosen folder
    // becomes current and HINT_FOLDER_CHANGED follows, so that it is read
    // again even when it is the one shown.
    void ChooseFolder(CViewFolderDialogs& dialogs);
    const std::vector<CRecentFolderItem>& GetRecentFolders() const { return m_recentFolders; }
    // The drop-down item with that id was chosen; the item of the folder
    // shown changes nothing, unless the page shows it away: then it is
    // read again.
    void ChooseRecentFolder(int id);
    static CString GetButtonText();

    // A progress report of the scan that counted it (UI thread).
    void OnProgress(std::uint64_t scan, int count);
    // The watch's tick: a folder shown as away that is there again is read
    // again. Costs one look at the folder; nothing while none is away.
    void CheckFolderBack();

    // --- Read by tests and the window (UI thread) -----------------------------
    CString GetCurrentFolder() const;
    bool IsFolderShown() const { return m_iterator.IsAttached(); }
    // The page says the current folder is away.
    bool IsFolderShownAway() const { return m_shownAway; }

protected:
    void DoWork() override;

private:
    void Reload(int hint, CGalleryProject* project);
    // The folder page is shown and its folder went away since its scan, or
    // came back (UI thread).
    bool FolderCameOrWent() const;
    void UpdateFoldersMenu(const CGalleryProject& project);
    void StartLoading();
    // One picture of a scan: its thumbnail, or why it has none.
    struct CFolderPicture
    {
        CString path;
        CString thumbnail;
        CString error;
    };
    // The pictures of the folder, in the order found, with their thumbnails
    // (worker thread, without the lock).
    std::vector<CFolderPicture> ScanFolder(CString folder, std::uint64_t scan);
    // Scans the folder shown again for the pane's width, without the
    // loading page.
    void RemakeThumbnails();
    // Shows the last scan's page; when a thumbnail of it is gone from the
    // cache (another copy of the program pruned it, or the user deleted it),
    // scans again instead, which makes it again.
    void DisplayFolder();
    bool AnyThumbnailGone() const;
    void WriteFolderPage(std::ostream& out);
    // readAgain: the folder shown is read again when it is the one given.
    void ChangeFolder(const CString& folder, bool readAgain);
    // The picture n can be added from the page shown: the page is the
    // folder page and n names one of its rows. Traces and refuses otherwise.
    bool AcceptIndex(std::int32_t n, const char* command);
    // Adds the picture n of the page, unless its file is gone since the
    // scan: then nothing is added and the folder is read again.
    void AddPictureOfPage(std::int32_t n);
    // Drops the pictures whose files are gone since the scan (their folder
    // renamed away, a disk unmounted); how many were.
    std::size_t DropPicturesGone(std::set<std::int32_t>& indices) const;
    // At once, so that the page says that the folder is away.
    void ReadFolderAgain();
    void AddPictures(const std::set<std::int32_t>& indices, CGalleryProject* project, bool goToPicture);
    // Starts or stops the watch for the folder's return (UI thread).
    void SetShownAway(bool away);

    CHTMLPageHost& m_host;
    CViewNotifier& m_notifier;
    CViewFolderProgressSink& m_progress;
    CBusyIndicator* m_busy = nullptr;
    CViewFolderAwayWatch* m_awayWatch = nullptr;
    bool m_shownAway = false; // the page shown says the folder is away (UI thread)
    CGalleryProject* m_project = nullptr; // the frame's, given with every hint

    std::vector<CRecentFolderItem> m_recentFolders;

    mutable std::mutex m_lock;
    CString m_currentFolder;                 // written under m_lock by the UI thread
    CPicturesCollection m_pictures{true};    // guarded by m_lock
    // The thumbnails of m_pictures, never pruned while named; guarded.
    std::vector<CCacheFileHold> m_thumbnailHolds;
    std::map<CString, CString> m_errors;     // picture path -> why it has no thumbnail; guarded
    bool m_folderGone = false;               // the last scan's folder was not there at its end; guarded
    std::uint64_t m_requestedScan = 0;       // the scan the loading page waits for; guarded
    std::uint64_t m_completedScan = 0;       // the last scan that ran to its end; guarded
    CViewFolderImageIterator m_iterator;     // UI thread; Attach reads the pictures under m_lock

    std::atomic<int> m_paneWidth{600};
    int m_scanWidth = 0; // the thumbnails' width of the last scan requested (UI thread)
    std::atomic<int> m_scrollBarWidth{0};
};
