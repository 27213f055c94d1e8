/*
 * Reads a layout descriptor into its pages and folder paths, and finds a page by kind. Page
 * lookups fall back to the first page. GetPagePath builds the page file's path as text, for
 * display and error messages. OpenPageFile reaches the file through confined opens, so a layout
 * folder or page file that leaves its place cannot be read. ParsePage reads from that confined
 * descriptor, never from the text path.
 */
#include "gallery/GalleryTemplate.h"

#include <utility>

#include "Include/xmldomutils.h"
#include "core/ConfinedPath.h"
#include "core/Exceptions.h"
#include "core/FileStreams.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "gallery/CatalogStrings.h"
#include "gallery/DescriptorPaths.h"
#include "templates/TemplateSection.h"

void CGalleryTemplate::Parse(const CString& descriptorPath)
{
    // Parse can run again on the same object, so the old pages go first.
    m_pages.clear();
    const auto document = LoadDOMDocument(descriptorPath);
    const auto root = document.SelectSingleNode(L"template");
    if (!root)
        throw CTemplateParsingException(CFormattedString(IDS_DESCRIPTOR_ELEMENT_MISSING, "template"));

    m_name = GetAttributeString(root, L"name");
    const CString folder = GetAttributeString(root, L"folder");
    // Reset so that a descriptor without a folder does not keep the previous folder path.
    m_folderPath.Empty();
    m_folder = folder;
    m_descriptorFolder = GetParentFolder(descriptorPath);
    if (!folder.IsEmpty())
    {
        CheckDescriptorRelativePath(descriptorPath, folder);
        m_folderPath = GetParentFolder(descriptorPath);
        // Adds a "/" only if the parent folder lacks one. For parent "x/Templates" and folder
        // "dark" the result is "x/Templates/dark/".
        if (!m_folderPath.IsEmpty() && m_folderPath[m_folderPath.GetLength() - 1] != L'/') m_folderPath += L'/';
        m_folderPath += folder;
        m_folderPath += L'/';
    }
    m_group = GetAttributeString(root, L"group");

    for (const auto& page : document.GetElementsByTagName(L"page"))
    {
        const CString file = GetAttributeString(page, L"file");
        const bool multipage = GetAttributeInt(page, L"multipage") != 0;
        const CString addOrder = GetAttributeString(page, L"add_order");
        const bool addToFront = EqualsNoCase(addOrder.str(), L"front");
        // Pages without a file are skipped before the path check, so they never raise a template
        // error.
        if (file.IsEmpty()) continue;
        CheckDescriptorRelativePath(descriptorPath, file);
        m_pages.emplace_back(file, multipage, addToFront);
    }
}

const CGalleryTemplatePage& CGalleryTemplate::FindPage(const CString& kind) const
{
    if (m_pages.empty())
        throw CGenericException(LoadStringText(IDS_TEMPLATE_NOT_ACCESSIBLE),
                                CFormattedString(IDS_TEMPLATE_KIND_MISSING, kind),
                                LoadStringText(IDS_CONTACT_TEMPLATE_DEVELOPER));
    for (const CGalleryTemplatePage& page : m_pages)
        if (page.GetFile() == kind) return page;
    // An unknown kind gets the first page rather than an error.
    return m_pages.front();
}

CGalleryTemplatePage& CGalleryTemplate::FindPage(const CString& kind)
{
    // The cast is sound because *this is non-const here.
    return const_cast<CGalleryTemplatePage&>(std::as_const(*this).FindPage(kind));
}

bool CGalleryTemplate::HasPage(const CString& kind) const
{
    for (const CGalleryTemplatePage& page : m_pages)
        if (page.GetFile() == kind) return true;
    return false;
}

CString CGalleryTemplate::GetPagePath(const CString& kind) const
{
    const CString& file = FindPage(kind).GetFile();
    if (!m_folderPath.IsEmpty()) return m_folderPath + file;
    // m_descriptorFolder has no final "/", so one is added; a bare file name stays as it is.
    return m_descriptorFolder.IsEmpty() ? file : m_descriptorFolder + L"/" + file;
}

CFileDescriptor CGalleryTemplate::OpenPageFile(const CString& kind) const
{
    const CString& file = FindPage(kind).GetFile();
    // A layout that names no folder keeps its pages beside its descriptor:
    // the empty name opens the descriptor's folder itself. Never the
    // current folder, which for a program started from the desktop is the
    // user's home.
    const CFileDescriptor layoutFolder = OpenConfined(m_descriptorFolder, m_folder, EConfinedEntry::Folder);
    return OpenBeneath(layoutFolder.Get(), file, EConfinedEntry::File);
}

void CGalleryTemplate::ParsePage(const CString& kind, CCompoundTemplateSection& root) const
{
    // A descriptor that is missing or leaves the folder is invalid, so the stream stays closed and
    // the error names the text path.
    CInputFileStream stream(OpenPageFile(kind));
    if (!stream.is_open())
        throw CFileException(GetPagePath(kind), IDS_COULD_NOT_OPEN_FILE, IDS_FILE_PROBABLY_MISSING,
                             IDS_INFORM_TEMPLATE_DEVELOPER);
    root.Parse(stream);
}
