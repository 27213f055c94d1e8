#include "generation/DeploySession.h"

#include <atomic>
#include <cerrno>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "core/TraceLog.h"
#include "gallery/CoverWorkers.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryIterator.h"
#include "gallery/GalleryProject.h"
#include "generation/ContentGeneratorFolder.h"
#include "generation/FolderTidy.h"
#include "generation/GalleryTemplatesProcessor.h"
#include "generation/GenerationNotify.h"
#include "generation/GenerationStrings.h"
#include "generation/PictureWorkers.h"
#include "generation/SiteStaging.h"
#include "generation/UploadItemsFiller.h"
#include "templates/TemplateSection.h"

namespace {

// The failure being handled, as one of the program's exceptions with its
// three texts. Only the program's own failures carry texts for the user;
// anything else (a library's, an allocation's) still ends the run with an
// error instead of ending the process. Call only inside a catch block.
std::unique_ptr<CGenericException> KeepCurrentFailure()
{
    try
    {
        throw;
    }
    catch (const CExceptionBase& e)
    {
        return std::make_unique<CGenericException>(e);
    }
    catch (const std::bad_alloc&)
    {
        return std::make_unique<CGenericException>(LoadStringText(IDS_GENERATION_OUT_OF_MEMORY),
                                                   LoadStringText(IDS_NOT_ENOUGH_MEMORY),
                                                   LoadStringText(IDS_CLOSE_PROGRAMS));
    }
    catch (const std::exception& e)
    {
        return std::make_unique<CUnexpectedException>(__FILE__, __LINE__, IDS_UNEXPECTED_ERROR,
                                                      CString::FromUtf8(e.what()), IDS_CONTACT_SUPPORT);
    }
    catch (...)
    {
        return std::make_unique<CUnexpectedException>(__FILE__, __LINE__, IDS_UNEXPECTED_ERROR,
                                                      LoadStringText(IDS_UNKNOWN_GENERATION_FAILURE),
                                                      IDS_CONTACT_SUPPORT);
    }
}

// Marks the project busy for the length of a run, so that galleries answer
// path variables with the generated site's relative paths.
class CProjectBusyScope
{
public:
    explicit CProjectBusyScope(CGalleryProject& project) : m_project(project) { m_project.SetIdle(false); }
    ~CProjectBusyScope() { m_project.SetIdle(true); }
    CProjectBusyScope(const CProjectBusyScope&) = delete;
    CProjectBusyScope& operator=(const CProjectBusyScope&) = delete;

private:
    CGalleryProject& m_project;
};

} // namespace

class CDeploySession::CRun
{
public:
    explicit CRun(CGalleryProject& project) : m_settings(project.GetDeploySettings()), m_project(&project) {}

    // The body of the run's thread; the thread holds its own reference.
    static void ThreadProc(const std::shared_ptr<CRun>& run);

    CDeploySettings m_settings;
    CGalleryProject* m_project;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_running{false};
    std::shared_ptr<CGenerationNotifyWindow> m_notifyWindow;
    std::unique_ptr<CGenericException> m_error;
    CString m_folderTidyNote;
    CString m_workFolder;
    CFTPUploadList m_uploadItems;
    int m_workers = 0; // 0: the user's setting
    CMadeFolders m_madeFolders;
    CMadeFoldersRemoval m_madeFoldersRemoval;

private:
    void Generate();
    // Builds the site beside the folder and puts it in place once it is
    // whole; false when the run was cancelled first (the folder is then as
    // it was, as it is after a failure).
    bool DeployToFolder(const CString& folder);
    void GenerateSite(const CString& destination);
    bool ProcessProject(CGalleryTemplatesProcessor& processor, CContentGeneratorFolder& writer);
    // visited holds the galleries of this pass so far: a project whose
    // sub-gallery items form a cycle must not make the walk endless.
    bool ProcessGallery(CGallery& gallery, const CString& folder, CGalleryTemplatesProcessor& processor,
                        CContentGeneratorFolder& writer, std::set<int>& visited);
    // The gallery's style folders, then each page of its template.
    bool ProcessTemplatePages(CGallery& gallery, const CString& folder, CGalleryTemplatesProcessor& processor,
                              CContentGeneratorFolder& writer);
    void FillUploadList();
};

CDeploySession::CDeploySession(CGalleryProject& project) : m_run(std::make_shared<CRun>(project)) {}

CDeploySession::~CDeploySession()
{
    Cancel();
    // A deployment left without a run that finished leaves no folder made
    // for it; a run that still goes takes them away itself.
    if (!m_thread.joinable()) RemoveMadeFolders();
    // From inside a report the thread cannot be joined; the run keeps its
    // state alive and stops at its next check.
    if (m_thread.joinable()) m_thread.detach();
}

bool CDeploySession::IsOnRunThread() const
{
    return m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id();
}

void CDeploySession::Start(std::shared_ptr<CGenerationNotifyWindow> notifyWindow)
{
    // A run cannot wait for itself to make room for the next.
    if (IsOnRunThread())
    {
        m_run->m_abort = true;
        return;
    }
    // The end of the last run is reported before its thread has quite
    // finished, and a page may start the next run on that report.
    Wait();
    m_run->m_notifyWindow = std::move(notifyWindow);
    m_run->m_running = true;
    try
    {
        m_thread = std::thread(&CRun::ThreadProc, m_run);
    }
    catch (const std::system_error& e)
    {
        m_run->m_running = false;
        const int error = e.code().value();
        throw CWin32Exception(error != 0 ? static_cast<unsigned>(error) : static_cast<unsigned>(EAGAIN),
                              LoadStringText(IDS_GENERATION_NOT_STARTED));
    }
}

void CDeploySession::Cancel()
{
    if (!m_thread.joinable()) return;
    // A run that has ended stays as it ended: it was not cancelled.
    if (m_run->m_running.load()) m_run->m_abort = true;
    Wait();
}

void CDeploySession::RequestCancel()
{
    if (m_run->m_running.load()) m_run->m_abort = true;
}

void CDeploySession::Wait()
{
    if (m_thread.joinable() && !IsOnRunThread()) m_thread.join();
}

void CDeploySession::SetPictureWorkers(int workers) { m_run->m_workers = workers; }
bool CDeploySession::IsRunning() const { return m_run->m_running.load(); }
bool CDeploySession::IsAborted() const { return m_run->m_abort.load(); }
CDeploySettings& CDeploySession::GetSettings() { return m_run->m_settings; }
const CDeploySettings& CDeploySession::GetSettings() const { return m_run->m_settings; }
CGalleryProject* CDeploySession::GetProject() const { return m_run->m_project; }
const CExceptionBase* CDeploySession::GetError() const { return m_run->m_error.get(); }
void CDeploySession::SetError(std::unique_ptr<CGenericException> error) { m_run->m_error = std::move(error); }
const CString& CDeploySession::GetFolderTidyNote() const { return m_run->m_folderTidyNote; }
const CString& CDeploySession::GetWorkFolder() const { return m_run->m_workFolder; }
void CDeploySession::SetWorkFolder(const CString& folder) { m_run->m_workFolder = folder; }
const CFTPUploadList& CDeploySession::GetUploadItems() const { return m_run->m_uploadItems; }
void CDeploySession::AddMadeFolders(CMadeFolders folders) { m_run->m_madeFolders.Add(std::move(folders)); }
bool CDeploySession::HasMadeFolders() const { return !m_run->m_madeFolders.IsEmpty(); }
void CDeploySession::RemoveMadeFolders() { m_run->m_madeFoldersRemoval = m_run->m_madeFolders.Remove(); }
const CMadeFoldersRemoval& CDeploySession::GetMadeFoldersRemoval() const { return m_run->m_madeFoldersRemoval; }

void CDeploySession::CommitSettings()
{
    m_run->m_project->GetDeploySettings() = m_run->m_settings;
}

void CDeploySession::CRun::ThreadProc(const std::shared_ptr<CRun>& run)
{
    try
    {
        run->Generate();
    }
    catch (...)
    {
        // Generate keeps every failure of the run; what is left is a report
        // that failed, and nothing may leave the thread.
        Trace(L"CDeploySession: the end of the run could not be reported");
    }
    run->m_running = false;
}

void CDeploySession::CRun::Generate()
{
    CTraceScope scope(L"CDeploySession::Generate");
    {
        CProjectBusyScope busy(*m_project);
        m_error.reset();
        m_folderTidyNote.Empty();
        m_uploadItems.clear();
        m_madeFoldersRemoval = CMadeFoldersRemoval();
        // A site put in place is whole, whenever a cancel came.
        bool placed = false;
        try
        {
            switch (m_settings.GetDestinationKind())
            {
            case CDeploySettings::kDestinationFolder:
                placed = DeployToFolder(m_settings.GetFolder());
                break;
            case CDeploySettings::kDestinationFtp:
                GenerateSite(m_workFolder);
                if (m_notifyWindow && m_notifyWindow->IsWindow()) m_notifyWindow->PostGenerationPreparingUpload();
                FillUploadList();
                break;
            default:
                break;
            }
        }
        catch (...)
        {
            m_error = KeepCurrentFailure();
            Trace(CString(L"Site generation failed: ") + m_error->GetWhat() + L" " + m_error->GetWhy());
        }
        // The folders made for a deployment that did not finish go with it,
        // before the report: the page that receives it tells what went.
        if (placed)
            m_madeFolders.Forget();
        else
            m_madeFoldersRemoval = m_madeFolders.Remove();
        // Done goes out before the project is idle again: the page that
        // receives it may start the next run at once.
        if (m_notifyWindow && m_notifyWindow->IsWindow()) m_notifyWindow->PostGenerationDone(!placed && m_abort.load());
    }
}

namespace {

// An empty destination would put the site into the file system's root.
void RequireDestination(const CString& destination)
{
    if (destination.IsEmpty())
        throw CGenericException(LoadStringText(IDS_SITE_NOT_GENERATED), LoadStringText(IDS_NO_DESTINATION),
                                LoadStringText(IDS_CHOOSE_DESTINATION));
}

} // namespace

bool CDeploySession::CRun::DeployToFolder(const CString& folder)
{
    RequireDestination(folder);
    // What a run that was killed there left goes first, so that the folder
    // holds one whole site, whatever this run then does.
    m_folderTidyNote = DescribeFolderTidy(PutFolderInOrder(folder));
    // A run that stops leaves no part of its site in the folder: over an
    // earlier site that would give pages of both, and a site whose links
    // lead to pages never written.
    CSiteStaging staging(folder, m_madeFolders);
    try
    {
        GenerateSite(staging.GetPath());
    }
    catch (const CExceptionBase& e)
    {
        // The user knows the folder, not the private one inside it, which
        // is gone by the time the failure is shown.
        const auto inFolder = [&](CString text) {
            text.Replace(staging.GetPath().GetString(), staging.GetDestination().GetString());
            return text;
        };
        // Whichever file met it (a picture, a page, a style's file, a
        // folder), a full disk is what the user must hear of, with what it
        // takes: the new site is built beside the old one.
        const int error = GetSystemErrorOf(e);
        if (IsDiskFullError(error))
            throw CGenericException(
                inFolder(e.GetWhat()),
                CFormattedString(error == ENOSPC ? IDS_DISK_FULL : IDS_QUOTA_USED_UP,
                                 staging.GetDestination().GetString()),
                LoadStringText(IDS_ROOM_FOR_BOTH_SITES));
        throw CGenericException(inFolder(e.GetWhat()), inFolder(e.GetWhy()), inFolder(e.GetTodo()));
    }
    if (m_abort.load()) return false;
    return staging.PutInPlace(m_abort);
}

void CDeploySession::CRun::GenerateSite(const CString& destination)
{
    RequireDestination(destination);
    // The site reads the covers the workers are still making (their sizes,
    // their pictures), and those gone from the cache: this thread waits for
    // them, or makes them.
    FinishPendingCovers();
    int total = 0;
    CContentGeneratorFolder writer(destination, &m_abort, m_workers > 0 ? m_workers : GetPictureWorkerCount());
    CPagesCounter counter(total);
    if (!ProcessProject(counter, writer)) return;
    CPagesGenerator generator(destination, writer, m_notifyWindow, m_abort, total);
    generator.ReportStart();
    ProcessProject(generator, writer);
    generator.FinishPages();
}

bool CDeploySession::CRun::ProcessProject(CGalleryTemplatesProcessor& processor, CContentGeneratorFolder& writer)
{
    const int rootIndex = m_project->GetRootGalleryIndex();
    CGallery* const root = m_project->GetGallery(rootIndex);
    if (!root) return true;
    std::set<int> visited{rootIndex};
    return ProcessGallery(*root, CString(), processor, writer, visited);
}

bool CDeploySession::CRun::ProcessGallery(CGallery& gallery, const CString& folder,
                                          CGalleryTemplatesProcessor& processor, CContentGeneratorFolder& writer,
                                          std::set<int>& visited)
{
    if (!ProcessTemplatePages(gallery, folder, processor, writer)) return false;

    std::set<int> children;
    gallery.GetChildGalleries(children);
    for (const int index : children)
    {
        CGallery* const child = m_project->GetGallery(index);
        // Every gallery's folder lies directly in the destination, and a
        // gallery met a second time (a cycle) is not walked again.
        if (!child || !visited.insert(index).second) continue;
        if (!ProcessGallery(*child, CString(L"/") + std::to_wstring(index), processor, writer, visited))
            return false;
    }
    return true;
}

bool CDeploySession::CRun::ProcessTemplatePages(CGallery& gallery, const CString& folder,
                                          CGalleryTemplatesProcessor& processor, CContentGeneratorFolder& writer)
{
    // The gallery gets its template page back before its children are
    // walked: their pages link back to the page it shows.
    CTemplatePageRestorer restorer(gallery);
    CGalleryTemplate& pageTemplate = m_project->GetTemplate(gallery.GetCurrentTemplateKey());
    processor.CopyTemplateFiles(folder, gallery);
    const int pageCount = static_cast<int>(pageTemplate.GetPages().size());
    for (int i = 0; i < pageCount; ++i)
    {
        if (m_abort.load()) return false;
        const CGalleryTemplatePage& page = pageTemplate.GetPages()[static_cast<size_t>(i)];
        gallery.SetTemplatePage(page.GetFile());
        CCompoundTemplateSection root;
        pageTemplate.ParsePage(page.GetFile(), root);
        CString base;
        int number = 0;
        CString extension;
        if (!SplitPageFileName(ExtractLastName(page.GetFile()), base, number, extension)) continue;
        CGalleryIterator iterator;
        iterator.Init(gallery, nullptr, nullptr, 0);
        iterator.Reset();
        root.Bind(iterator, writer);
        if (!processor.ProcessPage(root, iterator, page.IsMultipage())) return false;
    }
    return true;
}

void CDeploySession::CRun::FillUploadList()
{
    if (m_workFolder.IsEmpty()) return;
    CFTPUploadItemsFiller filler(m_uploadItems, CFTPUploadItemsFiller::GetRootLength(m_workFolder), m_abort);
    WalkDirectory(m_workFolder, filler);
}
