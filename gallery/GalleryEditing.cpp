#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "core/NumberText.h"
#include "core/Paths.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryManager.h"
#include "gallery/GalleryPictureInfo.h"
#include "gallery/GalleryStrings.h"

namespace {

// The catalog entry that answers to the key (FindCatalogEntry); else the
// first.
template <typename Catalog>
typename Catalog::iterator FindCatalogEntryOrFirst(Catalog& catalog, const CString& key,
                                                const CDescriptorFolders& folders)
{
    const auto found = FindCatalogEntry(catalog, key, folders);
    return found != catalog.end() ? found : catalog.begin();
}

// a × b ÷ c rounded to the nearest integer, halves away from zero; c must
// not be 0. Results that do not fit an int give -1.
int MulDiv(int a, int b, int c)
{
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    std::int64_t quotient = product / c;
    const std::int64_t remainder = product % c;
    if (2 * (remainder < 0 ? -remainder : remainder) >= (c < 0 ? -static_cast<std::int64_t>(c) : c))
        quotient += (product < 0) != (c < 0) ? -1 : 1;
    if (quotient < INT32_MIN || quotient > INT32_MAX) return -1;
    return static_cast<int>(quotient);
}

bool IsAllDigits(const CString& text)
{
    if (text.IsEmpty()) return false;
    return std::all_of(text.str().begin(), text.str().end(), IsDigit);
}

// A gallery index written in a link: decimal digits only, within 32 bits.
bool ParseLinkIndex(const CString& text, int& index)
{
    if (!IsAllDigits(text)) return false;
    std::int32_t value = 0;
    if (ParseInt32(text.str(), value) != ENumberParse::Ok) return false;
    index = value;
    return true;
}

int NormalizeRotation(int quarterTurns)
{
    return ((quarterTurns % 4) + 4) % 4;
}

} // namespace

// --- Template, style and page --------------------------------------------------

void CGallery::SetTemplate(const CString& key)
{
    if (m_templates->empty()) return;
    // A layout of that key that could not be read is not replaced by another.
    m_manager->CheckTemplateKey(key);
    const TemplatePosition chosen = FindCatalogEntryOrFirst(*m_templates, key, m_manager->GetTemplateFolders());
    // A template without pages has no first page to show.
    if (chosen->second.GetPages().empty()) return;

    const TemplatePosition old = m_currentTemplate;
    const CString oldFile = GetCurrentPageFile();
    CGalleryTemplate& now = chosen->second;
    // A page record whose file cannot be a page raises here, before
    // anything has changed.
    if (!now.HasPage(oldFile)) SetTemplatePage(now.GetPages().front().GetFile());
    m_currentTemplate = chosen;
    m_namedTemplate.Empty();
    m_absentTemplatePage.Empty();
    // What the file gave every page of the layout that was away, it gives
    // every page of the one that takes its place.
    for (const CGalleryTemplatePage& page : now.GetPages())
        for (const auto& [name, value] : m_absentAdvertisements) m_advertisements[page.GetFile()][name] = value;
    m_absentAdvertisements.clear();

    const CString newFile = GetCurrentPageFile();
    if (old->second.HasPage(oldFile) && now.HasPage(newFile))
    {
        const int newPerPage = GetPicturesPerPage(now, now.FindPage(newFile));
        const int oldPerPage = GetPicturesPerPage(old->second, old->second.FindPage(oldFile));
        // About the same pictures stay in view.
        if (newPerPage != 0) m_currentPage = std::max(0, MulDiv(oldPerPage, m_currentPage, newPerPage));
    }
    else
    {
        m_currentPage = 0;
    }
}

void CGallery::SetStyle(const CString& key)
{
    if (m_styles->empty()) return;
    ShowStyle(key);
    // The key as given, not the one that stands in for it: a style that is
    // away, or spelt otherwise, shows again as its own once it answers.
    if (!m_pageBase.IsEmpty()) m_pageStyles[m_pageBase] = key;
    m_namedStyle = key == GetCurrentStyleKey() ? CString() : key;
}

void CGallery::ShowStyle(const CString& key)
{
    if (m_styles->empty()) return;
    m_manager->CheckStyleKey(key);
    const StylePosition found = FindCatalogEntry(*m_styles, key, m_manager->GetStyleFolders());
    m_currentStyle = found != m_styles->end() ? found : m_styles->begin();
}

bool CGallery::SetTemplatePage(const CString& name)
{
    const int dot = name.Find(L'.');
    if (dot < 0)
    {
        throw CTemplateParsingException(LoadStringText(IDS_TEMPLATE_PARSING_ERROR),
                                        CFormattedString(LoadStringText(IDS_TEMPLATE_PAGE_WITHOUT_EXTENSION), name),
                                        LoadStringText(IDS_CONTACT_TEMPLATE_DEVELOPER));
    }
    if (name == m_templatePage) return false;
    m_pageBase = name.Left(dot);
    m_pageExtension = name.Mid(dot);
    m_templatePage = name;
    return true;
}

void CGallery::ClearTemplatePage()
{
    m_templatePage.Empty();
    m_pageBase.Empty();
    m_pageExtension.Empty();
}

void CGallery::SelectMultipageTemplate()
{
    for (const auto& [key, candidate] : *m_templates)
    {
        const auto& pages = candidate.GetPages();
        if (std::any_of(pages.begin(), pages.end(), [](const CGalleryTemplatePage& p) { return p.IsMultipage(); }))
        {
            SetTemplate(key);
            return;
        }
    }
}

bool CGallery::FollowGalleryLink(const CString& link)
{
    const int first = link.Find(L'/');
    if (first < 0) return false;
    const int last = link.ReverseFind(L'/');
    int index = -1;
    if (first == last)
    {
        if (link.Left(3) == L"../")
            index = m_manager->GetRootGalleryIndex();
        else if (!ParseLinkIndex(link.Left(first), index))
            return false;
    }
    else if (!ParseLinkIndex(link.Mid(first + 1, last - first - 1), index))
    {
        return false;
    }
    // The index comes from a page: a gallery the project does not hold is
    // no link target.
    if (!m_manager->GetGallery(index)) return false;
    m_manager->SetCurrentGallery(index);
    return true;
}

bool CGallery::FollowLink(const CString& link, bool& styleChanged, bool& galleryChanged)
{
    if (FollowGalleryLink(link))
    {
        styleChanged = true;
        galleryChanged = true;
        return true;
    }
    styleChanged = false;

    // Everything is checked before anything changes: a link the gallery
    // does not take leaves the page, the style and the query as they were.
    const int question = link.Find(L'?');
    const CString query = question < 0 ? CString() : link.Mid(question);
    const CString pageLink = question < 0 ? link : link.Left(question);
    CString base;
    CString extension;
    int number = 0;
    if (!SplitPageFileName(pageLink, base, number, extension)) return false;
    const CString file = base + extension;
    CGalleryTemplate& current = GetCurrentTemplate();
    if (!current.HasPage(file)) return false;
    // A page number beyond the pictures is no page of the site.
    if (number > 0)
    {
        const int perPage = GetPicturesPerPage(current, current.FindPage(file));
        if (perPage <= 0 || number > (GetPictureCount() - 1) / perPage) return false;
    }

    m_navigationQuery = query;
    const auto notedEntry = m_pageStyles.find(m_pageBase);
    const CString noted = notedEntry != m_pageStyles.end() ? notedEntry->second : CString();
    const bool hadNoted = notedEntry != m_pageStyles.end();
    if (SetTemplatePage(file))
    {
        const auto own = m_pageStyles.find(m_pageBase);
        if (own != m_pageStyles.end())
        {
            const CString style = own->second;
            ShowStyle(style);
            styleChanged = !hadNoted || style != noted;
        }
    }
    m_currentPage = number;
    return true;
}

bool CGallery::GetPageFileName(int index, const CString& templatePageFile, CString& name)
{
    if (!IsPictureIndex(index)) return false;
    if (const CGalleryPictureInfo* item = GetSubGalleryPicture(index))
    {
        // Every gallery but the root lives in a folder named by its index
        // directly under the root's folder.
        const CString up = GetOwnIndex() != m_manager->GetRootGalleryIndex() ? L"../" : L"";
        CString base;
        CString extension;
        item->GetGallery().GetLinkedPage(base, extension);
        name = up + CString(std::to_wstring(item->GetGalleryIndex())) + L"/" + base + extension;
        return true;
    }
    CGalleryTemplate& current = GetCurrentTemplate();
    if (!current.HasPage(templatePageFile)) return false;
    if (index == 0)
    {
        name = templatePageFile;
        return true;
    }
    CString base;
    CString extension;
    int ignored = 0;
    if (!SplitPageFileName(templatePageFile, base, ignored, extension)) return false;
    const int perPage = GetPicturesPerPage(current, current.FindPage(templatePageFile));
    if (perPage == 0) return true;
    const int page = index / perPage;
    name = base + (page != 0 ? CString(std::to_wstring(page)) : CString()) + extension;
    return true;
}

void CGallery::GoToPicture(const CString& path)
{
    GoToPictureIndex(m_pictures.IndexOf(path));
}

void CGallery::GoToPictureIndex(int index)
{
    if (!IsPictureIndex(index)) return;
    // A page without picture slots has one page only: it stays.
    const int perPage = GetCurrentPicturesPerPage();
    if (perPage > 0) m_currentPage = index / perPage;
}

// --- Visibility ----------------------------------------------------------------

CGallery::ElementVisibility& CGallery::GetPageVisibility()
{
    return m_pageVisibility[GetCurrentPageFile()];
}

bool CGallery::IsElementVisible(const CString& element)
{
    const bool visible = GetPageVisibility().try_emplace(element, true).first->second;
    m_renderedElements[element] = visible;
    return visible;
}

void CGallery::SetPageVisibility(const ElementVisibility& visibility)
{
    ElementVisibility& page = GetPageVisibility();
    for (const auto& [element, visible] : visibility) page[element] = visible;
    m_renderedElements = visibility;
}

// --- Pictures and sub-galleries ---------------------------------------------------

void CGallery::AddPicture(const CString& path)
{
    const auto isPath = [&path](const CAbsentPicture& absent) { return absent.m_path == path; };
    const auto kept = std::find_if(m_absentPictures.begin(), m_absentPictures.end(), isPath);
    if (kept != m_absentPictures.end() && !m_pictures.Find(path))
        RestoreAbsentPicture(static_cast<std::size_t>(kept - m_absentPictures.begin()));
    else
        UpdateCover(IndexOfItem(m_pictures.AddFile(path, 0, IsAddToFront())));
    // A file that is back, added again: the item listed now is the one the
    // user keeps, and deleting it later deletes it for good.
    std::erase_if(m_absentPictures, isPath);
}

void CGallery::DeletePicture(int index)
{
    if (!IsPictureIndex(index)) return;
    if (CGalleryPictureInfo* item = GetSubGalleryPicture(index))
    {
        m_manager->DeleteGallery(item->GetGalleryIndex());
        // The project removed the item through RemoveChildGallery, which
        // has brought the cover up to date already.
        if (m_subGalleryItems.count(item) == 0) return;
    }
    else
    {
        MoveAbsentPictures(PlaceAfter(index), PlaceAfter(index - 1));
        m_pictures.RemoveAt(index);
    }
    UpdateCover(index);
}

void CGallery::SwapPictures(int first, int second)
{
    if (!IsPictureIndex(first) || !IsPictureIndex(second)) return;
    m_pictures.Swap(first, second);
    UpdateCover(std::min(first, second));
}

void CGallery::RotatePicture(int index, bool clockwise)
{
    if (!IsPictureIndex(index)) return;
    CPictureInfo* const item = m_pictures.GetAt(index);
    item->SetRotation(NormalizeRotation(item->GetRotation() + (clockwise ? 1 : -1)));
    UpdateCover(index);
}

CGalleryPictureInfo* CGallery::AddChildGallery(int galleryIndex)
{
    return AddChildGallery(galleryIndex, IsAddToFront());
}

CGalleryPictureInfo* CGallery::AddChildGallery(int galleryIndex, bool addToFront)
{
    for (CGalleryPictureInfo* item : m_subGalleryItems)
        if (item->GetGalleryIndex() == galleryIndex) return item;
    CGallery* const child = m_manager->GetGallery(galleryIndex);
    // A gallery inside itself would make every cover update climb for ever.
    if (!child || child == this) return nullptr;

    auto made = std::make_unique<CGalleryPictureInfo>(*child, galleryIndex);
    CGalleryPictureInfo* const item = made.get();
    // The list keys the item by the child's cover and replaces an item of
    // the same key: a sub-gallery item replaced so would stay in the set.
    const CString cover = item->GetPath();
    for (const CGalleryPictureInfo* other : m_subGalleryItems)
        if (other->GetPath() == cover) return nullptr;
    m_pictures.Add(std::move(made), addToFront);
    m_subGalleryItems.insert(item);
    UpdateCover(IndexOfItem(item));
    return item;
}

void CGallery::RemoveChildGallery(int galleryIndex)
{
    for (CGalleryPictureInfo* item : m_subGalleryItems)
    {
        if (item->GetGalleryIndex() != galleryIndex) continue;
        const int index = IndexOfItem(item);
        if (index >= 0) MoveAbsentPictures(PlaceAfter(index), PlaceAfter(index - 1));
        m_subGalleryItems.erase(item);
        if (index >= 0) m_pictures.RemoveAt(index);
        UpdateCover(index);
        return;
    }
}

void CGallery::MovePictureToNewSubGallery(int index)
{
    if (!IsPictureIndex(index) || GetSubGalleryPicture(index)) return;
    const bool addToFront = IsAddToFront();
    const CPlace picturePlace = PlaceAfter(index);
    std::unique_ptr<CPictureInfo> picture = m_pictures.RemoveAt(index);
    const int galleryIndex = m_manager->AddGallery();
    CGalleryPictureInfo* const item = AddChildGallery(galleryIndex);
    CGallery* const child = m_manager->GetGallery(galleryIndex);
    if (!item || !child)
    {
        // The project made no usable gallery: the picture goes back.
        m_pictures.MoveTo(m_pictures.Add(std::move(picture), false), index);
        return;
    }
    child->m_pictures.Add(std::move(picture), addToFront);
    // The new sub-gallery shows the picture on its cover, not the "new
    // gallery" image; the changed cover re-files its item here.
    child->UpdateCover(0);
    m_pictures.MoveTo(item, index);
    MoveAbsentPictures(picturePlace, PlaceAfter(index));
    UpdateCover(index);
}

void CGallery::OnChildCoverChanged(const CString& oldPath)
{
    const CPictureInfo* const item = m_pictures.Find(oldPath);
    if (!item) return;
    m_pictures.UpdateKey(oldPath);
    UpdateCover(IndexOfItem(item));
}

// --- Entries that are away -------------------------------------------------------

CGallery::CPlace CGallery::PlaceAfter(int index) const
{
    CPlace place;
    if (!IsPictureIndex(index)) return place;
    if (const CGalleryPictureInfo* item = GetSubGalleryPicture(index))
    {
        place.m_kind = CPlace::EKind::SubGallery;
        place.m_galleryIndex = item->GetGalleryIndex();
        return place;
    }
    place.m_kind = CPlace::EKind::File;
    place.m_path = m_pictures.GetAt(index)->GetPath();
    return place;
}

void CGallery::RestoreAbsentPicture(std::size_t kept)
{
    // The entry the project kept comes back where it was, with its caption,
    // variables, addition date and angle, as a load would have shown it.
    const CAbsentPicture& absent = m_absentPictures[kept];
    CPictureInfo* const item = m_pictures.AddFile(absent.m_path, absent.m_angle, false);
    for (const auto& [name, value] : absent.m_variables) item->GetVariables().SetVariable(name, value);
    int index = absent.m_after.m_kind == CPlace::EKind::Front ? 0 : m_pictures.GetCount() - 1;
    for (int i = 0; index != 0 && i < m_pictures.GetCount() - 1; ++i)
    {
        if (PlaceAfter(i) != absent.m_after) continue;
        index = i + 1;
        break;
    }
    m_pictures.MoveTo(item, index);
    // The entries kept after the same item that the file listed after this
    // one follow it from now on, so that a save keeps the file's order.
    const CPlace restored = PlaceAfter(index);
    for (std::size_t later = kept + 1; later < m_absentPictures.size(); ++later)
        if (m_absentPictures[later].m_after == absent.m_after) m_absentPictures[later].m_after = restored;
    UpdateCover(index);
}

void CGallery::MoveAbsentPictures(const CPlace& from, const CPlace& to)
{
    for (CAbsentPicture& absent : m_absentPictures)
        if (absent.m_after == from) absent.m_after = to;
}

void CGallery::GetMissingPictures(std::vector<CString>& paths) const
{
    for (const CAbsentPicture& absent : m_absentPictures)
        if (!IsListedAgain(absent)) paths.push_back(absent.m_path);
}

void CGallery::GetMissingStyleKeys(std::vector<CString>& keys) const
{
    const auto add = [&](const CString& key) {
        if (key.IsEmpty() || std::find(keys.begin(), keys.end(), key) != keys.end()) return;
        if (IsStyleAway(key)) keys.push_back(key);
    };
    add(m_namedStyle);
    for (const auto& [pageBase, styleKey] : m_pageStyles) add(styleKey);
}

CString CGallery::GetShownMissingStyleKey() const
{
    const auto own = m_pageStyles.find(m_pageBase);
    const CString& key = own != m_pageStyles.end() ? own->second : m_namedStyle;
    return !key.IsEmpty() && IsStyleAway(key) ? key : CString();
}

bool CGallery::IsStyleAway(const CString& key) const
{
    return IsDescriptorAway(*m_styles, key, m_manager->GetStyleFolders());
}

bool CGallery::IsTemplateAway() const
{
    if (m_namedTemplate.IsEmpty()) return false;
    const CDescriptorFolders& folders = m_manager->GetTemplateFolders();
    return IsDescriptorAway(*m_templates, m_namedTemplate, folders) ||
           FindCatalogEntry(*m_templates, m_namedTemplate, folders) != m_currentTemplate;
}
