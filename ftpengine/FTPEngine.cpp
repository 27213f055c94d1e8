#include "ftpengine/FTPEngine.h"

#include "ftpengine/FTPTaskRunner.h"

CFTPEngine::CFTPEngine(std::shared_ptr<CMessagePump> pump) : m_runner(std::make_unique<CFTPTaskRunner>(std::move(pump)))
{
}

CFTPEngine::~CFTPEngine() = default;

void CFTPEngine::TestConnection(const CFTPConnectionSettings& settings, std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    m_runner->PostTestConnection(settings, std::move(notifyWindow));
}

void CFTPEngine::GetDirectoryContent(const CFTPConnectionSettings& settings,
                                     std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    m_runner->PostGetDirectoryContent(settings, std::move(notifyWindow));
}

void CFTPEngine::Upload(const CFTPConnectionSettings& settings, const CString& taskName, const CFTPUploadList& items,
                        std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    m_runner->PostUpload(settings, taskName, items, std::move(notifyWindow));
}

void CFTPEngine::CreateDirectory(const CFTPConnectionSettings& settings, const CString& path,
                                 std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    m_runner->PostCreateDirectory(settings, path, std::move(notifyWindow));
}

void CFTPEngine::RenameDirectory(const CFTPConnectionSettings& settings, const CString& oldName,
                                 const CString& newName, std::shared_ptr<CFTPNotifyWindow> notifyWindow)
{
    m_runner->PostRenameDirectory(settings, oldName, newName, std::move(notifyWindow));
}

CTaskResult CFTPEngine::CreateDirectorySync(const CFTPConnectionSettings& settings, const CString& path,
                                            unsigned timeoutMs)
{
    return m_runner->CreateDirectoryAndWait(settings, path, timeoutMs);
}

CTaskResult CFTPEngine::RenameDirectorySync(const CFTPConnectionSettings& settings, const CString& oldName,
                                            const CString& newName, unsigned timeoutMs)
{
    return m_runner->RenameDirectoryAndWait(settings, oldName, newName, timeoutMs);
}

void CFTPEngine::Abort() { m_runner->AbortCurrentTask(); }
