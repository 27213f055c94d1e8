/*
 * Implements CDeployRun by passing each call to the deployment session it wraps. The only logic of
 * its own is reading the project: working out the start page file and the missing content, with
 * empty results when there is no project.
 */
#include "views/WizardServices.h"

#include <utility>

#include "core/Paths.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "generation/DeploySession.h"

CDeploySettings& CDeploySessionRun::GetSettings()
{
    return m_session.GetSettings();
}

void CDeploySessionRun::CommitSettings()
{
    m_session.CommitSettings();
}

void CDeploySessionRun::Start(std::shared_ptr<CGenerationNotifyWindow> window)
{
    m_session.Start(std::move(window));
}

void CDeploySessionRun::RequestCancel()
{
    m_session.RequestCancel();
}

bool CDeploySessionRun::IsRunning() const
{
    return m_session.IsRunning();
}

const CExceptionBase* CDeploySessionRun::GetError() const
{
    return m_session.GetError();
}

void CDeploySessionRun::SetError(std::unique_ptr<CGenericException> error)
{
    m_session.SetError(std::move(error));
}

void CDeploySessionRun::SetWorkFolder(const CString& folder)
{
    m_session.SetWorkFolder(folder);
}

const CFTPUploadList& CDeploySessionRun::GetUploadItems() const
{
    return m_session.GetUploadItems();
}

bool CDeploySessionRun::IsConnectionPageShown() const
{
    return m_session.IsConnectionPageShown();
}

void CDeploySessionRun::SetConnectionPageShown(bool shown)
{
    m_session.SetConnectionPageShown(shown);
}

// Takes the root gallery's current layout and returns the last name of the file of its first page.
// No project, no root gallery or a layout with no pages gives an empty string.
CString CDeploySessionRun::GetStartPageFile() const
{
    CGalleryProject* project = m_session.GetProject();
    CGallery* root = project ? project->GetGallery(project->GetRootGalleryIndex()) : nullptr;
    if (!root) return CString();
    const auto& pages = project->GetTemplate(root->GetCurrentTemplateKey()).GetPages();
    return pages.empty() ? CString() : ExtractLastName(pages.front().GetFile());
}

CMissingContent CDeploySessionRun::GetMissingContent() const
{
    const CGalleryProject* project = m_session.GetProject();
    // Without a project, a default-constructed CMissingContent is returned.
    return project ? project->GetMissingContent() : CMissingContent();
}

CString CDeploySessionRun::GetFolderTidyNote() const
{
    return m_session.GetFolderTidyNote();
}

void CDeploySessionRun::AddMadeFolders(CMadeFolders folders)
{
    m_session.AddMadeFolders(std::move(folders));
}

bool CDeploySessionRun::HasMadeFolders() const
{
    return m_session.HasMadeFolders();
}

void CDeploySessionRun::RemoveMadeFolders()
{
    m_session.RemoveMadeFolders();
}

const CMadeFoldersRemoval& CDeploySessionRun::GetMadeFoldersRemoval() const
{
    return m_session.GetMadeFoldersRemoval();
}
