/*
 * Turns reports from worker threads into calls posted to the user-interface thread. A shared
 * atomic flag, captured by every posted call, lets Detach stop delivery even for calls already
 * queued. The FTP forwarder always posts and checks the flag only on arrival. The generation
 * forwarder also skips posting once it is detached, and its IsWindow reflects the same flag.
 */
#include "views/WizardReports.h"

#include <utility>

CFTPReportForwarder::CFTPReportForwarder(std::shared_ptr<CUiThreadPoster> poster, CFTPReportHandler& handler)
    : m_poster(std::move(poster)), m_handler(&handler)
{
}

void CFTPReportForwarder::Detach()
{
    // The flag is cleared before Close, so a call that arrives in between is already dropped on
    // the user-interface thread.
    m_attached->store(false);
    Close();
}

template <typename Call> void CFTPReportForwarder::Forward(Call call)
{
    // The flag is read again on the user-interface thread: a call posted
    // just before Detach must not reach a page that is gone.
    m_poster->Post([attached = m_attached, handler = m_handler, call = std::move(call)]() {
        if (attached->load()) call(*handler);
    });
}

void CFTPReportForwarder::OnTestConnectionStarted()
{
    Forward([](CFTPReportHandler& h) { h.OnTestConnectionStarted(); });
}

void CFTPReportForwarder::OnTestConnectionDone(std::unique_ptr<CTaskResult> result)
{
    // Post takes a std::function, which needs a copyable callable; the unique_ptr becomes a
    // shared_ptr so the lambda can be copied.
    Forward([r = std::shared_ptr<CTaskResult>(std::move(result))](CFTPReportHandler& h) { h.OnTestConnectionDone(r); });
}

void CFTPReportForwarder::OnListStarted()
{
    Forward([](CFTPReportHandler& h) { h.OnListStarted(); });
}

void CFTPReportForwarder::OnListDone(std::unique_ptr<CTaskResult> result, std::unique_ptr<CFTPDirectoryListing> listing)
{
    Forward([r = std::shared_ptr<CTaskResult>(std::move(result)),
             l = std::shared_ptr<CFTPDirectoryListing>(std::move(listing))](CFTPReportHandler& h) {
        h.OnListDone(r, l);
    });
}

void CFTPReportForwarder::OnCreateDirDone(std::unique_ptr<CTaskResult> result)
{
    Forward([r = std::shared_ptr<CTaskResult>(std::move(result))](CFTPReportHandler& h) { h.OnCreateDirDone(r); });
}

void CFTPReportForwarder::OnRenameDirDone(std::unique_ptr<CTaskResult> result)
{
    Forward([r = std::shared_ptr<CTaskResult>(std::move(result))](CFTPReportHandler& h) { h.OnRenameDirDone(r); });
}

// The task name is dropped here; the handler's calls take no task name.
void CFTPReportForwarder::OnUploadStarted(CString)
{
    Forward([](CFTPReportHandler& h) { h.OnUploadStarted(); });
}

void CFTPReportForwarder::OnFileStarted(CString localPath, CString)
{
    Forward([p = std::move(localPath)](CFTPReportHandler& h) { h.OnFileStarted(p); });
}

void CFTPReportForwarder::OnFileDone(CString localPath, CString)
{
    Forward([p = std::move(localPath)](CFTPReportHandler& h) { h.OnFileDone(p); });
}

void CFTPReportForwarder::OnUploadDone(std::unique_ptr<CTaskResult> result, CString)
{
    Forward([r = std::shared_ptr<CTaskResult>(std::move(result))](CFTPReportHandler& h) { h.OnUploadDone(r); });
}

CGenerationReportForwarder::CGenerationReportForwarder(std::shared_ptr<CUiThreadPoster> poster,
                                                       CGenerationReportHandler& handler)
    : m_poster(std::move(poster)), m_handler(&handler)
{
}

void CGenerationReportForwarder::Detach()
{
    // Unlike the FTP forwarder, this Detach only clears the flag; IsWindow then reports false to
    // the generation side.
    m_attached->store(false);
}

template <typename Call> void CGenerationReportForwarder::Forward(Call call)
{
    // Once detached, nothing is posted any more; the second check still drops calls that were
    // queued before Detach.
    if (!m_attached->load()) return;
    m_poster->Post([attached = m_attached, handler = m_handler, call = std::move(call)]() {
        if (attached->load()) call(*handler);
    });
}

void CGenerationReportForwarder::PostGenerationProgress(int done, int total)
{
    Forward([done, total](CGenerationReportHandler& h) { h.OnGenerationProgress(done, total); });
}

void CGenerationReportForwarder::PostGenerationPreparingUpload()
{
    Forward([](CGenerationReportHandler& h) { h.OnGenerationPreparingUpload(); });
}

void CGenerationReportForwarder::PostGenerationDone(bool aborted)
{
    Forward([aborted](CGenerationReportHandler& h) { h.OnGenerationDone(aborted); });
}
