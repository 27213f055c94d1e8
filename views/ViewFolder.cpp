#include "views/ViewFolder.h"
#include "views/PageResources.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "core/CacheFolder.h"
#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/NumberText.h"
#include "core/Paths.h"
#include "core/Resources.h"
#include "core/TempFolder.h"
#include "core/TraceLog.h"
#include "core/WorkerPool.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectSource.h"
#include "effects/ImageTransform.h"
#include "effects/StampEffect.h"
#include "gallery/CoverCache.h"
#include "gallery/Gallery.h"
#include "gallery/PictureInfo.h"
#include "generation/ContentGeneratorFolderView.h"
#include "generation/HtmlText.h"
#include "generation/PictureWorkers.h"
#include "platform/LocaleDates.h"
#include "generation/PreviewCache.h"
#include "platform/Picture.h"
#include "views/ViewFolderGeometry.h"

namespace
{

constexpr unsigned IDR_PAGE_BODY = 247;
constexpr unsigned IDR_PAGE_END = 225;
constexpr unsigned IDR_LOADING_START = 301;
constexpr unsigned IDR_LOADING_END = 302;
constexpr unsigned IDS_ADD_PICTURE = 164;
constexpr unsigned IDS_OPEN_FOLDER = 175;
constexpr unsigned IDS_PICTURES = 191;
constexpr unsigned IDS_PICTURE = 242;
constexpr unsigned IDS_NO_FOLDER = 21800;
constexpr unsigned IDS_FOLDER_AWAY = 23170;
constexpr unsigned IDS_NOT_A_FILE = 21801;

// The stamp along the bottom edge, centred.
constexpr int kDateStampAlignment = 8;
// The count shown while scanning moves on every few pictures.
constexpr int kProgressStep = 5;

// Ids of the drop-down's items: one counter for the process, so that an item
// of a menu built earlier never answers for another folder.
int NextRecentFolderId()
{
    static std::atomic<int> next{106};
    return next++;
}

// "<prefix><n>" with n a whole 32-bit number and nothing else.
bool ParseIndex(const CString& text, const wchar_t* prefix, std::int32_t& n)
{
    const int length = static_cast<int>(std::wcslen(prefix));
    if (text.GetLength() <= length || text.Left(length) != prefix) return false;
    const CString digits = text.Mid(length);
    if (digits.FindOneOf(L" \t+") >= 0) return false;
    return ParseInt32(digits.str(), n) == ENumberParse::Ok;
}

CString ExceptionText(const CExceptionBase& e)
{
    CString text = e.GetWhat();
    const CString why = e.GetWhy();
    if (!why.IsEmpty())
    {
        text += L" ";
        text += why;
    }
    return text;
}

// Escaped for the page but free to wrap in a narrow pane.
void WriteText(std::ostream& out, const CString& text)
{
    std::string utf8 = text.ToUtf8();
    EscapeHtmlAttribute(utf8);
    out << utf8;
}

// A picture file that gives no picture: the system's reason when it cannot
// be opened, otherwise the text for a file that is no readable picture.
[[noreturn]] void ThrowUnreadablePicture(const CString& path)
{
    CString reason;
    errno = 0;
    if (std::FILE* file = std::fopen(path.ToUtf8().c_str(), "rb"))
        std::fclose(file);
    else if (errno != 0)
        reason = CString::FromUtf8(std::strerror(errno));
    throw CGenericException(CFormattedString(IDS_NOT_A_FILE, path), reason, CString());
}

// The folder is there to be read (a folder on a disk that is not mounted,
// or renamed or removed, is not).
bool IsFolderThere(const CString& folder)
{
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(folder.ToUtf8()), error);
}

// The picture file is there to be added (through a link, the file it
// names).
bool IsPictureThere(const CString& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path.ToUtf8()), error);
}

// Walks one folder (not its sub-folders) and hands each entry on while the
// scan is wanted.
class CFolderEntries : public CDirectoryProcessor
{
public:
    template <typename Each>
    CFolderEntries(const CBackgroundWorker& worker, Each each) : m_worker(worker), m_each(std::move(each))
    {
    }
    int OnDirectory(const CString&, std::uint32_t) override { return m_worker.IsRequested() ? 2 : 0; }
    int OnFile(const CString& path, std::uint32_t attributes) override
    {
        if (!m_worker.IsRequested()) return 0;
        m_each(path, attributes);
        return 1;
    }

private:
    const CBackgroundWorker& m_worker;
    std::function<void(const CString&, std::uint32_t)> m_each;
};

} // namespace

CViewFolder::CViewFolder(CHTMLPageHost& host, CViewNotifier& notifier, CViewFolderProgressSink& progress)
    : m_host(host), m_notifier(notifier), m_progress(progress)
{
}

CViewFolder::~CViewFolder()
{
    Stop();
}

void CViewFolder::Create()
{
    Start();
}

void CViewFolder::SetPaneWidth(int clientWidth, int scrollBarWidth)
{
    m_paneWidth = clientWidth;
    m_scrollBarWidth = scrollBarWidth;
    // Before the first hint there is nothing shown or being scanned.
    if (!m_project) return;
    // Thumbnails at least as wide as the pane wants serve as they are: the
    // page scales them down to the pane itself, at once.
    if (GetFolderThumbnailSize(m_paneWidth, m_scrollBarWidth).width <= m_scanWidth) return;
    // Larger ones are made in the background while the page stays; a scan
    // still running is begun again for the new width.
    if (m_iterator.IsAttached())
        RemakeThumbnails();
    else
        Reload(HINT_FOLDER_CHANGED, m_project);
}

void CViewFolder::RemakeThumbnails()
{
    WaitIdle();
    {
        std::lock_guard lock(m_lock);
        ++m_requestedScan;
    }
    m_scanWidth = GetFolderThumbnailSize(m_paneWidth, m_scrollBarWidth).width;
    RequestWork();
}

CString CViewFolder::GetButtonText()
{
    return LoadStringText(IDS_OPEN_FOLDER);
}

CString CViewFolder::GetCurrentFolder() const
{
    // Only the UI thread writes the folder, so it reads it without the lock.
    return m_currentFolder;
}

// --- Hints and notifications -------------------------------------------------

void CViewFolder::UpdateView(int hint, CGalleryProject* project)
{
    CTraceScope scope(L"CViewFolder::UpdateView");
    if (!project) return;
    const bool reloads = hint == HINT_PROJECT_LOADED || hint == HINT_FOLDER_CHANGED ||
                         hint == HINT_ALL_PICTURES_ADDED || hint == HINT_PICTURE_DELETED ||
                         hint == HINT_CURRENT_GALLERY_CHANGED;
    if (!reloads && FolderCameOrWent())
    {
        // Whatever the user does in the window, the page does not go on
        // showing the pictures of a folder moved away (or hide one that is
        // back) as if nothing had changed.
        m_project = project;
        Reload(HINT_FOLDER_CHANGED, project);
        return;
    }
    if ((hint & HINT_VIEW_FOLDER) == 0) return;
    m_project = project;
    if (reloads)
    {
        Reload(hint, project);
        return;
    }
    switch (hint)
    {
    case HINT_FOLDER_LOADED:
        DisplayFolder();
        break;
    default:
        break;
    }
}

bool CViewFolder::FolderCameOrWent() const
{
    if (!m_iterator.IsAttached()) return false;
    bool shownGone = false;
    {
        std::lock_guard lock(m_lock);
        shownGone = m_folderGone;
    }
    if (m_currentFolder.IsEmpty()) return false;
    std::error_code error;
    const bool there = std::filesystem::is_directory(std::filesystem::path(m_currentFolder.ToUtf8()), error);
    return there == shownGone;
}

void CViewFolder::Reload(int hint, CGalleryProject* project)
{
    // The scan is stopped before anything it uses changes, so that it
    // publishes nothing of the old state.
    WaitIdle();
    m_iterator.Detach();
    SetShownAway(false);
    if (hint == HINT_PROJECT_LOADED)
    {
        std::lock_guard lock(m_lock);
        m_currentFolder = project->GetRecentFolder();
    }
    UpdateFoldersMenu(*project);
    StartLoading();
}

void CViewFolder::UpdateProject(int code, std::intptr_t argument, CGalleryProject* project)
{
    UpdateProject(code, CNotificationArgument(static_cast<std::int32_t>(argument)), project);
}

void CViewFolder::UpdateProject(int code, const CNotificationArgument& argument, CGalleryProject* project)
{
    {
        CTraceScope scope(L"UpdateProject");
        if (!project) return;
        switch (code)
        {
        case HINT_FOLDER_CHANGED:
        {
            const CString folder = GetCurrentFolder();
            project->AddFolder(folder);
            project->SetRecentFolder(folder);
            break;
        }
        case HINT_PICTURE_ADDED:
            AddPictures({NotificationNumber(argument)}, project, true);
            break;
        case HINT_ALL_PICTURES_ADDED:
            if (const auto* indices = std::get_if<std::set<std::int32_t>>(&argument))
                AddPictures(*indices, project, false);
            break;
        default:
            break;
        }
        Trace(L"CViewFolder_UpdateProject");
    }
    CGalleryProjectConsumer::UpdateProject(code, 0, project);
}

void CViewFolder::AddPictures(const std::set<std::int32_t>& indices, CGalleryProject* project, bool goToPicture)
{
    std::vector<CString> paths;
    {
        std::lock_guard lock(m_lock);
        for (std::int32_t n : indices)
        {
            if (n >= 0 && n < m_pictures.GetCount())
                paths.push_back(m_pictures.GetAt(n)->GetPath());
            else
                Trace(CFormattedString(L"CViewFolder: picture %d is not in the folder any more", n));
        }
    }
    CGallery* gallery = project->GetCurrentGallery();
    if (!gallery) return;
    for (const CString& path : paths)
    {
        gallery->AddPicture(path);
        if (goToPicture) gallery->GoToPicture(path);
    }
}

// --- The drop-down and the chooser ---------------------------------------------

void CViewFolder::UpdateFoldersMenu(const CGalleryProject& project)
{
    CTraceScope scope(L"\"UpdateFoldersMenu\"");
    const std::vector<CString>& folders = project.GetFolders();
    const CString& recent = project.GetRecentFolder();
    for (const CString& folder : folders)
    {
        const bool listed = std::any_of(m_recentFolders.begin(), m_recentFolders.end(),
                                        [&](const CRecentFolderItem& item) { return item.folder == folder; });
        if (!listed)
            m_recentFolders.push_back(
                CRecentFolderItem{NextRecentFolderId(), folder, ExtractLastName(folder), folder == recent});
    }
    std::erase_if(m_recentFolders, [&](const CRecentFolderItem& item) {
        return std::find(folders.begin(), folders.end(), item.folder) == folders.end();
    });
    for (CRecentFolderItem& item : m_recentFolders) item.checked = item.folder == recent;
}

void CViewFolder::ChooseFolder(CViewFolderDialogs& dialogs)
{
    CString chosen;
    if (!dialogs.BrowseForFolder(GetCurrentFolder(), chosen)) return;
    // A chosen folder comes without a trailing "/" except the root.
    while (chosen.GetLength() > 1 && chosen[chosen.GetLength() - 1] == L'/') chosen = chosen.Left(chosen.GetLength() - 1);
    // Opening the folder shown reads it again: the user opens it because
    // its pictures changed, and the page shows what the last scan found.
    ChangeFolder(chosen, true);
}

void CViewFolder::ChooseRecentFolder(int id)
{
    for (const CRecentFolderItem& item : m_recentFolders)
    {
        if (item.id != id) continue;
        const CString folder = item.folder; // the list changes on the way
        // The entry of a folder the page shows away is how the user asks
        // whether it is back.
        ChangeFolder(folder, m_shownAway);
        return;
    }
}

void CViewFolder::ChangeFolder(const CString& folder, bool readAgain)
{
    if (folder.IsEmpty() || (!readAgain && folder == GetCurrentFolder())) return;
    // A running scan of the old folder is of no use any more: stop it first.
    WaitIdle();
    {
        std::lock_guard lock(m_lock);
        m_currentFolder = folder;
    }
    m_notifier.Notify(CViewNotification{IDC_FOLDER_VIEW, HINT_FOLDER_CHANGED, {}});
}

// --- Loading -----------------------------------------------------------------

void CViewFolder::StartLoading()
{
    CTraceScope scope(L"\"StartLoading\"");
    bool noFolder = false;
    {
        std::lock_guard lock(m_lock);
        ++m_requestedScan;
        // No folder is no folder: never the file system's root.
        if (m_currentFolder.IsEmpty())
        {
            noFolder = true;
            m_pictures.Clear();
            m_thumbnailHolds.clear();
            m_errors.clear();
            m_folderGone = false;
            m_completedScan = m_requestedScan;
        }
    }
    if (noFolder)
    {
        DisplayFolder();
        return;
    }
    std::ostringstream page;
    WriteResourceToStream(IDR_LOADING_START, page);
    WriteResourceToStream(IDR_LOADING_END, page);
    m_host.Load(page.str());
    m_scanWidth = GetFolderThumbnailSize(m_paneWidth, m_scrollBarWidth).width;
    RequestWork();
}

void CViewFolder::OnProgress(std::uint64_t scan, int count)
{
    CTraceScope scope(L"\"OnProgress\"");
    // Reports of an earlier scan, or ones that arrive after the folder page.
    if (m_iterator.IsAttached() || scan != m_requestedScan) return;
    std::ostringstream page;
    WriteResourceToStream(IDR_LOADING_START, page);
    page << count;
    WriteResourceToStream(IDR_LOADING_END, page);
    m_host.Load(page.str());
}

void CViewFolder::SetShownAway(bool away)
{
    if (away == m_shownAway) return;
    m_shownAway = away;
    if (m_awayWatch) m_awayWatch->WatchForFolder(away);
}

void CViewFolder::CheckFolderBack()
{
    if (!m_shownAway || !m_project || !IsFolderThere(GetCurrentFolder())) return;
    Trace(L"CViewFolder: the folder is back; it is read again");
    // Only this view shows the folder's content: the project and the other
    // views have nothing to learn of it.
    Reload(HINT_FOLDER_CHANGED, m_project);
}

void CViewFolder::DoWork()
{
    // The lock is taken only to read the request and to publish the result:
    // a page shown meanwhile (while larger thumbnails are made) stays usable.
    std::uint64_t scan = 0;
    CString folder;
    {
        std::lock_guard lock(m_lock);
        scan = m_requestedScan;
        folder = m_currentFolder;
    }
    std::vector<CFolderPicture> pictures = ScanFolder(folder, scan);
    if (!IsRequested()) return;
    // A folder removed during the scan leaves an error row for every entry
    // read before it went: there is no folder to show.
    const bool gone = !IsFolderThere(folder);
    {
        std::lock_guard lock(m_lock);
        m_pictures.Clear();
        m_errors.clear();
        m_folderGone = gone;
        std::vector<CCacheFileHold> holds;
        for (const CFolderPicture& picture : pictures)
        {
            if (gone) break;
            if (!picture.error.IsEmpty()) m_errors[picture.path] = picture.error;
            m_pictures.AddFileWithThumbnail(picture.path, picture.thumbnail, 0, false);
            if (!picture.thumbnail.IsEmpty()) holds.emplace_back(picture.thumbnail);
        }
        m_thumbnailHolds = std::move(holds);
        m_completedScan = scan;
    }
    m_notifier.Notify(CViewNotification{IDC_FOLDER_VIEW, HINT_FOLDER_LOADED, {}});
}

std::vector<CViewFolder::CFolderPicture> CViewFolder::ScanFolder(CString folder, std::uint64_t scan)
{
    CTraceScope scope(L"\"FillPicturesCollection\"");
    AddTrailingBackslash(folder);
    const CFolderThumbnailSize size = GetFolderThumbnailSize(m_paneWidth, m_scrollBarWidth);
    std::vector<CFolderPicture> pictures;
    CFolderEntries entries(*this, [&](const CString& path, std::uint32_t attributes) {
        if ((attributes & FILE_ATTRIBUTE_HIDDEN) == 0 && IsImageFile(path)) pictures.push_back({path, {}, {}});
    });
    WalkDirectory(folder.Left(folder.GetLength() - 1), entries);

    // The thumbnails are made side by side; the count goes up in order.
    const int workers = GetPictureWorkerCount();
    CPictureThreadsScope threads(workers);
    CWorkerPool pool(workers, 2 * workers, [this] { return !IsRequested(); });
    std::uint64_t reported = 0;
    const auto reportMade = [&](std::uint64_t made) {
        for (; reported + kProgressStep <= made; reported += kProgressStep)
            m_progress.PostProgress(scan, static_cast<int>(reported + kProgressStep));
    };
    for (CFolderPicture& picture : pictures)
    {
        if (!IsRequested()) break;
        try
        {
            // A pipe or a device named like a picture would block the scan
            // or never end: only regular files (also through a link) are read.
            std::error_code error;
            if (!std::filesystem::is_regular_file(picture.path.ToUtf8(), error))
                throw CGenericException(CFormattedString(IDS_NOT_A_FILE, picture.path), CString(), CString());
            std::int64_t created = 0;
            if (!GetFileCreationTime(picture.path, created)) created = 0;
            auto chain = std::make_shared<CImageEffectCompound>();
            chain->Add(std::make_unique<CImageEffectRename>());
            chain->Add(std::make_unique<CImageEffectThumbnail>(size.width, size.height));
            chain->Add(std::make_unique<CImageEffectTextStamp>(FormatFileDate(created), kDateStampAlignment));
            const CString target =
                chain->GetResultFileName(GetPicturesFolder(picture.path) + GetCachedPictureName(picture.path));
            // One cut short by a crash is made again as one gone.
            if (!IsCachedPictureThere(target))
            {
                pool.Submit([&picture, chain, target] {
                    PassPictureGate();
                    try
                    {
                        CImageEffectSource source(picture.path);
                        // An empty or undecodable file gives no picture: say
                        // so here, not as a failure to save its thumbnail.
                        if (!source.GetImage() || source.GetImage()->IsEmpty())
                            ThrowUnreadablePicture(picture.path);
                        chain->Apply(source);
                        picture.thumbnail = SaveCachedPicture(source, target);
                    }
                    catch (const CExceptionBase& e)
                    {
                        picture.error = ExceptionText(e);
                    }
                });
            }
            else
            {
                picture.thumbnail = target;
                MarkCacheFileUsed(target);
                pool.Submit([] {});
            }
        }
        catch (const CExceptionBase& e)
        {
            // One picture that cannot be read or saved gets an error row;
            // the scan goes on with the others.
            picture.error = ExceptionText(e);
            pool.Submit([] {});
        }
        reportMade(pool.GetFinishedThrough());
    }
    for (std::uint64_t made = reported + 1; made <= pictures.size() && IsRequested(); ++made)
    {
        pool.WaitThrough(made);
        reportMade(made);
    }
    pool.WaitAll();
    return pictures;
}

// --- The folder page ------------------------------------------------------------

void CViewFolder::DisplayFolder()
{
    CTraceScope scope(L"\"DisplayFolder\"");
    const CBusyScope busy(m_busy);
    std::ostringstream page;
    bool away = false;
    {
        // Held by a scan that is publishing: this notice is late and that
        // scan sends its own. A scan that is not the one the loading page
        // waits for (cancelled meanwhile) is never shown.
        std::unique_lock lock(m_lock, std::try_to_lock);
        if (!lock.owns_lock() || m_completedScan != m_requestedScan)
        {
            Trace(L"CViewFolder: a stale folder notice is dropped");
            return;
        }
        if (AnyThumbnailGone())
        {
            lock.unlock();
            Trace(L"CViewFolder: a thumbnail is gone from the cache; the folder is scanned again");
            RemakeThumbnails();
            return;
        }
        // A page shown while larger thumbnails were made is replaced.
        m_iterator.Detach();
        m_iterator.Attach(m_project, &m_pictures);
        WriteFolderPage(page);
        away = m_folderGone && !m_currentFolder.IsEmpty();
    }
    m_host.Load(page.str());
    SetShownAway(away);
}

bool CViewFolder::AnyThumbnailGone() const
{
    for (int i = 0; i < m_pictures.GetCount(); ++i)
    {
        const CString thumbnail = m_pictures.GetAt(i)->GetThumbnailPath();
        if (!thumbnail.IsEmpty() && !IsCachedPictureThere(thumbnail)) return true;
    }
    return false;
}

void CViewFolder::WriteFolderPage(std::ostream& out)
{
    WriteResourceToStream(IDR_PAGE_START, out);
    const CFolderThumbnailSize size = GetFolderThumbnailSize(m_paneWidth, m_scrollBarWidth);
    CContentGeneratorFolderView writer(GetProcessTempFolder().GetPath());
    writer.PageHeader(m_iterator, out);
    WriteResourceToStream(IDR_PAGE_BODY, out);

    const int count = m_pictures.GetCount();
    out << "<tr><th align=left>";
    if (m_currentFolder.IsEmpty())
    {
        WriteText(out, LoadStringText(IDS_NO_FOLDER));
    }
    else if (m_folderGone)
    {
        // The project keeps a folder that is away (a disk not mounted): the
        // user is told which, not that none is chosen.
        WriteText(out, CFormattedString(LoadStringText(IDS_FOLDER_AWAY), m_currentFolder.GetString()));
    }
    else
    {
        WriteText(out, ExtractLastName(m_currentFolder));
        out << " ( " << count << " ";
        WriteText(out, LoadStringText(count == 1 ? IDS_PICTURE : IDS_PICTURES));
        out << " ) ";
    }
    out << "</th></tr>\n";

    const std::string width = std::to_string(size.width);
    const std::string height = std::to_string(size.height);
    const std::string alt = LoadStringText(IDS_ADD_PICTURE).ToUtf8();
    for (m_iterator.Rewind(); m_iterator.HasCurrent(); m_iterator.Next())
    {
        const std::string index = std::to_string(m_iterator.GetCurrentIndex());
        const std::string id = "i" + index;
        const std::string link = "addpicture" + index;
        const CString path = m_iterator.GetCurrentPicture()->GetPath();
        const auto error = m_errors.find(path);
        if (error == m_errors.end())
        {
            writer.Picture(m_iterator, id.c_str(), link.c_str(), height.c_str(), width.c_str(), false, alt.c_str(), out);
            continue;
        }
        out << "<tr id=\"" << id << "_row\"><td colspan=2><div class=error style=\"width:" << size.width << "px\"><b>";
        WriteText(out, ExtractLastName(path));
        out << "</b><br>";
        WriteText(out, error->second);
        out << "</div></td></tr>\n";
    }
    out << "<tr><td height=100%></td></tr>";
    WriteResourceToStream(IDR_PAGE_END, out);
}

// --- Commands ----------------------------------------------------------------------

bool CViewFolder::AcceptIndex(std::int32_t n, const char* command)
{
    if (m_iterator.IsAttached())
    {
        std::unique_lock lock(m_lock, std::try_to_lock);
        if (lock.owns_lock() && n >= 0 && n < m_pictures.GetCount() && !m_iterator.IsExcluded(n)) return true;
    }
    Trace(CFormattedString(L"CViewFolder: %s(%d) names no picture of the page shown; ignored", CString(command), n));
    return false;
}

void CViewFolder::AddImage(const CString& elementId)
{
    CTraceScope scope(L"\"AddImage\"");
    std::int32_t n = -1;
    if (!ParseIndex(elementId, L"i", n) || !AcceptIndex(n, "AddImage")) return;
    AddPictureOfPage(n);
}

void CViewFolder::AddPictureOfPage(std::int32_t n)
{
    std::set<std::int32_t> indices{n};
    if (DropPicturesGone(indices) != 0)
    {
        ReadFolderAgain();
        return;
    }
    m_iterator.ExcludeIndex(n);
    m_notifier.Notify(CViewNotification{IDC_FOLDER_VIEW, HINT_PICTURE_ADDED, n});
}

std::size_t CViewFolder::DropPicturesGone(std::set<std::int32_t>& indices) const
{
    std::lock_guard lock(m_lock);
    return std::erase_if(indices, [this](std::int32_t n) {
        return n >= 0 && n < m_pictures.GetCount() && !IsPictureThere(m_pictures.GetAt(n)->GetPath());
    });
}

void CViewFolder::ReadFolderAgain()
{
    // The page shows what the scan found, and its folder was renamed away
    // (or its disk unmounted, or a file removed) since: read at once, the
    // folder page says that it is away, or lists only what is there.
    Trace(L"CViewFolder: pictures of the page are not there any more; the folder is read again");
    Reload(HINT_FOLDER_CHANGED, m_project);
}

void CViewFolder::AddAllImages()
{
    CTraceScope scope(L"\"AddAllImages\"");
    std::set<std::int32_t> indices;
    {
        std::unique_lock lock(m_lock, std::try_to_lock);
        if (!m_iterator.IsAttached() || !lock.owns_lock())
        {
            Trace(L"CViewFolder: AddAllImages without a folder page; ignored");
            return;
        }
        m_iterator.ExcludeAll(indices);
        // The files the page lists as unreadable stay out of the gallery:
        // added, each would only fail again on its page.
        std::erase_if(indices, [this](std::int32_t n) {
            return n < m_pictures.GetCount() && m_errors.contains(m_pictures.GetAt(n)->GetPath());
        });
    }
    // Those still there are added, and the folder is read again after
    // them as after every "Add all"; none there, it is read again at once.
    if (DropPicturesGone(indices) != 0 && indices.empty())
    {
        ReadFolderAgain();
        return;
    }
    m_notifier.Notify(CViewNotification{IDC_FOLDER_VIEW, HINT_ALL_PICTURES_ADDED, std::move(indices)});
}

void CViewFolder::LoadURL(const CString& url)
{
    CTraceScope scope(L"\"LoadURL\"");
    std::int32_t n = -1;
    if (!ParseIndex(url, L"addpicture", n) || n == -1 || !AcceptIndex(n, "addpicture")) return;
    AddPictureOfPage(n);
}
