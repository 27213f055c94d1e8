/*
 * Runs each post's handler at once on the posting thread, under the window's lock, unless Close
 * has set the closed flag. The lock is recursive, so a handler may call Close or IsWindow on its
 * own window, or post again, without deadlocking itself. A thread-local depth counter is raised by
 * a scope object for the length of each delivery. It lets the engine ask whether the calling
 * thread is inside any window's handler.
 */
#include "ftpengine/NotifyWindow.h"

#include "ftpengine/DirectoryListing.h"
#include "ftpengine/TaskResult.h"

namespace {

// How many handlers the calling thread is inside (a handler may post too).
thread_local int t_reportDepth = 0;

// Raises the depth for one delivery and lowers it in its destructor, so a handler that throws
// still leaves the count right.
class CReportScope
{
public:
    CReportScope() { ++t_reportDepth; }
    ~CReportScope() { --t_reportDepth; }
    CReportScope(const CReportScope&) = delete;
    CReportScope& operator=(const CReportScope&) = delete;
};

} // namespace

bool CFTPNotifyWindow::IsReportingOnThisThread() { return t_reportDepth > 0; }

bool CFTPNotifyWindow::IsWindow() const
{
    std::lock_guard lock(m_lock);
    return !m_closed;
}

void CFTPNotifyWindow::Close()
{
    std::lock_guard lock(m_lock);
    m_closed = true;
}

template <typename Handler> void CFTPNotifyWindow::Deliver(Handler deliver)
{
    // The objects a closed window does not take are freed by the caller's
    // unique_ptr and CString parameters when the post returns.
    std::lock_guard lock(m_lock);
    if (m_closed) return;
    const CReportScope scope;
    deliver();
}

void CFTPNotifyWindow::PostTestConnectionStarted()
{
    Deliver([&] { OnTestConnectionStarted(); });
}

void CFTPNotifyWindow::PostTestConnectionDone(std::unique_ptr<CTaskResult> result)
{
    // The lambda captures by reference, so the result is moved into the handler only when it runs;
    // on a closed window it stays in the parameter and is freed there.
    Deliver([&] { OnTestConnectionDone(std::move(result)); });
}

void CFTPNotifyWindow::PostListStarted()
{
    Deliver([&] { OnListStarted(); });
}

void CFTPNotifyWindow::PostListDone(std::unique_ptr<CTaskResult> result, std::unique_ptr<CFTPDirectoryListing> listing)
{
    Deliver([&] { OnListDone(std::move(result), std::move(listing)); });
}

void CFTPNotifyWindow::PostCreateDirStarted()
{
    Deliver([&] { OnCreateDirStarted(); });
}

void CFTPNotifyWindow::PostCreateDirDone(std::unique_ptr<CTaskResult> result)
{
    Deliver([&] { OnCreateDirDone(std::move(result)); });
}

void CFTPNotifyWindow::PostRenameDirStarted()
{
    Deliver([&] { OnRenameDirStarted(); });
}

void CFTPNotifyWindow::PostRenameDirDone(std::unique_ptr<CTaskResult> result)
{
    Deliver([&] { OnRenameDirDone(std::move(result)); });
}

void CFTPNotifyWindow::PostUploadStarted(const CString& taskName)
{
    Deliver([&] { OnUploadStarted(taskName); });
}

void CFTPNotifyWindow::PostFileStarted(const CString& localPath, const CString& taskName)
{
    Deliver([&] { OnFileStarted(localPath, taskName); });
}

void CFTPNotifyWindow::PostFileProgress(const CString& localPath, unsigned bytes)
{
    Deliver([&] { OnFileProgress(localPath, bytes); });
}

void CFTPNotifyWindow::PostFileDone(const CString& localPath, const CString& taskName)
{
    Deliver([&] { OnFileDone(localPath, taskName); });
}

void CFTPNotifyWindow::PostUploadDone(std::unique_ptr<CTaskResult> result, const CString& taskName)
{
    Deliver([&] { OnUploadDone(std::move(result), taskName); });
}
