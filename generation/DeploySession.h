#pragma once
// One deployment of a project: a copy of its deployment settings that the
// deployment wizard edits, and the site-generation run that writes the
// whole site on a thread of its own. A run writes every page of every
// gallery reachable from the root, the processed pictures those pages show
// and copies of the style folders the galleries use; the root gallery's
// pages go into the destination folder, every other gallery's into a folder
// named by its index directly inside it. A deployment to a folder builds
// the site in a private folder inside it and puts the site in place only
// once it is whole (generation/SiteStaging.h): a run that fails or is
// cancelled leaves the folder as it was. An FTP deployment generates into
// the work folder and then lists the files to upload.
//
// The wizard creates the session, starts runs and cancels them on the
// user-interface thread; the run reports through the notify window (see
// GenerationNotify.h). While a run goes, the project is marked not idle and
// must not be edited: the run reads the galleries without locks and selects
// their template pages (each gallery gets its page back). The settings, the
// error and the upload list belong to the run while it goes and to the
// user-interface thread once the run has reported its end.
//
// The thread always ends: Cancel, a new Start and the destructor each wait
// for it, so a session never goes with its run. Called on the run's own
// thread (from inside a report) they cannot wait for it: they set the abort
// flag and return (Start then starts nothing, and a destructor leaves the
// run's state to the run, which ends at its next check).

#include <memory>
#include <thread>

#include "core/Exceptions.h"
#include "core/String.h"
#include "ftpengine/UploadItem.h"
#include "gallery/DeploySettings.h"
#include "generation/MadeFolders.h"

class CGalleryProject;
class CGenerationNotifyWindow;

class CDeploySession
{
public:
    // Takes a copy of the project's deployment settings. The project is not
    // owned and must outlive the session.
    explicit CDeploySession(CGalleryProject& project);
    // Cancels a run that still goes and waits for its end.
    ~CDeploySession();
    CDeploySession(const CDeploySession&) = delete;
    CDeploySession& operator=(const CDeploySession&) = delete;

    // Starts a run on a new thread and returns at once; the window (may be
    // null) receives its reports. A run that still goes is waited for
    // first (its end is reported just before its thread ends). A thread that cannot be
    // started throws CWin32Exception and no report follows. On the run's
    // own thread: cancels the run instead.
    void Start(std::shared_ptr<CGenerationNotifyWindow> notifyWindow);
    // Asks the run to stop at its next page, page number, style folder or
    // listed file, or inside a page at its next picture or blog entry (that
    // page is then not written), or while a folder's site is put in place
    // (what was moved goes back), and waits until its thread has ended; at
    // once when no run goes. The flag stays set: a later run stops at once.
    void Cancel();
    // Asks the run to stop as Cancel does, but returns at once; the run's
    // end report follows. For a window that must not block while it waits.
    void RequestCancel();
    // Waits until the run's thread has ended, without cancelling it (at
    // once on the run's own thread).
    void Wait();
    // From Start until the run has reported its end and left the project.
    bool IsRunning() const;
    // How many pictures the next runs make at once; 0 (the start) for the
    // user's setting (GetPictureWorkerCount).
    void SetPictureWorkers(int workers);
    // The run was cancelled (an FTP run's site or list may be incomplete;
    // a folder is left as it was unless the report said otherwise).
    bool IsAborted() const;

    // The project's deployment settings become this session's.
    void CommitSettings();
    CDeploySettings& GetSettings();
    const CDeploySettings& GetSettings() const;
    CGalleryProject* GetProject() const;

    // The failure that ended the last run (owned here); null after a
    // success or a cancel.
    const CExceptionBase* GetError() const;
    // Replaces the kept failure (the upload's, for an FTP deployment).
    void SetError(std::unique_ptr<CGenericException> error);
    // What the last run to a folder put in order there before it began,
    // after an earlier deployment that was cut off (FolderTidy.h), for the
    // user; empty when there was nothing.
    const CString& GetFolderTidyNote() const;

    // The folder that an FTP deployment generates into, set by the wizard.
    const CString& GetWorkFolder() const;
    void SetWorkFolder(const CString& folder);
    // Wizard navigation: the FTP connection page was shown last.
    bool IsConnectionPageShown() const { return m_connectionPageShown; }
    void SetConnectionPageShown(bool shown) { m_connectionPageShown = shown; }
    // The files an FTP run generated, keyed by local path.
    const CFTPUploadList& GetUploadItems() const;

    // Folders made for this deployment before a run (the wizard makes a
    // missing destination when the user wants it), kept with those that a
    // run makes. A run that puts its site in place keeps them; one that
    // does not takes them away again, as RemoveMadeFolders and the end of
    // the session do. Not while a run goes.
    void AddMadeFolders(CMadeFolders folders);
    bool HasMadeFolders() const;
    void RemoveMadeFolders();
    // What the last run that did not put its site in place, or the last
    // RemoveMadeFolders, did with them.
    const CMadeFoldersRemoval& GetMadeFoldersRemoval() const;

private:
    bool IsOnRunThread() const;

    // What a run reads and fills, shared by the session and its thread, so
    // that a run whose session was destroyed from inside one of its reports
    // still has it until it ends.
    class CRun;
    std::shared_ptr<CRun> m_run;
    bool m_connectionPageShown = false;
    std::thread m_thread;
};
