#include "views/ViewGalleries.h"
#include "views/PageResources.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <variant>
#include <sstream>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/NumberText.h"
#include "core/Resources.h"
#include "core/TraceLog.h"
#include "effects/ImageEffectSource.h"
#include "effects/ImageTransform.h"
#include "gallery/CoverCache.h"
#include "gallery/CoverWorkers.h"
#include "gallery/Gallery.h"
#include "generation/HtmlText.h"
#include "generation/PreviewCache.h"
#include "generation/PreviewHtml.h"
#include "generation/ScriptResource.h"
#include "views/GalleryTreeNode.h"

namespace
{

constexpr unsigned IDS_GALLERY_TREE = 239;
constexpr unsigned IDS_SECTIONS = 240;
constexpr unsigned IDS_SECTION = 241;

// Command, highlighted picture, tooltip; the short menu is the first two.
constexpr CPictureMenuEntry kCardMenu[] = {
    {kCommandAddParentGallery, 297, 166},
    {kCommandAddChildGallery, 300, 167},
    {kCommandRemoveGallery, 287, 157},
};
constexpr size_t kShortMenuSize = 2;

// Escaped for the page but free to wrap in a narrow pane.
std::string Escaped(const CString& text)
{
    std::string utf8 = text.ToUtf8();
    EscapeHtmlAttribute(utf8);
    return utf8;
}

} // namespace

void CGalleriesPictureMenuCommandGenerator::WriteCommand(int command, const char*, std::string& out) const
{
    switch (command)
    {
    case kCommandRemoveGallery:
        out += "RemoveGallery";
        break;
    case kCommandAddChildGallery:
        out += "AddChildGallery";
        break;
    case kCommandAddParentGallery:
        out += "AddParentGallery";
        break;
    default:
        return;
    }
    out += "(" + std::to_string(m_galleryIndex) + ")";
}

CPictureMenuTables CViewGalleries::GetMenuTables() { return {kCardMenu, std::span(kCardMenu, kShortMenuSize)}; }

CViewGalleries::CViewGalleries(CHTMLPageHost& host, CViewNotifier& notifier)
    : m_host(host), m_notifier(notifier), m_frameImages(GetProcessTempFolder().GetPath())
{
}

const CPictureMenu& CViewGalleries::CardMenu(bool shortMenu)
{
    if (!m_menusMade)
    {
        m_fullMenu.Create(m_menuImages.GetPath(), kCardMenu);
        m_shortMenu.Create(m_menuImages.GetPath(), std::span(kCardMenu, kShortMenuSize));
        m_menusMade = true;
    }
    return shortMenu ? m_shortMenu : m_fullMenu;
}

void CViewGalleries::SetPaneSize(int clientWidth, int clientHeight, int scrollBarWidth)
{
    const CGalleriesGridGeometry before = GetGalleriesGridGeometry(m_clientWidth, m_clientHeight, m_scrollBarWidth);
    m_clientWidth = clientWidth;
    m_clientHeight = clientHeight;
    m_scrollBarWidth = scrollBarWidth;
    const CGalleriesGridGeometry after = GetGalleriesGridGeometry(m_clientWidth, m_clientHeight, m_scrollBarWidth);
    if (m_project && (before.cellWidth != after.cellWidth || before.cellHeight != after.cellHeight)) Draw(*m_project);
}

void CViewGalleries::UpdateView(int hint, CGalleryProject* project)
{
    m_project = project;
    if (!project) return;
    if ((hint & HINT_VIEW_GALLERIES) != 0 || ShownCoversChanged(*project)) Draw(*project);
}

bool CViewGalleries::ShownCoversChanged(CGalleryProject& project) const
{
    // A gallery's cover file is named by the pictures it shows, so a cover
    // of other pictures has another path.
    for (const auto& [index, cover] : m_shownCovers)
    {
        CGallery* gallery = project.GetGalleryAt(index);
        if (!gallery || gallery->GetThumbnailPath() != cover) return true;
    }
    return false;
}

void CViewGalleries::UpdateProject(int code, std::intptr_t argument, CGalleryProject* project)
{
    UpdateProject(code, CNotificationArgument(static_cast<std::int32_t>(argument)), project);
}

void CViewGalleries::UpdateProject(int code, const CNotificationArgument& argument, CGalleryProject* project)
{
    if (!project) return;
    if (code == HINT_COVER_MADE)
    {
        // Covers of cards no longer shown, and those no card waits for, are
        // of no concern here.
        const CString* cover = std::get_if<CString>(&argument);
        if (cover && m_awaitedCovers.count(*cover) != 0) Draw(*project);
        return;
    }
    const std::int32_t index = NotificationNumber(argument);
    switch (code)
    {
    case HINT_CURRENT_GALLERY_CHANGED:
        project->SetCurrentGallery(index);
        break;
    case HINT_GALLERY_REMOVED:
        project->DeleteGallery(index);
        break;
    case HINT_PARENT_GALLERY_ADDED:
        project->InsertParentGallery(index);
        break;
    case HINT_CHILD_GALLERY_ADDED:
        project->AddSubGallery(index);
        break;
    default:
        break;
    }
    CGalleryProjectConsumer::UpdateProject(code, 0, project);
}

// --- Commands ------------------------------------------------------------------

void CViewGalleries::Command(std::int32_t galleryIndex, int code, const char* name)
{
    // Only a gallery of a card on the page shown: a stale page or a hand-made
    // call must not reach the project with an index it never showed.
    if (m_shownGalleries.count(galleryIndex) == 0)
    {
        Trace(CFormattedString(L"CViewGalleries: %s(%d) names no card of the page shown; ignored", CString(name),
                               galleryIndex));
        return;
    }
    m_notifier.Notify(CViewNotification{IDC_GALLERIES_VIEW, code, galleryIndex});
}

void CViewGalleries::AddChildGallery(std::int32_t galleryIndex)
{
    Command(galleryIndex, HINT_CHILD_GALLERY_ADDED, "AddChildGallery");
}

void CViewGalleries::AddParentGallery(std::int32_t galleryIndex)
{
    Command(galleryIndex, HINT_PARENT_GALLERY_ADDED, "AddParentGallery");
}

void CViewGalleries::RemoveGallery(std::int32_t galleryIndex)
{
    Command(galleryIndex, HINT_GALLERY_REMOVED, "RemoveGallery");
}

void CViewGalleries::SetCurrentGallery(std::int32_t galleryIndex)
{
    Command(galleryIndex, HINT_CURRENT_GALLERY_CHANGED, "SetCurrentGallery");
}

void CViewGalleries::LoadURL(const CString& url)
{
    const CString prefix(L"gl_");
    if (url.GetLength() <= prefix.GetLength() || url.Left(prefix.GetLength()) != prefix) return;
    std::int32_t n = 0;
    const CString digits = url.Mid(prefix.GetLength());
    if (digits.FindOneOf(L" \t+") >= 0 || ParseInt32(digits.str(), n) != ENumberParse::Ok)
    {
        Trace(CString(L"CViewGalleries: link is not a gallery: ") + url);
        return;
    }
    SetCurrentGallery(n);
}

// --- Drawing -------------------------------------------------------------------

void CViewGalleries::Draw(CGalleryProject& project)
{
    const CBusyScope busy(m_busy);
    const CGalleriesGridGeometry geometry = GetGalleriesGridGeometry(m_clientWidth, m_clientHeight, m_scrollBarWidth);
    std::unique_ptr<CGalleryTreeNode> tree = CGalleryTreeNode::Build(project);
    // A current gallery outside the tree: the root stands in for it.
    CGalleryTreeNode* current = tree ? tree->Find(project.GetCurrentGalleryIndex()) : nullptr;
    if (!current) current = tree.get();
    const int count = tree ? tree->CountNodes() : 0;

    std::ostringstream out;
    WriteResourceToStream(IDR_PAGE_START, out);
    WritePreviewSecurityPolicy(out);
    WriteScriptResource("Preview", out);
    out << "</head>\n<body>\n";
    out << "<table cellpadding=0 cellspacing=0 border=0 width=" << 3 * geometry.cellWidth
        << " height=" << 3 * geometry.cellHeight << " bgcolor=" << kGridBackground << ">\n";
    out << "<tr><th colspan=3 align=left>" << Escaped(LoadStringText(IDS_GALLERY_TREE)) << " ( " << count << " "
        << Escaped(LoadStringText(count == 1 ? IDS_SECTION : IDS_SECTIONS)) << " )</th></tr>\n";

    m_shownGalleries.clear();
    m_shownCovers.clear();
    m_awaitedCovers.clear();
    m_fittedHolds.clear();
    std::array<CGalleryTreeNode*, 9> grid{};
    if (current) grid = GetGalleriesGrid(*current);
    for (int row = 0; row < 3; ++row)
    {
        out << (row == 0 ? "\n" : "</tr>\n") << "<tr height=" << geometry.cellHeight << ">";
        for (int column = 0; column < 3; ++column)
        {
            CGalleryTreeNode* node = grid[static_cast<size_t>(row * 3 + column)];
            WriteCard(out, project, node, node && node == current, geometry);
        }
    }
    out << "</tr>\n</table></body></html>\n";
    m_host.Load(out.str());
}

void CViewGalleries::WriteCard(std::ostream& out, CGalleryProject& project, CGalleryTreeNode* node, bool current,
                               const CGalleriesGridGeometry& geometry)
{
    if (!node)
    {
        WriteGalleryCard(out, geometry, 0, false, std::string(), m_frameImages);
        return;
    }
    m_shownGalleries.insert(node->GetGalleryIndex());
    WriteGalleryCard(out, geometry, GetCardFlags(*node), current, WriteCover(project, *node, geometry),
                     m_frameImages);
}

std::string CViewGalleries::WriteCover(CGalleryProject& project, CGalleryTreeNode& node,
                                       const CGalleriesGridGeometry& geometry)
{
    const std::string id = "gl_" + std::to_string(node.GetGalleryIndex());
    std::ostringstream out;
    const CPictureMenu& menu = CardMenu(UsesShortMenu(node));
    menu.Write(out, id.c_str(), CGalleriesPictureMenuCommandGenerator(node.GetGalleryIndex()));
    out << "<a href=\"" << id << "\">";
    try
    {
        const CString cover = node.GetGallery()->GetThumbnailPath();
        m_shownCovers[node.GetGalleryIndex()] = cover;
        const CString fitted = GetFittedCover(project, cover, geometry);
        if (fitted.IsEmpty())
        {
            // Until the cover is made: a plain box of the cover's place,
            // which selects the gallery and opens its menu as the cover does.
            // Covers are 4:3.
            const int width = std::min(geometry.coverWidth, geometry.coverHeight * 4 / 3);
            out << "<div class=pending id=\"" << id << "\" style=\"width:" << width << "px;height:" << width * 3 / 4
                << "px;margin:auto;background-color:#e4e9f1\"";
            CPictureMenu::WriteTrigger(out, id.c_str());
            out << "></div>";
        }
        else
        {
            out << "<img id=\"" << id << "\" src=\"" << LocalFileAddress(fitted) << "\"";
            CPictureMenu::WriteTrigger(out, id.c_str());
            out << ">";
        }
    }
    catch (const CExceptionBase& e)
    {
        // A cover that cannot be read: the card shows why and stays usable.
        // The card's box sets no line height (the cover and its menu sit
        // flush), so the text sets its own, and scrolls within the cover's
        // place when it is longer.
        out << "<div class=error id=\"" << id << "\" style=\"box-sizing:border-box;line-height:normal;max-width:"
            << geometry.coverWidth << "px;max-height:" << geometry.coverHeight << "px;overflow:auto\"";
        CPictureMenu::WriteTrigger(out, id.c_str());
        out << ">" << Escaped(e.GetWhat()) << "</div>";
        m_notifier.Notify(CViewNotification{IDC_GALLERIES_VIEW, HINT_PICTURE_NOT_READ, CGenericException::Describe(e)});
    }
    out << "</a>";
    return out.str();
}

CString CViewGalleries::GetFittedCover(CGalleryProject& project, const CString& cover,
                                       const CGalleriesGridGeometry& geometry)
{
    // A cover's name says what it is made of, and the fitted copy's name
    // adds its size: one made at an earlier drawing or an earlier run is
    // this picture, and is used again.
    const CImageEffectResize fit(geometry.coverWidth, geometry.coverHeight, true, false);
    const CString fitted = fit.GetResultFileName(cover);
    m_fittedHolds.emplace_back(fitted);
    // One cut short by a crash is made again as one gone.
    if (IsCachedPictureThere(fitted))
    {
        KeepCover(fitted);
        return fitted;
    }
    // The program's own picture of a new gallery, which its working folder
    // could not keep (a full disk, told once): no picture of the user's to
    // tell of, nor one to copy; the card keeps its place.
    if (IsWorkingFileGone(cover)) return CString();
    for (const CString& made : {cover, fitted})
        if (const std::optional<CGenericException> failure = GetCoverFailure(made)) throw *failure;
    // The cache could not keep the copy (a full disk, where the cache stands
    // in too): the card keeps its place, and the copy is not asked for again
    // at each drawing its failure brings. The user hears of the disk once.
    if (GetCacheFailure(fitted)) return CString();
    CCoverOrder order;
    order.target = fitted;
    order.inputs.push_back(cover);
    order.make = [cover, width = geometry.coverWidth, height = geometry.coverHeight](const CString& target) {
        CImageEffectSource source = ReadSourcePicture(cover);
        CImageEffectResize(width, height, true, false).Apply(source);
        SaveCachedPicture(source, target);
    };
    // Without workers the copy is made here and now.
    project.MakeCover(std::move(order), true);
    if (IsCachedPictureThere(fitted)) return fitted;
    m_awaitedCovers.insert(fitted);
    return CString();
}
