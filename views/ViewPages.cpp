#include "views/ViewPages.h"

// Standard headers
#include <algorithm>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

// Ours
#include "core/Exceptions.h"
#include "core/FileStreams.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "core/Resources.h"
#include "core/TraceLog.h"
#include "gallery/CoverWorkers.h"
#include "gallery/Gallery.h"
#include "gallery/MissingContent.h"
#include "generation/ContentGenerator.h"
#include "generation/HtmlText.h"
#include "templates/TemplateSection.h"
#include "views/DlgEditingLogic.h"
#include "views/HTMLPageHost.h"

namespace {

constexpr unsigned IDR_TEMPLATE_ERROR_PAGE = 321;
constexpr unsigned IDS_MENU_MISSING = 21901;
// A text edited through the page is gallery-wide when its variable belongs
// to the gallery object.
constexpr wchar_t kGalleryObjectPrefix[] = L"gallery";

bool IsPictureCode(int code)
{
    return code == HINT_PICTURE_MOVED_UP || code == HINT_PICTURE_MOVED_DOWN || code == HINT_PICTURE_ROTATED_LEFT ||
           code == HINT_PICTURE_ROTATED_RIGHT || code == HINT_PICTURE_DELETED;
}

// Replaces the placeholders in one pass from the start: text that a
// replacement brings in is never searched again, so a placeholder spelled
// inside the template's own text or an error message stays as it is.
std::string ReplacePlaceholders(std::string_view page,
                                const std::vector<std::pair<std::string_view, std::string>>& replacements)
{
    std::string result;
    result.reserve(page.size());
    for (size_t i = 0; i < page.size();)
    {
        bool replaced = false;
        for (const auto& [placeholder, text] : replacements)
        {
            if (page.compare(i, placeholder.size(), placeholder) == 0)
            {
                result += text;
                i += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) result += page[i++];
    }
    return result;
}

// Text inserted between tags: "&", "<", ">" and both quotes as entities.
// Blanks stay blanks so that a long message wraps.
std::string EscapeText(const CString& text)
{
    std::string escaped = text.ToUtf8();
    EscapeHtmlAttribute(escaped);
    return escaped;
}

// A stream position of the error span as an index into the text; a position
// the stream could not tell (-1, the error ran into the end) is the end.
size_t SpanIndex(int position, size_t size)
{
    return position < 0 ? size : std::min(static_cast<size_t>(position), size);
}

} // namespace

CViewPages::CViewPages(CViewNotifier& notifier, CHTMLPageHost& host, CViewPagesDialogs& dialogs,
                       CViewPagesFrame& frame, WriterFactory writerFactory)
    : m_notifier(notifier), m_host(host), m_dialogs(dialogs), m_frame(frame), m_writerFactory(std::move(writerFactory))
{
}

CViewPages::~CViewPages() = default;

void CViewPages::Notify(int code, CNotificationArgument argument)
{
    m_notifier.Notify(CViewNotification{IDC_PAGES_VIEW, code, std::move(argument)});
}

// --- The circuit --------------------------------------------------------------

void CViewPages::UpdateProject(int code, std::intptr_t argument, CGalleryProject* project)
{
    UpdateProject(code, CNotificationArgument(static_cast<std::int32_t>(argument)), project);
}

void CViewPages::UpdateProject(int code, const CNotificationArgument& argument, CGalleryProject* project)
{
    const CTraceScope scope(L"CViewPages::UpdateProject");
    if (code == HINT_COVER_MADE)
    {
        if (const CString* file = std::get_if<CString>(&argument)) ShowMadePicture(*file);
        return;
    }
    m_project = project;
    CGallery* gallery = project ? project->GetCurrentGallery() : nullptr;
    if (!gallery) return;

    bool refresh = true;
    int affected = -1;
    int newIndex = -1;
    int pagePicture = -1;
    bool galleryChanged = false;
    const int count = gallery->GetPictureCount();

    if (IsPictureCode(code))
    {
        affected = NotificationNumber(argument);
        // The page may have changed between the click and this call.
        if (affected < 0 || affected >= count) return;
    }

    switch (code)
    {
    case HINT_STYLE_SELECTED:
    {
        const std::vector<CString> styles = GetTemplateStyles(*project);
        const int n = NotificationNumber(argument);
        if (n >= 0 && n < static_cast<int>(styles.size())) gallery->SetStyle(styles[static_cast<size_t>(n)]);
        break;
    }
    case HINT_LAYOUT_SELECTED:
    {
        const auto& layouts = project->GetCatalog().GetTemplates();
        const int n = NotificationNumber(argument);
        try
        {
            if (n >= 0 && n < static_cast<int>(layouts.size()))
                gallery->SetTemplate(std::next(layouts.begin(), n)->first);
        }
        catch (const CFileException&)
        {
            // The layout names a page file that is not there: it is chosen
            // all the same, and the rendering below fails on the same file
            // and shows this error where the page would be.
        }
        RebuildStyleMenu(*project);
        break;
    }
    case HINT_PICTURE_MOVED_UP:
        newIndex = (affected == 0 ? count : affected) - 1;
        if (newIndex != affected)
        {
            gallery->SwapPictures(affected, newIndex);
            pagePicture = std::min(affected, newIndex);
        }
        break;
    case HINT_PICTURE_MOVED_DOWN:
        newIndex = affected == count - 1 ? 0 : affected + 1;
        if (newIndex != affected)
        {
            gallery->SwapPictures(affected, newIndex);
            pagePicture = std::max(affected, newIndex);
        }
        break;
    case HINT_PICTURE_ROTATED_LEFT:
        gallery->RotatePicture(affected, false);
        break;
    case HINT_PICTURE_ROTATED_RIGHT:
        gallery->RotatePicture(affected, true);
        break;
    case HINT_PICTURE_DELETED:
        gallery->DeletePicture(affected);
        break;
    case HINT_LINK_FOLLOWED:
    {
        const CString* link = std::get_if<CString>(&argument);
        bool styleChanged = false;
        refresh = link && gallery->FollowLink(*link, styleChanged, galleryChanged);
        if (styleChanged) RebuildStyleMenu(*project);
        // Following a link into another gallery makes it the current one.
        gallery = project->GetCurrentGallery();
        if (!gallery) return;
        break;
    }
    case HINT_CHANGE_VISIBILITY:
    {
        CGallery::ElementVisibility elements;
        gallery->GetRenderedElements(elements);
        CDlgVisibilityLogic dialog(std::move(elements));
        if (!m_dialogs.ChangeVisibility(dialog)) return;
        gallery->SetPageVisibility(dialog.GetElements());
        break;
    }
    case HINT_DEPLOY:
        Deploy(project);
        break;
    default:
        break;
    }

    if (pagePicture != -1) gallery->GoToPictureIndex(pagePicture);
    if (refresh) UpdateView(code, project);
    CGalleryProjectConsumer::UpdateProject(code, 0, project);
    // The first picture is the gallery's cover in the gallery tree.
    if (galleryChanged || affected == 0 || newIndex == 0) Notify(HINT_VIEW_GALLERIES);
}

void CViewPages::UpdateView(int hint, CGalleryProject* project)
{
    const CTraceScope scope(L"CViewPages::UpdateView");
    m_project = project;
    if (!project) return;
    try
    {
        if (hint == HINT_PROJECT_LOADED || hint == HINT_CURRENT_GALLERY_CHANGED)
        {
            RebuildLayoutMenu(*project);
            RebuildStyleMenu(*project);
        }
        // HINT_PROJECT_SAVED_AS renders too: the root gallery is named after
        // the project file, and the page (a child's breadcrumb) shows it.
        if ((hint & HINT_VIEW_PAGES) == 0) return;
        CGallery* gallery = project->GetCurrentGallery();
        if (!gallery) return;
        CCompoundTemplateSection root;
        Trace(L"Before_getting_template_section");
        gallery->ParseTemplatePage(root);
        Trace(L"After_getting_template_section");
        RenderPage(root, *project);
    }
    catch (const CTemplateParsingException& e)
    {
        ShowTemplateError(e, project);
    }
    catch (const CFileException& e)
    {
        // The page file that the layout names is not there (or leaves the
        // layout's folder): shown where the page would be, naming it, as a
        // page that does not parse is.
        CTemplateParsingException missing(CString(e.GetWhat()) + L" " + e.GetWhy());
        missing.SetFile(e.GetFileName());
        ShowTemplateError(missing, project);
    }
}

void CViewPages::RenderPage(CCompoundTemplateSection& root, CGalleryProject& project)
{
    CGallery& gallery = *project.GetCurrentGallery();
    m_boundGalleryIndex = -1;
    // Pictures of the page before that failed stay kept until this page
    // waits for none: the page is often drawn again before its pictures
    // come (a style chosen at the open, an edit), and they are met together.
    m_awaitedPictures.clear();
    const CBusyScope busy(&m_dialogs);
    std::unique_ptr<CContentGenerator> writer = m_writerFactory(*this);

    m_iterator.Init(gallery, nullptr, nullptr, 0);
    m_iterator.Reset();
    root.Bind(m_iterator, *writer);
    // A page past the last one (its last picture was deleted) steps back.
    const int pageCount = m_iterator.GetPageCount();
    const int page = m_iterator.GetCurrentPage();
    if (pageCount != 0 && page >= pageCount) gallery.SetCurrentPageNumber(pageCount - 1);
    m_iterator.Init(gallery, nullptr, nullptr, 0);

    std::ostringstream out;
    root.Generate(m_iterator, *writer, out);
    m_boundGalleryIndex = project.GetCurrentGalleryIndex();
    Trace(L"Before_load_HTML");
    LoadPage(std::move(out).str());
    Trace(L"After_load_HTML");
    if (m_awaitedPictures.empty()) TellUnreadPictures();
}

void CViewPages::LoadPage(std::string html)
{
    m_lastPage = std::move(html);
    m_host.Load(m_lastPage);
}

bool CViewPages::Order(CCoverOrder order)
{
    const CString file = order.target;
    if (!m_project)
    {
        MakeCoverNow(order);
        return false;
    }
    m_project->MakeCover(std::move(order), true);
    if (IsCoverPending(file))
    {
        m_awaitedPictures.insert(file);
        return true;
    }
    // Done already (at once without workers, or by a quick worker whose
    // word comes after this page is shown). Made, the page shows it as it
    // is; failed, it keeps its empty box as one that fails later does: the
    // page never names a file that is not there, which the web view would
    // show as a broken picture. Its word then finds nothing awaited, so the
    // failure is kept here.
    return KeepIfNotRead(file);
}

void CViewPages::ShowMadePicture(const CString& file)
{
    // The word of an order that a later page ordered again: that order's
    // own word follows, and only it knows whether the picture was made.
    if (!m_awaitedPictures.contains(file) || IsCoverPending(file)) return;
    m_awaitedPictures.erase(file);
    if (!KeepIfNotRead(file)) m_host.ShowMadePicture(file.ToUtf8());
    if (m_awaitedPictures.empty()) TellUnreadPictures();
}

bool CViewPages::KeepIfNotRead(const CString& file)
{
    const std::optional<CGenericException> failure = GetCoverFailure(file);
    // Not made for the cache's sake or its working folder's (a full disk,
    // told once by the frame): the empty box stays, told of by no one.
    if (!failure) return GetCacheFailure(file).has_value();
    // The picture keeps its empty box and the page stays usable: the user
    // mends the picture from here (or removes it from the gallery).
    const CString text = CGenericException::Describe(*failure);
    if (std::find(m_unreadPictures.begin(), m_unreadPictures.end(), text) == m_unreadPictures.end())
        m_unreadPictures.push_back(text);
    return true;
}

void CViewPages::TellUnreadPictures()
{
    // A page of damaged files (or of a folder moved away) fails picture
    // after picture as the workers reach them: told as they came, the frame
    // could not know that more were on their way.
    std::vector<CString> unread;
    unread.swap(m_unreadPictures);
    for (CString& text : unread) Notify(HINT_PICTURE_NOT_READ, std::move(text));
}

void CViewPages::ShowTemplateError(const CTemplateParsingException& error, CGalleryProject* project)
{
    m_boundGalleryIndex = -1;
    m_awaitedPictures.clear();
    TellUnreadPictures();
    CString path = error.GetFile();
    if (path.IsEmpty() && project && project->GetCurrentGallery())
        path = project->GetCurrentGallery()->GetTemplatePagePath();

    std::string text;
    if (!path.IsEmpty())
    {
        CInputFileStream in(path);
        if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t begin = SpanIndex(error.GetErrorBegin(), text.size());
    const size_t end = std::max(begin, SpanIndex(error.GetErrorEnd(), text.size()));
    std::string first = text.substr(0, begin);
    std::string errorPart = text.substr(begin, end - begin);
    std::string last = text.substr(end);
    const auto lineNumber = std::count(first.begin(), first.end(), '\n') + 1;
    EscapeHtml(first);
    EscapeHtml(errorPart);
    EscapeHtml(last);

    std::ostringstream resource;
    WriteResourceToStream(IDR_TEMPLATE_ERROR_PAGE, resource);
    LoadPage(ReplacePlaceholders(resource.str(), {{"%error_description%", EscapeText(error.GetWhy())},
                                                  {"%template_file%", EscapeText(path)},
                                                  {"%line_number%", std::to_string(lineNumber)},
                                                  {"%first_part%", std::move(first)},
                                                  {"%error_part%", std::move(errorPart)},
                                                  {"%last_part%", std::move(last)}}));
}

// --- Menus ----------------------------------------------------------------------

std::vector<CString> GetTemplateStyles(const CGalleryProject& project)
{
    std::vector<CString> keys;
    const CGallery* gallery = project.GetCurrentGallery();
    if (!gallery) return keys;
    const auto& layouts = project.GetCatalog().GetTemplates();
    const auto layout = layouts.find(gallery->GetCurrentTemplateKey());
    if (layout == layouts.end()) return keys;
    for (const auto& [key, style] : project.GetCatalog().GetStyles())
        if (style.GetGroup() == layout->second.GetGroup()) keys.push_back(key);
    return keys;
}

namespace {

// The checked entry of a layout or style that is away: the stand-in shown
// meanwhile is not what the gallery has.
CMenuItemData KeptItem(int id, const CString& key)
{
    return {id, CFormattedString(IDS_MENU_MISSING, MissingDescriptorName(key)), true};
}

} // namespace

void CViewPages::RebuildLayoutMenu(CGalleryProject& project)
{
    m_menus.layouts.clear();
    const CGallery* gallery = project.GetCurrentGallery();
    const CString kept = gallery ? gallery->GetMissingTemplateKey() : CString();
    int n = 0;
    for (const auto& [key, layout] : project.GetCatalog().GetTemplates())
    {
        if (n == kMenuRangeSize) break;
        m_menus.layouts.push_back({ID_LAYOUT_FIRST + n, layout.GetName(),
                                   gallery && kept.IsEmpty() && key == gallery->GetCurrentTemplateKey()});
        ++n;
    }
    if (!kept.IsEmpty()) m_menus.layouts.push_back(KeptItem(ID_LAYOUT_KEPT, kept));
    MenusChanged();
}

void CViewPages::RebuildStyleMenu(CGalleryProject& project)
{
    m_menus.styles.clear();
    const CGallery* gallery = project.GetCurrentGallery();
    const CString kept = gallery ? gallery->GetShownMissingStyleKey() : CString();
    const auto& styles = project.GetCatalog().GetStyles();
    int n = 0;
    bool anyChecked = false;
    for (const CString& key : GetTemplateStyles(project))
    {
        if (n == kMenuRangeSize) break;
        const bool checked = gallery && kept.IsEmpty() && key == gallery->GetCurrentStyleKey();
        anyChecked = anyChecked || checked;
        m_menus.styles.push_back({ID_STYLE_FIRST + n, styles.at(key).GetName(), checked});
        ++n;
    }
    if (!kept.IsEmpty()) m_menus.styles.push_back(KeptItem(ID_STYLE_KEPT, kept));
    MenusChanged();
    // The gallery's style is not one of its layout's: take the first. Not
    // while the layout is away: the style belongs to that one, not to the
    // layout that stands in for it.
    if (!anyChecked && kept.IsEmpty() && (!gallery || gallery->GetMissingTemplateKey().IsEmpty())) SelectStyle(0);
}

void CViewPages::MenusChanged()
{
    m_frame.OnMenusChanged(m_menus);
}

namespace {

// The item of that id checked alone; the entry of what was away goes, as
// the choice replaces it.
void CheckOnly(std::vector<CMenuItemData>& items, int id, int keptId)
{
    std::erase_if(items, [keptId](const CMenuItemData& item) { return item.id == keptId; });
    for (CMenuItemData& item : items) item.checked = item.id == id;
}

// Whether id is one of the catalog's items of the menu.
bool IsListed(const std::vector<CMenuItemData>& items, int first, int id)
{
    return id >= first && id < first + kMenuRangeSize &&
           std::any_of(items.begin(), items.end(), [id](const CMenuItemData& item) { return item.id == id; });
}

} // namespace

void CViewPages::SelectLayout(int n)
{
    Notify(HINT_LAYOUT_SELECTED, std::int32_t{n});
    CheckOnly(m_menus.layouts, ID_LAYOUT_FIRST + n, ID_LAYOUT_KEPT);
    MenusChanged();
}

void CViewPages::SelectStyle(int n)
{
    Notify(HINT_STYLE_SELECTED, std::int32_t{n});
    CheckOnly(m_menus.styles, ID_STYLE_FIRST + n, ID_STYLE_KEPT);
    MenusChanged();
}

bool CViewPages::HandleMenuCommand(int id)
{
    if (id == ID_LAYOUT_KEPT || id == ID_STYLE_KEPT)
    {
        // The gallery has it already. A menu that unchecked the item on the
        // click shows it checked again.
        MenusChanged();
        return true;
    }
    if (IsListed(m_menus.layouts, ID_LAYOUT_FIRST, id))
    {
        SelectLayout(id - ID_LAYOUT_FIRST);
        return true;
    }
    if (IsListed(m_menus.styles, ID_STYLE_FIRST, id))
    {
        SelectStyle(id - ID_STYLE_FIRST);
        return true;
    }
    return false;
}

void CViewPages::UpdateRecentProjects(const std::vector<CString>& recentProjects)
{
    m_menus.recentPopup.clear();
    m_menus.fileRecent.clear();
    // Newest (the open project) first: n = 1 is the back of the list.
    int n = 1;
    for (auto path = recentProjects.rbegin(); path != recentProjects.rend(); ++path, ++n)
    {
        CString name = ExtractLastName(*path);
        RemoveExtension(name);
        m_menus.recentPopup.push_back({ID_RECENT_POPUP_FIRST + n, name, n == 1});
        if (n != 1) m_menus.fileRecent.push_back({ID_RECENT_FILE_FIRST + n - 1, name, false});
    }
    MenusChanged();
}

// --- The view's own window -----------------------------------------------------------

bool CViewPages::OnToolbarCommand(int id)
{
    if (id != ID_PAGE_VISIBILITY) return false;
    Notify(HINT_CHANGE_VISIBILITY);
    return true;
}

void CViewPages::OnRecentProjectChosen(int id)
{
    const int position = id - (ID_RECENT_POPUP_FIRST + 1);
    if (position < 0 || position >= static_cast<int>(m_menus.recentPopup.size())) return;
    Notify(CMD_OPEN_RECENT_PROJECT, std::int32_t{position});
}

void CViewPages::Deploy(CGalleryProject* project)
{
    if (project) m_frame.Deploy(*project);
}

// --- The page's commands -----------------------------------------------------------------

CGalleryIterator* CViewPages::BoundIterator()
{
    if (!m_project || m_boundGalleryIndex < 0 || m_project->GetCurrentGalleryIndex() != m_boundGalleryIndex ||
        !m_project->GetCurrentGallery())
        return nullptr;
    return &m_iterator;
}

int CViewPages::PictureIndexOnPage(const CString& elementId)
{
    CGalleryIterator* iterator = BoundIterator();
    if (!iterator) return -1;
    const int index = iterator->GetPictureIndex(elementId);
    // A slot past the last picture has an index but shows nothing.
    if (index < 0 || index >= m_project->GetCurrentGallery()->GetPictureCount()) return -1;
    return index;
}

void CViewPages::PictureCommand(const CString& elementId, int code)
{
    const int index = PictureIndexOnPage(elementId);
    if (index != -1) Notify(code, std::int32_t{index});
}

void CViewPages::ChangeVisibility(const CString&)
{
    Notify(HINT_CHANGE_VISIBILITY);
}

void CViewPages::RotateImageRight(const CString& elementId)
{
    PictureCommand(elementId, HINT_PICTURE_ROTATED_RIGHT);
}

void CViewPages::RotateImageLeft(const CString& elementId)
{
    PictureCommand(elementId, HINT_PICTURE_ROTATED_LEFT);
}

void CViewPages::MoveImageUp(const CString& elementId)
{
    PictureCommand(elementId, HINT_PICTURE_MOVED_UP);
}

void CViewPages::MoveImageDown(const CString& elementId)
{
    PictureCommand(elementId, HINT_PICTURE_MOVED_DOWN);
}

void CViewPages::DeleteImage(const CString& elementId)
{
    PictureCommand(elementId, HINT_PICTURE_DELETED);
}

void CViewPages::EditText(const CString& variable, const CString& title, const CString& elementHtml, std::int32_t,
                          std::int32_t, bool multiLine)
{
    CGalleryIterator* iterator = BoundIterator();
    if (!iterator) return;
    CVariant value;
    const bool hasValue = iterator->GetVariableByName(variable, value) && !value.IsEmpty();
    const bool galleryWide = variable.Left(static_cast<int>(std::size(kGalleryObjectPrefix)) - 1) ==
                             kGalleryObjectPrefix;
    const CString shown = hasValue ? value.ToText() : elementHtml;
    CDlgEditTextPropertyLogic dialog(title, shown, galleryWide, multiLine);
    if (!m_dialogs.EditText(dialog)) return;
    // Without a value the page shows the layout's stand-in (a prompt such as
    // "Add a caption", or a default): taken unchanged it is no text of the
    // user's, and stored it would be published as one.
    if (!hasValue && dialog.GetText() == shown) return;
    iterator->SetVariableByName(variable, CVariant(dialog.GetText()));
    Notify(HINT_TEXT_EDITED);
}

void CViewPages::EditReference(const CString& title, const CString& urlVariable, const CString& textVariable)
{
    CGalleryIterator* iterator = BoundIterator();
    if (!iterator) return;
    CVariant url;
    CVariant text;
    iterator->GetVariableByName(urlVariable, url);
    iterator->GetVariableByName(textVariable, text);
    CDlgEditHrefLogic dialog(title, url.ToText(), text.ToText());
    if (!m_dialogs.EditReference(dialog)) return;
    iterator->SetVariableByName(urlVariable, CVariant(dialog.GetUrl()));
    iterator->SetVariableByName(textVariable, CVariant(dialog.GetText()));
    Notify(HINT_TEXT_EDITED);
}

void CViewPages::LoadURL(const CString& url)
{
    Notify(HINT_LINK_FOLLOWED, url);
}
