#pragma once
// The window that an FTP job reports to, seen from the engine's threads: one
// call per task message, each carrying objects that the window then owns. The
// desktop program derives from it, overrides the handlers it needs and moves
// each call to its user-interface thread; tests record the calls.
//
// Holders share the window (std::shared_ptr), so a job can still post after
// the real window is gone. Closing it ends delivery for good: once Close has
// returned, no handler runs again, and whatever a job posts afterwards is
// freed by the post itself. Nothing posted is ever lost without being freed.

#include <memory>
#include <mutex>

#include "core/String.h"

class CTaskResult;
class CFTPDirectoryListing;

// The task messages by number, as the windows know them.
inline constexpr unsigned WM_FTP_TESTCONNECTION_STARTED = 0x800;
inline constexpr unsigned WM_FTP_TESTCONNECTION_DONE = 0x801;
inline constexpr unsigned WM_FTP_LIST_STARTED = 0x802;
inline constexpr unsigned WM_FTP_LIST_DONE = 0x803;
inline constexpr unsigned WM_FTP_CREATEDIR_STARTED = 0x804;
inline constexpr unsigned WM_FTP_CREATEDIR_DONE = 0x805;
inline constexpr unsigned WM_FTP_RENAMEDIR_STARTED = 0x806;
inline constexpr unsigned WM_FTP_RENAMEDIR_DONE = 0x807;
inline constexpr unsigned WM_FTP_UPLOAD_STARTED = 0x808;
inline constexpr unsigned WM_FTP_FILE_STARTED = 0x809;
inline constexpr unsigned WM_FTP_FILE_PROGRESS = 0x80A;
inline constexpr unsigned WM_FTP_FILE_DONE = 0x80B;
inline constexpr unsigned WM_FTP_UPLOAD_DONE = 0x80C;

class CFTPNotifyWindow
{
public:
    CFTPNotifyWindow() = default;
    virtual ~CFTPNotifyWindow() = default;
    CFTPNotifyWindow(const CFTPNotifyWindow&) = delete;
    CFTPNotifyWindow& operator=(const CFTPNotifyWindow&) = delete;

    // False once the window was closed.
    bool IsWindow() const;
    // True while the calling thread runs a handler of any window: there the
    // engine refuses what would wait for its own worker (see FTPEngine.h).
    static bool IsReportingOnThisThread();
    // Ends delivery. Waits while a handler runs on another thread; may be
    // called from a handler.
    void Close();

    // The posts, called on the job's threads. Each hands its objects to the
    // handler of the same name, or frees them when the window is closed.
    void PostTestConnectionStarted();
    void PostTestConnectionDone(std::unique_ptr<CTaskResult> result);
    void PostListStarted();
    // `listing` is null when the task failed before it was made.
    void PostListDone(std::unique_ptr<CTaskResult> result, std::unique_ptr<CFTPDirectoryListing> listing);
    void PostCreateDirStarted();
    void PostCreateDirDone(std::unique_ptr<CTaskResult> result);
    void PostRenameDirStarted();
    void PostRenameDirDone(std::unique_ptr<CTaskResult> result);
    void PostUploadStarted(const CString& taskName);
    void PostFileStarted(const CString& localPath, const CString& taskName);
    // One block of the file was sent, `bytes` long; called on the upload's
    // data thread.
    void PostFileProgress(const CString& localPath, unsigned bytes);
    void PostFileDone(const CString& localPath, const CString& taskName);
    void PostUploadDone(std::unique_ptr<CTaskResult> result, const CString& taskName);

protected:
    // The handlers, called on the posting thread (an engine's worker or data
    // thread) while the window's lock is held: they must hand the call on and
    // return, and must not wait for a thread that may be closing the window.
    // What they throw ends the task with an error, never the process. Called
    // from a handler, the engine's waiting calls return 1131 at once and its
    // destruction finishes after the handler returned. The base handlers
    // drop the call.
    virtual void OnTestConnectionStarted() {}
    virtual void OnTestConnectionDone(std::unique_ptr<CTaskResult>) {}
    virtual void OnListStarted() {}
    virtual void OnListDone(std::unique_ptr<CTaskResult>, std::unique_ptr<CFTPDirectoryListing>) {}
    virtual void OnCreateDirStarted() {}
    virtual void OnCreateDirDone(std::unique_ptr<CTaskResult>) {}
    virtual void OnRenameDirStarted() {}
    virtual void OnRenameDirDone(std::unique_ptr<CTaskResult>) {}
    virtual void OnUploadStarted(CString /*taskName*/) {}
    virtual void OnFileStarted(CString /*localPath*/, CString /*taskName*/) {}
    virtual void OnFileProgress(CString /*localPath*/, unsigned /*bytes*/) {}
    virtual void OnFileDone(CString /*localPath*/, CString /*taskName*/) {}
    virtual void OnUploadDone(std::unique_ptr<CTaskResult>, CString /*taskName*/) {}

private:
    // Runs `deliver` unless the window is closed; held while it runs, so
    // that Close cannot return in the middle of a delivery.
    template <typename Handler> void Deliver(Handler deliver);

    mutable std::recursive_mutex m_lock;
    bool m_closed = false;
};
