#include "ftpengine/FTPTask.h"

#include "ftpengine/CommandSequence.h"
#include "ftpengine/DataTransfer.h"
#include "ftpengine/ExceptionError.h"
#include "ftpengine/FTPTrace.h"
#include "ftpengine/NotifyWindow.h"
#include "ftpengine/SocketStream.h"
#include "ftpengine/TaskResult.h"
#include "platform/ErrorNumbers.h"

namespace {

// The window a task posts to: a closed stand-in when nobody listens, so the
// posts need no test.
std::shared_ptr<CFTPNotifyWindow> WindowOrClosed(std::shared_ptr<CFTPNotifyWindow> window)
{
    if (window) return window;
    auto closed = std::make_shared<CFTPNotifyWindow>();
    closed->Close();
    return closed;
}

} // namespace

CFTPTask::CFTPTask(const CFTPConnectionSettings& settings, std::shared_ptr<CFTPNotifyWindow> notifyWindow)
    : m_notifyWindow(WindowOrClosed(std::move(notifyWindow))), m_settings(settings), m_abort(CEventHandle::Create()),
      m_cancel(CEventHandle::Create())
{
}

std::unique_ptr<CTaskResult> CFTPTask::Execute()
{
    std::vector<CString> transcript;
    FTPReply reply(200, CString());
    int socketError = 0;
    CSocketStream stream;
    CSession session{stream, transcript, reply};
    try
    {
        OpenConnection(stream, m_settings.GetServer(), m_settings.GetPort(), m_abort, m_cancel);
        CFTPCommandSequenceLogin(stream, m_abort, transcript)
            .Execute(reply, m_settings.GetUserName().ToUtf8(), m_settings.GetPassword().ToUtf8());
        ChangeToDirectory(session);
        Operate(session);
    }
    catch (int error)
    {
        socketError = error;
    }
    catch (const FTPReply& refusal)
    {
        reply = refusal;
    }
    catch (...)
    {
        // Whatever else went wrong (the program, a library, a report
        // handler), the task ends with a result.
        socketError = ErrorNumberOfCurrentException(L"CFTPTask::Run");
    }

    // After an error number the connection is in no state to talk on (and
    // after an abort the user wants it gone); otherwise it is closed politely.
    if (socketError == 0)
    {
        try
        {
            std::vector<CString> quitTranscript;
            FTPReply quitReply;
            CFTPCommandSequenceQuit(stream, m_abort, quitTranscript).Execute(quitReply);
        }
        catch (...)
        {
            // The task's outcome is decided; a failed goodbye does not change it.
        }
    }
    return std::make_unique<CTaskResult>(socketError, reply, transcript);
}

void CFTPTask::RunReporting(const std::function<void()>& postStarted,
                            const std::function<void(std::unique_ptr<CTaskResult>)>& postDone)
{
    std::unique_ptr<CTaskResult> result;
    try
    {
        postStarted();
    }
    catch (...)
    {
        // The task does not start, but it still ends with a result.
        result = std::make_unique<CTaskResult>(ErrorNumberOfCurrentException(L"CFTPTask, start report"),
                                               FTPReply(), std::vector<CString>());
    }
    if (!result) result = Execute();
    try
    {
        postDone(std::move(result));
    }
    catch (...)
    {
        // The handler had the result; nobody is left to tell.
        ErrorNumberOfCurrentException(L"CFTPTask, done report");
    }
}

void CFTPTask::ChangeToDirectory(CSession& session)
{
    const CString directory = m_settings.GetDirectory();
    if (directory.IsEmpty()) return;
    CFTPCommandSequenceChangeDir(session.stream, m_abort, session.transcript)
        .Execute(session.reply, directory.ToUtf8());
}

void CFTPTaskTestConnection::Run()
{
    RunReporting([&] { m_notifyWindow->PostTestConnectionStarted(); },
                 [&](std::unique_ptr<CTaskResult> result) { m_notifyWindow->PostTestConnectionDone(std::move(result)); });
}

void CFTPTaskGetDirectoryContent::Run()
{
    RunReporting([&] { m_notifyWindow->PostListStarted(); },
                 [&](std::unique_ptr<CTaskResult> result) {
                     m_notifyWindow->PostListDone(std::move(result), std::move(m_listing));
                 });
}

void CFTPTaskGetDirectoryContent::ChangeToDirectory(CSession& session)
{
    CString path = m_settings.GetDirectory();
    if (path.IsEmpty()) return;
    for (;;)
    {
        try
        {
            CFTPCommandSequenceChangeDir(session.stream, m_abort, session.transcript)
                .Execute(session.reply, path.ToUtf8());
            break;
        }
        catch (const FTPReply& refusal)
        {
            if (refusal.code != 550)
            {
                TraceQuoted(L"ChangeDirWithFallback, ChangeDir throws: ", refusal.code);
                throw;
            }
            const int slash = path.ReverseFind(L'/');
            if (slash >= 0) path = path.Left(slash);
            else if (!path.IsEmpty()) path.Empty();
            else throw;
        }
    }
    m_settings.SetDirectory(path);
}

void CFTPTaskGetDirectoryContent::Operate(CSession& session)
{
    CString text;
    CFTPCommandSequenceList(session.stream, m_abort, session.transcript).Execute(session.reply, text);
    m_listing = std::make_unique<CFTPDirectoryListing>(m_settings.GetDirectory(), std::move(text));
}

CFTPTaskCreateDirectory::CFTPTaskCreateDirectory(const CFTPConnectionSettings& settings, const CString& path,
                                                 std::shared_ptr<CFTPNotifyWindow> notifyWindow)
    : CFTPTask(settings, std::move(notifyWindow)), m_path(path)
{
}

void CFTPTaskCreateDirectory::Run()
{
    RunReporting([&] { m_notifyWindow->PostCreateDirStarted(); },
                 [&](std::unique_ptr<CTaskResult> result) { m_notifyWindow->PostCreateDirDone(std::move(result)); });
}

void CFTPTaskCreateDirectory::Operate(CSession& session)
{
    CFTPCommandSequenceCreateDir(session.stream, m_abort, session.transcript).Execute(session.reply, m_path.ToUtf8());
}

CFTPTaskRenameDirectory::CFTPTaskRenameDirectory(const CFTPConnectionSettings& settings, const CString& oldName,
                                                 const CString& newName,
                                                 std::shared_ptr<CFTPNotifyWindow> notifyWindow)
    : CFTPTask(settings, std::move(notifyWindow)), m_oldName(oldName), m_newName(newName)
{
}

void CFTPTaskRenameDirectory::Run()
{
    RunReporting([&] { m_notifyWindow->PostRenameDirStarted(); },
                 [&](std::unique_ptr<CTaskResult> result) { m_notifyWindow->PostRenameDirDone(std::move(result)); });
}

void CFTPTaskRenameDirectory::Operate(CSession& session)
{
    CFTPCommandSequenceRenameDir(session.stream, m_abort, session.transcript)
        .Execute(session.reply, m_oldName.ToUtf8(), m_newName.ToUtf8());
}

CFTPTaskUpload::CFTPTaskUpload(const CFTPConnectionSettings& settings, const CString& taskName,
                               const CFTPUploadList& items, std::shared_ptr<CFTPNotifyWindow> notifyWindow)
    : CFTPTask(settings, std::move(notifyWindow)), m_taskName(taskName), m_items(items)
{
}

void CFTPTaskUpload::Run()
{
    RunReporting([&] { m_notifyWindow->PostUploadStarted(m_taskName); },
                 [&](std::unique_ptr<CTaskResult> result) {
                     m_notifyWindow->PostUploadDone(std::move(result), m_taskName);
                 });
}

void CFTPTaskUpload::Operate(CSession& session)
{
    // Only the folder changes count in the result: a successful upload ends
    // with the reply that reached the base folder.
    FTPReply ignored;
    CFTPCommandSequenceTypeI(session.stream, m_abort, session.transcript).Execute(ignored);
    CFTPDataThread dataThread;
    CString current;
    for (const auto& [localPath, item] : m_items)
    {
        m_notifyWindow->PostFileStarted(localPath, m_taskName);
        // Item folders lie below the base folder, also when written with a
        // leading "/" (the way back counts them so); a walk of "/x" would
        // start at the server's root.
        CString folder = item.GetRemoteFolder();
        folder.TrimLeft(L'/');
        if (folder != current)
        {
            const CString wayBack = WayBackToBase(current);
            if (!wayBack.IsEmpty())
                CFTPCommandSequenceOpenDir(session.stream, m_abort, session.transcript).Execute(ignored, wayBack.ToUtf8());
            CFTPCommandSequenceOpenDir(session.stream, m_abort, session.transcript).Execute(ignored, folder.ToUtf8());
        }
        CFTPCommandSequenceStor(session.stream, m_abort, session.transcript)
            .Execute(ignored, localPath, item.GetFileName().ToUtf8(), m_notifyWindow, &dataThread);
        current = folder;
        m_notifyWindow->PostFileDone(localPath, m_taskName);
    }
    CFTPCommandSequenceTypeA(session.stream, m_abort, session.transcript).Execute(ignored);
}

CString WayBackToBase(const CString& folder)
{
    // The levels the open-folder sequence descends for this path: it skips
    // empty parts (a leading, doubled or trailing "/") and only climbs for
    // "..", so counting separators would climb past the base.
    int depth = 0;
    int start = 0;
    for (;;)
    {
        const CString part = folder.Tokenize(L"/", start);
        if (start < 0) break;
        if (part == L"..") depth = depth > 0 ? depth - 1 : 0;
        else if (part != L".") ++depth;
    }
    CString wayBack;
    for (int i = 0; i < depth; ++i) wayBack += i == 0 ? L".." : L"/..";
    return wayBack;
}
