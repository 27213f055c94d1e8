#include "views/MainFrameLogic.h"

// Standard headers
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// Ours
#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "core/TraceLog.h"
#include "gallery/GalleryCatalog.h"
#include "gallery/MissingContent.h"
#include "generation/PreviewCache.h"
#include "views/MainFrameCommands.h"
#include "views/MissingContentNotice.h"
#include "views/ProjectRecovery.h"

namespace {

constexpr unsigned IDS_OPEN_FAILED_DEFAULT_OPENED = 22000;
constexpr unsigned IDS_OPEN_FAILED_PREVIOUS_KEPT = 22001;
constexpr unsigned IDS_DEFAULT_OPEN_FAILED = 22003;
constexpr unsigned IDS_SAVE_FAILED = 22004;
constexpr unsigned IDS_SAVE_FAILED_CLOSING = 22008;
constexpr unsigned IDS_RECOVERED_COPY = 22005;
constexpr unsigned IDS_REPLACE_PROJECT = 22007;
constexpr unsigned IDS_PROJECT_MISSING = 22020;
constexpr unsigned IDS_REMOVE_MISSING_PROJECT = 22021;
constexpr unsigned IDS_OWN_DESCRIPTORS_STAY = 22042;
constexpr unsigned IDS_PICTURES_NOT_READ = 22040;
constexpr unsigned IDS_MORE_PICTURES_NOT_READ = 22041;
// Pictures named in one box before the rest are only counted; one more
// than these is named rather than counted.
constexpr std::size_t kPicturesNamed = 3;
constexpr std::uint32_t kNewProjectIndex = std::numeric_limits<std::uint32_t>::max();

} // namespace

CMainFrameLogic::CMainFrameLogic(CMainFrameViews& views, CMainFrameShell& shell, CMainFrameSettings& settings,
                                 CString commandLinePath)
    : m_views(views), m_shell(shell), m_settings(settings), m_commandLinePath(std::move(commandLinePath))
{
}

void CMainFrameLogic::Start()
{
    CGalleryProjectConsumer& pages = m_views.Pages();
    CGalleryProjectConsumer& folder = m_views.Folder();
    CGalleryProjectConsumer& galleries = m_views.Galleries();
    // The order decides which view refreshes first after a change.
    folder.AddConsumer(&pages);
    folder.AddConsumer(&folder);
    // Pictures added from the folder may give a gallery its cover.
    folder.AddConsumer(&galleries);
    pages.AddConsumer(&folder);
    pages.AddConsumer(&galleries);
    galleries.AddConsumer(&galleries);
    galleries.AddConsumer(&pages);
    galleries.AddConsumer(&folder);

    if (!m_settings.IsOpen())
        m_settings.Open();
    m_recent.Load(m_settings);
    m_recentLoaded = true;
    m_views.UpdateRecentProjects(m_recent.Entries());

    CString failedPath;
    SOpenFailure failure;
    if (!m_commandLinePath.IsEmpty()) {
        // A path given on the command line is the user's request: a new
        // project is made there when nothing is.
        if (OpenProject(m_commandLinePath, EMissingFile::Create)) {
            AddToRecentProjects(m_commandLinePath);
            AnnounceRecoveredCopies();
            return;
        }
        failedPath = m_commandLinePath;
        failure = m_lastFailure;
    }
    const CString last = m_recent.Current();
    // The stored default is the project a first start makes.
    const EMissingFile missing =
        last == m_settings.GetDefaultProjectPath() ? EMissingFile::Create : EMissingFile::Refuse;
    if (last != failedPath && OpenProject(last, missing)) {
        if (!failedPath.IsEmpty())
            m_shell.ShowMessage(CFormattedString(IDS_OPEN_FAILED_PREVIOUS_KEPT, failedPath.GetString(),
                                                 last.GetString(), failure.text.GetString()));
        AnnounceRecoveredCopies();
        return;
    }
    if (failedPath.IsEmpty()) {
        failedPath = last;
        failure = m_lastFailure;
    }
    // The project cannot be read: the program stays usable with the default
    // project, and the unreadable file is never written (it is no longer the
    // most recent entry, and a project that failed to load saves nothing).
    OpenDefaultProject(failedPath, failure);
    AnnounceRecoveredCopies();
}

void CMainFrameLogic::AnnounceRecoveredCopies()
{
    for (const SRecoveredProject& recovered : CProjectRecovery::TakeNotes()) {
        const CString text =
            CFormattedString(IDS_RECOVERED_COPY, recovered.original.GetString(), recovered.copy.GetString());
        // Nothing has changed since the start opened the project, so there
        // is nothing to save first (and its file may refuse a save still).
        if (m_shell.AskToOpenRecoveredCopy(text))
            OpenInstead(recovered.copy, EMissingFile::Refuse);
    }
}

bool CMainFrameLogic::Shutdown(bool canStayOpen)
{
    if (!m_recentLoaded)
        return true;
    const CString current = m_recent.Current();
    if (!current.IsEmpty()) {
        if (canStayOpen) {
            if (SaveOrAsk(current, true) == ESaveOutcome::NotSaved)
                return false;
        } else {
            try {
                SaveProject(current);
            } catch (const CExceptionBase& error) {
                Trace(CString(L"The project could not be saved as the session ended: ") +
                      CGenericException::Describe(error));
                // Nobody can be asked any more: the changes go where the
                // next start finds them. When even that fails, the reason
                // passes on to the caller.
                CProjectRecovery::Keep(m_project, current);
            }
        }
    }
    // After the save: a Save As chosen at close makes another file the
    // most recent one.
    m_recent.Save(m_settings);
    return true;
}

CMainFrameLogic::ESaveOutcome CMainFrameLogic::SaveOrAsk(const CString& path, bool closing)
{
    for (;;) {
        CString failure;
        try {
            SaveProject(path);
            return ESaveOutcome::Saved;
        } catch (const CExceptionBase& error) {
            failure = CGenericException::Describe(error);
        }
        // The text names the same choices as the buttons: closing without
        // saving is one of them only while the window closes.
        const unsigned text = closing ? IDS_SAVE_FAILED_CLOSING : IDS_SAVE_FAILED;
        switch (m_shell.AskAfterFailedSave(CFormattedString(text, path.GetString(), failure.GetString()), closing)) {
        case ESaveFailureChoice::Retry:
            break;
        case ESaveFailureChoice::SaveElsewhere:
            if (SaveAs())
                return ESaveOutcome::SavedElsewhere;
            // A cancelled or failed Save As asks again.
            break;
        case ESaveFailureChoice::CloseWithoutSaving:
            if (closing)
                return ESaveOutcome::Discarded;
            return ESaveOutcome::NotSaved;
        case ESaveFailureChoice::Keep:
            return ESaveOutcome::NotSaved;
        }
    }
}

bool CMainFrameLogic::OnCommand(int id)
{
    switch (ClassifyFrameCommand(id)) {
    case EFrameCommand::New:
        OpenRecentProject(kNewProjectIndex);
        return true;
    case EFrameCommand::Open:
        OpenDialog();
        return true;
    case EFrameCommand::Save:
        SaveOrAsk(m_recent.Current(), false);
        return true;
    case EFrameCommand::SaveAs:
        SaveAs();
        return true;
    case EFrameCommand::Exit:
        m_shell.CloseWindow();
        return true;
    case EFrameCommand::About:
        m_shell.ShowAbout();
        return true;
    case EFrameCommand::Deploy:
        m_views.Deploy(&m_project);
        return true;
    case EFrameCommand::OpenFolder:
        m_views.ChooseFolder();
        return true;
    case EFrameCommand::Watermark:
        if (CGallery* gallery = CurrentGallery(); gallery && m_shell.EditWatermark(*gallery))
            m_views.Pages().UpdateView(HINT_PROJECT_LOADED, &m_project);
        return true;
    case EFrameCommand::Signature:
        if (CGallery* gallery = CurrentGallery(); gallery && m_shell.EditSignature(*gallery))
            m_views.Pages().UpdateView(HINT_PROJECT_LOADED, &m_project);
        return true;
    case EFrameCommand::Ads:
        if (CGallery* gallery = CurrentGallery())
            m_shell.EditAds(*gallery);
        return true;
    case EFrameCommand::Recent:
        // Opening refreshes the three views itself.
        OpenRecentProject(static_cast<std::uint32_t>(RecentIndex(id)));
        return true;
    case EFrameCommand::None:
        break;
    }
    return m_views.HandleMenuCommand(id);
}

void CMainFrameLogic::TellCacheNotice()
{
    const std::optional<CGenericException> notice = TakeCacheNotice();
    if (!notice)
        return;
    if (m_project.FollowCacheFolder())
        UpdateAllViews(HINT_PROJECT_LOADED);
    m_shell.ShowMessageLater(CGenericException::Describe(*notice));
}

void CMainFrameLogic::OnNotification(const CViewNotification& notification)
{
    if (notification.code == HINT_PREVIEWS_NOT_SHOWN) {
        // Each view meets it as it starts, the frame maybe not yet whole.
        const CString* text = std::get_if<CString>(&notification.argument);
        if (text && !text->IsEmpty() && !std::exchange(m_toldPreviewsNotShown, true))
            m_shell.ShowMessageLater(*text);
        return;
    }
    // Pictures made meanwhile may have found the cache unusable.
    TellCacheNotice();
    if (notification.code == HINT_PICTURE_NOT_READ) {
        // The picture stays in the project, its place empty: the user mends
        // it or removes it, with the window still there to do so.
        // A folder moved away, or a gallery of damaged files, fails its
        // pictures one after the other: a box each would ask for an OK each.
        const CString* text = std::get_if<CString>(&notification.argument);
        if (!text || !m_toldPictures.insert(*text).second)
            return;
        m_untoldPictures.push_back(*text);
        if (m_untoldPictures.size() == 1)
            m_shell.ShowGatheredLater([this] { return TakeUnreadPictures(); });
        return;
    }
    switch (notification.controlId) {
    case IDC_FOLDER_VIEW: {
        CTraceScope scope(L"CMainFrame::OnFolderViewChanged");
        m_views.FolderUpdateProject(notification.code, notification.argument, &m_project);
        break;
    }
    case IDC_GALLERIES_VIEW: {
        CTraceScope scope(L"CMainFrame::OnGalleriesViewChanged");
        m_views.GalleriesUpdateProject(notification.code, notification.argument, &m_project);
        // The pages view's pictures are made on the same workers.
        if (notification.code == HINT_COVER_MADE)
            m_views.PagesUpdateProject(notification.code, notification.argument, &m_project);
        break;
    }
    case IDC_PAGES_VIEW:
        if (notification.code == CMD_OPEN_RECENT_PROJECT) {
            OpenRecentProject(static_cast<std::uint32_t>(NotificationNumber(notification.argument)));
        } else {
            CTraceScope scope(L"CMainFrame::OnPagesViewChanged");
            m_views.PagesUpdateProject(notification.code, notification.argument, &m_project);
        }
        break;
    default:
        break;
    }
}

CString CMainFrameLogic::TakeUnreadPictures()
{
    const CString text = UnreadPicturesText(m_untoldPictures);
    m_untoldPictures.clear();
    return text;
}

CString UnreadPicturesText(const std::vector<CString>& texts)
{
    if (texts.size() < 2)
        return texts.empty() ? CString() : texts.front();
    const std::size_t named = texts.size() > kPicturesNamed + 1 ? kPicturesNamed : texts.size();
    CString text = CFormattedString(IDS_PICTURES_NOT_READ, static_cast<int>(texts.size()));
    for (std::size_t i = 0; i < named; ++i)
        text += CString(L"\n\n") + texts[i];
    if (named < texts.size())
        text += CString(L"\n\n") + CFormattedString(IDS_MORE_PICTURES_NOT_READ, static_cast<int>(texts.size() - named));
    return text;
}

void CMainFrameLogic::OpenRecentProject(std::uint32_t index)
{
    if (index == kNewProjectIndex) {
        if (const auto chosen = m_shell.ChooseNewProject(m_recent.Current()))
            SwitchProject(WithGalleryExtension(*chosen), EMissingFile::Create);
        return;
    }
    if (const auto entry = m_recent.FromBack(index))
        SwitchProject(*entry, EMissingFile::Refuse);
}

CString CMainFrameLogic::TitleFor(const CString& projectPath)
{
    CString name = ExtractLastName(projectPath);
    RemoveExtension(name);
    return LoadStringText(IDS_APP_TITLE) + L" - " + name;
}

CString CMainFrameLogic::WithGalleryExtension(const CString& path)
{
    const CString extension(L".gallery");
    const CString name = ExtractLastName(path);
    if (name.GetLength() > extension.GetLength() &&
        name.Right(extension.GetLength()).CompareNoCase(extension) == 0)
        return path;
    return path + extension;
}

bool CMainFrameLogic::OpenProject(const CString& path, EMissingFile missing, ENotice notice)
{
    Trace(L"Opening a gallery");
    if (missing == EMissingFile::Refuse && !FileExists(path)) {
        // Its disk may come back: a new project written there now would
        // take the place of the real one.
        m_lastFailure = {CString(CFormattedString(IDS_PROJECT_MISSING, path.GetString())), true};
        return false;
    }
    try {
        m_project.Open(path);
        UpdateAllViews(HINT_PROJECT_LOADED);
        m_shell.ShowTitle(TitleFor(path));
    } catch (const CTemplateParsingException& error) {
        // The project is open; only its template cannot be shown.
        m_views.ShowTemplateError(error, &m_project);
    } catch (const CProgramDataMissing&) {
        // No other project would open either: offering one would only fail
        // again, so the failure ends the run with how to mend it.
        m_project.Clear();
        throw;
    } catch (const CExceptionBase& error) {
        m_lastFailure = {CGenericException::Describe(error), false};
        // Nothing of a file that failed may be saved over it later.
        m_project.Clear();
        return false;
    }
    if (notice == ENotice::Tell)
        m_shell.ShowMissingContent(CMissingContentNotice::AtOpen(m_project.GetMissingContent()));
    TellCacheNotice();
    return true;
}

void CMainFrameLogic::SwitchProject(const CString& path, EMissingFile missing)
{
    // The open project's changes come first: when they cannot be saved,
    // it stays open and nothing else is opened.
    const ESaveOutcome saved = SaveOrAsk(m_recent.Current(), false);
    if (saved != ESaveOutcome::Saved && saved != ESaveOutcome::SavedElsewhere)
        return;
    OpenInstead(path, missing);
}

void CMainFrameLogic::OpenInstead(const CString& path, EMissingFile missing)
{
    const CString previous = m_recent.Current();
    if (OpenProject(path, missing)) {
        AddToRecentProjects(path);
        return;
    }
    const SOpenFailure failure = m_lastFailure;
    // A missing file left the open project as it was; any other failure
    // emptied it, and it is read again from the file just saved.
    const bool kept = !previous.IsEmpty() &&
                      (failure.missing ? m_project.IsLoaded()
                                       : OpenProject(previous, EMissingFile::Create, ENotice::Keep));
    if (kept) {
        TellOpenFailure(path, failure,
                        CFormattedString(IDS_OPEN_FAILED_PREVIOUS_KEPT, path.GetString(), previous.GetString(),
                                         failure.text.GetString()));
        return;
    }
    OpenDefaultProject(path, failure);
}

void CMainFrameLogic::OpenDefaultProject(const CString& failedPath, const SOpenFailure& failure)
{
    CString path = m_settings.GetDefaultProjectPath();
    bool opened = failedPath != path && OpenProject(path, EMissingFile::Create);
    if (!opened) {
        // The default project is the file that failed (or fails too): a
        // new project beside it, so the unreadable file stays as it is and
        // everything done from now on can be saved.
        path = FreeProjectPath(path);
        opened = OpenProject(path, EMissingFile::Create);
    }
    if (opened) {
        AddToRecentProjects(path);
        TellOpenFailure(failedPath, failure,
                        CFormattedString(IDS_OPEN_FAILED_DEFAULT_OPENED, failedPath.GetString(), path.GetString(),
                                         failure.text.GetString()));
        return;
    }
    // Nothing is loaded, so nothing is saved over any file; the user can
    // still make or open another project.
    m_shell.ShowMessage(CFormattedString(IDS_DEFAULT_OPEN_FAILED, path.GetString(), m_lastFailure.text.GetString()));
}

void CMainFrameLogic::TellOpenFailure(const CString& path, const SOpenFailure& failure, const CString& text)
{
    if (!failure.missing) {
        m_shell.ShowMessage(text);
        return;
    }
    if (m_shell.AskToRemoveMissing(text + L"\n\n" + CFormattedString(IDS_REMOVE_MISSING_PROJECT, path.GetString()))) {
        m_recent.Remove(path);
        m_views.UpdateRecentProjects(m_recent.Entries());
    }
}

CString CMainFrameLogic::FreeProjectPath(const CString& path)
{
    if (!FileExists(path))
        return path;
    CString base = path;
    const CString extension(L".gallery");
    if (base.GetLength() > extension.GetLength() && base.Right(extension.GetLength()) == extension)
        base = base.Left(base.GetLength() - extension.GetLength());
    for (int number = 2;; ++number) {
        const CString candidate = base + L" " + CString(std::to_wstring(number)) + extension;
        if (!FileExists(candidate))
            return candidate;
    }
}

void CMainFrameLogic::AddToRecentProjects(const CString& path)
{
    m_recent.Add(path, m_settings.GetDWORDValue(L"RecentProjectsCount"));
    m_views.UpdateRecentProjects(m_recent.Entries());
}

void CMainFrameLogic::SaveProject(const CString& path)
{
    if (!path.IsEmpty())
        m_project.Save(path);
}

void CMainFrameLogic::UpdateAllViews(int hint)
{
    m_views.Pages().UpdateView(hint, &m_project);
    m_views.Folder().UpdateView(hint, &m_project);
    m_views.Galleries().UpdateView(hint, &m_project);
}

std::optional<CString> CMainFrameLogic::ChooseSaveAsPath()
{
    const CString current = m_recent.Current();
    CString shown = current;
    for (;;) {
        const auto chosen = m_shell.ChooseProjectFile(true, shown);
        if (!chosen)
            return std::nullopt;
        // The question names the file that will be written, which is not
        // always the name typed ("Holidays" writes "Holidays.gallery").
        CString path = WithGalleryExtension(*chosen);
        if (path == current || !FileExists(path) ||
            m_shell.AskToReplace(CFormattedString(IDS_REPLACE_PROJECT, path.GetString())))
            return path;
        shown = path;
    }
}

bool CMainFrameLogic::SaveAs()
{
    const CString current = m_recent.Current();
    const auto chosen = ChooseSaveAsPath();
    if (!chosen)
        return false;
    const CString path = *chosen;
    const ESaveOutcome saved = SaveOrAsk(path, false);
    if (saved == ESaveOutcome::SavedElsewhere)
        return true; // path was never written; the Save As within has adopted the file it wrote
    if (saved != ESaveOutcome::Saved)
        return false;
    if (path == current)
        return true;
    AddToRecentProjects(path);
    // Later saves go to the new file; the title says which file that is.
    m_shell.ShowTitle(TitleFor(path));
    m_views.Pages().UpdateView(HINT_PROJECT_SAVED_AS, &m_project);
    TellOwnDescriptorsStay(path);
    return true;
}

void CMainFrameLogic::TellOwnDescriptorsStay(const CString& path)
{
    const std::vector<CString> keys = m_project.GetOwnDescriptorsAwayFrom(path);
    if (keys.empty())
        return;
    CString names;
    for (const CString& key : keys)
        names += (names.IsEmpty() ? L"" : L", ") + MissingDescriptorName(key);
    const CString oldFolder = GetParentFolder(m_project.GetCatalog().GetTemplateFolders().m_besideProject);
    m_shell.ShowMessage(CFormattedString(IDS_OWN_DESCRIPTORS_STAY, path.GetString(), names.GetString(),
                                         oldFolder.GetString(), GetParentFolder(path).GetString()));
}

void CMainFrameLogic::OpenDialog()
{
    const CString current = m_recent.Current();
    const auto chosen = m_shell.ChooseProjectFile(false, current);
    // Opening reads a file; a name typed for one that is not there makes
    // nothing.
    if (chosen && *chosen != current)
        SwitchProject(*chosen, EMissingFile::Refuse);
}

CGallery* CMainFrameLogic::CurrentGallery()
{
    return m_project.GetGallery(m_project.GetCurrentGalleryIndex());
}

SFrameRect RestoredFrameRect(const SFrameRect& workArea)
{
    const int width = workArea.width * 3 / 4;
    const int height = workArea.height * 3 / 4;
    return {workArea.x + (workArea.width - width) / 2, workArea.y + (workArea.height - height) / 2, width, height};
}

SFrameRect MinimumFrameSize(const SFrameRect& workArea)
{
    return {0, 0, std::min(640, workArea.width), std::min(480, workArea.height)};
}

CString CommandLineProjectPath(const std::vector<CString>& arguments)
{
    const std::size_t at = !arguments.empty() && arguments.front() == CString(L"--") ? 1 : 0;
    if (arguments.size() <= at || arguments[at].IsEmpty())
        return {};
    const CString& path = arguments[at];
    if (path[0] == L'/')
        return path;
    // The recent list outlives the working folder: keep the full path.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path.ToUtf8(), error);
    return error ? path : CString::FromUtf8(absolute.lexically_normal().string());
}

SCommandLine ReadCommandLine(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        if (argument.empty() || argument[0] != '-')
            continue;
        if (argument == "--help" || argument == "-h")
            return {SCommandLine::EAsk::Help, {}};
        if (argument == "--version")
            return {SCommandLine::EAsk::Version, {}};
        return {SCommandLine::EAsk::UnknownOption, argument};
    }
    return {};
}

std::string CommandLineUsage(const std::string& program)
{
    return "Usage: " + program + " [PROJECT.gallery]\n"
           "       " + program + " -- PROJECT.gallery   (a project whose name begins with \"-\")\n"
           "Opens the project given, or the one open last.\n"
           "  -h, --help     show this help and end\n"
           "  --version      show the program's version and end\n";
}
