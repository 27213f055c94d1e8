#include "gallery/Gallery.h"

#include <filesystem>
#include <initializer_list>
#include <string>

#include "core/Exceptions.h"
#include "core/FileSystemPath.h"
#include "core/Paths.h"
#include "core/TempFolder.h"
#include "gallery/GalleryManager.h"
#include "gallery/GalleryPictureInfo.h"
#include "generation/HtmlText.h"

namespace {

CString ToDecimal(int value)
{
    return CString(std::to_wstring(value));
}

bool IsName(const CString& name, const wchar_t* known)
{
    return EqualsNoCase(name.str(), known);
}

} // namespace

bool CGallery::PageKeyLess::operator()(const std::pair<CString, int>& a, const std::pair<CString, int>& b) const
{
    const int order = CompareUtf16Ordinal(a.first.str(), b.first.str());
    if (order != 0) return order < 0;
    return a.second < b.second;
}

CGallery::CGallery(CGalleryTemplateCatalog& templates, CGalleryStyleCatalog& styles, CGalleryManager& manager)
    : m_templates(&templates), m_styles(&styles), m_manager(&manager)
{
    // The project always loads the program's own layouts and styles before
    // it makes a gallery, and that load fails when it finds none; without
    // them a gallery could answer nothing.
    if (templates.empty() || styles.empty()) THROW_UNEXPECTED(L"A gallery needs at least one template and one style.");
    m_currentTemplate = templates.begin();
    m_currentStyle = styles.begin();
    for (auto style = styles.begin(); style != styles.end(); ++style)
    {
        if (style->second.IsDefault())
        {
            m_currentStyle = style;
            break;
        }
    }
}

CGallery::~CGallery() = default;

int CGallery::GetCurrentPage(CString& base, CString& extension) const
{
    // A gallery whose pages nobody has followed yet shows its layout's first
    // page; the page links are built from its name, so they work from the start.
    GetLinkedPage(base, extension);
    return m_currentPage;
}

CString CGallery::GetTemplatePagePath() const
{
    return GetCurrentTemplate().GetPagePath(m_templatePage);
}

void CGallery::ParseTemplatePage(CCompoundTemplateSection& root) const
{
    GetCurrentTemplate().ParsePage(m_templatePage, root);
}

CGalleryTemplatePage& CGallery::GetCurrentPageRecord() const
{
    return GetCurrentTemplate().FindPage(m_templatePage);
}

int CGallery::GetCurrentPicturesPerPage()
{
    return GetPicturesPerPage(GetCurrentTemplate(), GetCurrentPageRecord());
}

CPictureInfo* CGallery::GetPicture(int index) const
{
    return IsPictureIndex(index) ? m_pictures.GetAt(index) : nullptr;
}

CGalleryPictureInfo* CGallery::GetSubGalleryPicture(int index) const
{
    if (!IsPictureIndex(index)) return nullptr;
    auto* const item = dynamic_cast<CGalleryPictureInfo*>(m_pictures.GetAt(index));
    return item && m_subGalleryItems.count(item) != 0 ? item : nullptr;
}

void CGallery::GetChildGalleries(std::set<int>& indices) const
{
    for (const CGalleryPictureInfo* item : m_subGalleryItems) indices.insert(item->GetGalleryIndex());
}

bool CGallery::IsAddToFront() const
{
    return GetCurrentPageRecord().IsAddToFront();
}

int CGallery::IndexOfItem(const CPictureInfo* item) const
{
    for (int i = 0; i < m_pictures.GetCount(); ++i)
        if (m_pictures.GetAt(i) == item) return i;
    return -1;
}

int CGallery::GetOwnIndex() const
{
    return m_manager->GetGalleryIndex(this);
}

CGallery* CGallery::GetParent(int& parentIndex) const
{
    CGallery* const parent = m_manager->GetParentGallery(GetOwnIndex());
    parentIndex = parent ? m_manager->GetGalleryIndex(parent) : -1;
    return parent;
}

CGallery::Advertisements& CGallery::GetPageAdvertisements()
{
    return m_advertisements[GetCurrentPageFile()];
}

CString CGallery::GetThumbnailPath()
{
    if (m_coverPath.IsEmpty()) m_coverPath = MakeNewGalleryCover();
    return m_coverPath;
}

CString CGallery::MakeNewGalleryCover() const
{
    CString fileName;
    fileName.Format(L"orv%d.png", GetOwnIndex());
    // The image never changes: a file already there is the same picture.
    return GetProcessTempFolder().ExtractResource(L"new_gallery", L"png", fileName, false);
}

// --- Style folders and moved pictures ----------------------------------------

void CGallery::GetStyleFolders(std::vector<CStyleFolder>& folders) const
{
    const auto add = [&folders](const CStyleFolder& folder) {
        for (const CStyleFolder& known : folders)
            if (known.GetPath() == folder.GetPath()) return;
        folders.push_back(folder);
    };
    for (const auto& [pageBase, styleKey] : m_pageStyles)
    {
        const auto style = FindCatalogEntry(*m_styles, styleKey, m_manager->GetStyleFolders());
        if (style != m_styles->end()) add(style->second.GetStyleFolder());
    }
    add(GetCurrentStyle().GetStyleFolder());
    add({GetProgramFolderPath(L"Styles") + L"/", L"Common"});
}

void CGallery::GetStyleFolders(CPathList& folders) const
{
    std::vector<CStyleFolder> styleFolders;
    GetStyleFolders(styleFolders);
    for (const CStyleFolder& folder : styleFolders) folders.AddUnique(folder.GetPath());
}

namespace {

bool IsRegularFile(const CString& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(ToFileSystemPath(path), error);
}

} // namespace

bool CGallery::FindMovedPicture(CString& path, const CString& folder)
{
    // Only the project folder and the folders directly inside it, and only
    // a folder of the name the picture stood in: camera names repeat in
    // every year's folder, and a file of the same name elsewhere is another
    // picture, not this one moved with its project. A search along other
    // folders (the system's search path, the parent through "..") could
    // bring an unrelated file into the project.
    const CString name = ExtractLastName(path);
    const CString namedFolder = ExtractLastName(GetParentFolder(path));
    for (const CString& part : {name, namedFolder})
        if (part.IsEmpty() || part == L"." || part == L"..") return false;
    CString base = folder;
    AddTrailingBackslash(base);
    for (const CString& candidate : {base + name, base + namedFolder + L"/" + name})
    {
        if (ExtractLastName(GetParentFolder(candidate)) != namedFolder || !IsRegularFile(candidate)) continue;
        path = candidate;
        return true;
    }
    return false;
}

// --- Template variables ------------------------------------------------------

const CGalleryStyle& CGallery::GetPageStyle(const CString& pageBase) const
{
    const auto own = m_pageStyles.find(pageBase);
    if (own != m_pageStyles.end())
    {
        const auto style = FindCatalogEntry(*m_styles, own->second, m_manager->GetStyleFolders());
        if (style != m_styles->end()) return style->second;
    }
    return GetCurrentStyle();
}

bool CGallery::GetStyleVariable(const CGalleryStyle& style, const CString& name, bool withCommon,
                                CVariant& out) const
{
    // While idle the previews load the style files where they lie, by their
    // file:// addresses; while generating, the pages refer to the copies the
    // run puts beside them.
    const bool idle = m_manager->IsIdle();
    if (IsName(name, L"css"))
        out = CVariant(style.GetCss());
    else if (IsName(name, L"styledir"))
        out = CVariant(idle ? CString::FromUtf8(LocalFileAddress(style.GetFolderPath() + L"/")) : style.GetFolder() + L"/");
    else if (IsName(name, L"stylesubdir"))
        out = CVariant(style.GetFolder());
    else if (withCommon && IsName(name, L"common_styledir"))
        out = CVariant(idle ? CString::FromUtf8(LocalFileAddress(GetProgramFolderPath(L"Styles") + L"/Common/"))
                            : CString(L"Common/"));
    else
        return false;
    return true;
}

bool CGallery::GetPageVariable(const CString& pageBase, int pageNumber, const CString& name, CVariant& out) const
{
    if (GetStyleVariable(GetPageStyle(pageBase), name, true, out)) return true;
    const auto page = m_pageVariables.find({pageBase, pageNumber});
    if (page == m_pageVariables.end()) return false;
    return page->second.GetVariable(name, out);
}

bool CGallery::GetVariable(const CString& object, const CString& name, CVariant& out)
{
    out.Clear();
    if (IsName(object, L"gallery"))
    {
        if (GetStyleVariable(GetPageStyle(m_pageBase), name, false, out)) return true;
        if (IsName(name, L"name"))
        {
            out = CVariant(GetName());
        }
        else if (IsName(name, L"layout_name"))
        {
            out = CVariant(GetCurrentTemplate().GetName());
        }
        else if (IsName(name, L"template_directory"))
        {
            out = CVariant(GetCurrentTemplate().GetFolderPath());
        }
        else if (IsName(name, L"parent_name"))
        {
            int parentIndex = -1;
            const CGallery* const parent = GetParent(parentIndex);
            out = CVariant(parent ? parent->GetName() : CString());
        }
        else if (IsName(name, L"parent_url"))
        {
            out = CVariant(GetParentUrl());
        }
        else if (IsName(name, L"root_url"))
        {
            out = CVariant(GetRootUrl());
        }
        else if (IsName(name, L"parent_path"))
        {
            out = CVariant(GetParentPath());
        }
        else
        {
            m_variables.GetVariable(name, out);
        }
        return true;
    }
    if (IsName(object, L"advertisement"))
    {
        out = CVariant(GetPageAdvertisements()[name]);
        return true;
    }
    if (IsName(object, L"content"))
    {
        m_pictures.GetVariable(name, out);
        return true;
    }
    if (IsName(object, L"page"))
    {
        GetPageVariable(m_pageBase, m_currentPage, name, out);
        return true;
    }
    return false;
}

void CGallery::SetVariable(const CString& object, const CString& name, const CVariant& value)
{
    if (IsName(object, L"gallery"))
        m_variables.SetVariable(name, value);
    else if (IsName(object, L"content"))
        m_pictures.SetVariable(name, value);
}

void CGallery::SetPageVariable(const CString& pageBase, int pageNumber, const CString& name, const CVariant& value)
{
    m_pageVariables[{pageBase, pageNumber}].SetVariable(name, value);
}

CString CGallery::GetName() const
{
    CVariant name;
    if (!m_variables.GetVariable(L"display_name", name) && !m_variables.GetVariable(L"name", name))
    {
        // A name is HTML, as the user typed it; the project's file name is
        // plain text that stands in for one. Blanks stay blanks (the name
        // wraps, and the text dialog shows the name as the file has it).
        std::string title = m_manager->GetTitle().ToUtf8();
        EscapeHtmlAttribute(title);
        return CString::FromUtf8(title);
    }
    return name.ToText();
}

void CGallery::GetLinkedPage(CString& base, CString& extension) const
{
    if (!m_templatePage.IsEmpty())
    {
        base = m_pageBase;
        extension = m_pageExtension;
        return;
    }
    // A gallery nobody has looked at yet has no page of its own; a link to
    // its folder alone would show a directory listing on a local site.
    const CString first = GetCurrentPageRecord().GetFile();
    const int dot = first.Find(L'.');
    base = dot < 0 ? first : first.Left(dot);
    extension = dot < 0 ? CString() : first.Mid(dot);
}

CString CGallery::GetParentUrl()
{
    int parentIndex = -1;
    CGallery* const parent = GetParent(parentIndex);
    CString base;
    CString extension;
    if (!parent)
    {
        GetLinkedPage(base, extension);
        return base + extension;
    }

    CString url = L"../";
    if (parentIndex != m_manager->GetRootGalleryIndex()) url += ToDecimal(parentIndex) + L"/";
    parent->GetLinkedPage(base, extension);
    url += base;
    // The page of the parent that shows this gallery's item, numbered as
    // the parent's page files are.
    const int ownIndex = GetOwnIndex();
    for (const CGalleryPictureInfo* item : parent->m_subGalleryItems)
    {
        if (item->GetGalleryIndex() != ownIndex) continue;
        const int page = parent->GetPageOfPicture(parent->IndexOfItem(item));
        if (page != 0) url += ToDecimal(page);
        break;
    }
    return url + extension;
}

CString CGallery::GetRootUrl() const
{
    // Every gallery but the root lives in a folder named by its index
    // directly under the root's folder. Without a root a gallery's own
    // first page stands in.
    const CGallery* const root = m_manager->GetGallery(m_manager->GetRootGalleryIndex());
    const CString start = (root ? root : this)->GetCurrentTemplate().FindPage(CString()).GetFile();
    return root && root != this ? L"../" + start : start;
}

CString CGallery::GetParentPath()
{
    int parentIndex = -1;
    CGallery* const parent = GetParent(parentIndex);
    if (!parent) return CString();
    const CString name = parent->GetName();
    if (name.IsEmpty()) return CString();
    return parent->GetParentPath() + L"<a href=\"" + GetParentUrl() + L"\">" + name + L"</a> \\ ";
}

int CGallery::GetPageOfPicture(int index)
{
    if (index < 0) return 0;
    const int perPage = GetCurrentPicturesPerPage();
    return perPage > 0 ? index / perPage : 0;
}
