#pragma once
// Report windows that move the reports of the generation thread and of the
// FTP engine's threads to the user-interface thread, where a page or the
// folder browser handles them. The page keeps its forwarder and detaches
// it when it goes: from then on nothing reaches the page, also not a call
// that was already on its way to the user-interface thread.

#include <atomic>
#include <memory>

#include "ftpengine/DirectoryListing.h"
#include "ftpengine/NotifyWindow.h"
#include "ftpengine/TaskResult.h"
#include "generation/GenerationNotify.h"
#include "views/WizardServices.h"

// The FTP reports, on the user-interface thread. Each handler owns what it
// is given.
class CFTPReportHandler
{
public:
    virtual ~CFTPReportHandler() = default;
    virtual void OnTestConnectionStarted() {}
    virtual void OnTestConnectionDone(std::shared_ptr<CTaskResult>) {}
    virtual void OnListStarted() {}
    virtual void OnListDone(std::shared_ptr<CTaskResult>, std::shared_ptr<CFTPDirectoryListing>) {}
    virtual void OnCreateDirDone(std::shared_ptr<CTaskResult>) {}
    virtual void OnRenameDirDone(std::shared_ptr<CTaskResult>) {}
    virtual void OnUploadStarted() {}
    virtual void OnFileStarted(const CString& /*localPath*/) {}
    virtual void OnFileDone(const CString& /*localPath*/) {}
    virtual void OnUploadDone(std::shared_ptr<CTaskResult>) {}
};

class CFTPReportForwarder : public CFTPNotifyWindow
{
public:
    CFTPReportForwarder(std::shared_ptr<CUiThreadPoster> poster, CFTPReportHandler& handler);
    // Ends delivery for good; called on the user-interface thread.
    void Detach();

protected:
    void OnTestConnectionStarted() override;
    void OnTestConnectionDone(std::unique_ptr<CTaskResult> result) override;
    void OnListStarted() override;
    void OnListDone(std::unique_ptr<CTaskResult> result, std::unique_ptr<CFTPDirectoryListing> listing) override;
    void OnCreateDirDone(std::unique_ptr<CTaskResult> result) override;
    void OnRenameDirDone(std::unique_ptr<CTaskResult> result) override;
    void OnUploadStarted(CString taskName) override;
    void OnFileStarted(CString localPath, CString taskName) override;
    void OnFileDone(CString localPath, CString taskName) override;
    void OnUploadDone(std::unique_ptr<CTaskResult> result, CString taskName) override;

private:
    template <typename Call> void Forward(Call call);

    std::shared_ptr<CUiThreadPoster> m_poster;
    CFTPReportHandler* m_handler;
    std::shared_ptr<std::atomic<bool>> m_attached = std::make_shared<std::atomic<bool>>(true);
};

// The generation reports, on the user-interface thread.
class CGenerationReportHandler
{
public:
    virtual ~CGenerationReportHandler() = default;
    virtual void OnGenerationProgress(int done, int total) = 0;
    virtual void OnGenerationPreparingUpload() {}
    virtual void OnGenerationDone(bool aborted) = 0;
};

class CGenerationReportForwarder : public CGenerationNotifyWindow
{
public:
    CGenerationReportForwarder(std::shared_ptr<CUiThreadPoster> poster, CGenerationReportHandler& handler);
    void Detach();

    bool IsWindow() const override { return m_attached->load(); }
    void PostGenerationProgress(int done, int total) override;
    void PostGenerationPreparingUpload() override;
    void PostGenerationDone(bool aborted) override;

private:
    template <typename Call> void Forward(Call call);

    std::shared_ptr<CUiThreadPoster> m_poster;
    CGenerationReportHandler* m_handler;
    std::shared_ptr<std::atomic<bool>> m_attached = std::make_shared<std::atomic<bool>>(true);
};
