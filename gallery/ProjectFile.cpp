// The project file: the "project" element with the picture folders, one
// "gallery" element per gallery and the deployment settings.

#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "Include/xmldomutils.h"
#include "core/Exceptions.h"
#include "core/FileContent.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "core/TraceLog.h"
#include "gallery/CoverCache.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "gallery/NamedPictureFiles.h"
#include "gallery/ProjectStrings.h"
#include "generation/PreviewCache.h"

void CGalleryProject::Save(const CString& path)
{
    if (!m_loaded) return;
    const CString folder = GetParentFolder(path);
    if (!folder.IsEmpty()) CreateDirectoryRecursive(folder);

    CXmlDocument document = CreateDOMDocument();
    CXmlNode folders = document.CreateElement(L"project_folders");
    for (const CString& picturesFolder : m_folders)
    {
        CXmlNode element = document.CreateElement(L"folder");
        element.SetAttribute(L"path", picturesFolder);
        folders.AppendChild(element);
    }
    folders.SetAttribute(L"recent_folder", m_recentFolder);

    CXmlNode project = document.CreateElement(L"project");
    project.AppendChild(folders);
    project.SetAttribute(L"version", L"2.0");
    for (const auto& [index, gallery] : m_galleries)
    {
        CXmlNode element = document.CreateElement(L"gallery");
        gallery->SaveToXml(document, element, index);
        project.AppendChild(element);
    }
    project.SetAttribute(L"root_gallery_index", m_rootIndex);
    project.SetAttribute(L"current_gallery_index", m_currentIndex);
    // The file holds the deployment folder the project will have once it
    // is saved there; the project itself takes the path only after the
    // write, so a failed save leaves it named as before.
    CDeploySettings deploySettings = m_deploySettings;
    deploySettings.SetProjectPath(path);
    deploySettings.Save(document, project);
    document.SetDocumentElement(project);
    // The document replaces the file only once it is complete on disk.
    document.Save(path);
    SetPath(path);
    // A save that was killed left its temporary file; this one went through.
    RemoveStaleTemporaryFiles(path, ETemporaryNames::Atomic);
}

void CGalleryProject::Load(const CString& path)
{
    Clear();
    try
    {
        LoadContent(path);
    }
    catch (const CExceptionBase&)
    {
        throw;
    }
    catch (const std::exception& e)
    {
        // Whatever a damaged file provokes reaches the user as the program's
        // own failure, naming the file.
        throw CGenericException(CFormattedString(IDS_PROJECT_OPEN_FAILED, path), CString::FromUtf8(e.what()),
                                LoadStringText(IDS_PROJECT_CORRECT_FILE));
    }
}

namespace {

void TraceQuoted(const wchar_t* text) { Trace(CFormattedString(L"\"%s\"", text)); }

// Decides which sub-gallery pictures of a file are kept: each must name a
// gallery of the file other than the root, and each gallery may be listed
// once, by a gallery that is not below it, so the galleries form a tree.
// Anything else would give a gallery two parents or make cover updates and
// parent searches go round for ever.
class CSubGalleryChecker
{
public:
    CSubGalleryChecker(const std::set<int>& galleries, int rootIndex) : m_galleries(galleries), m_rootIndex(rootIndex)
    {
    }

    void Check(int parentIndex, const CXmlNode& galleryElement)
    {
        const CXmlNode list = galleryElement.SelectSingleNode(L"picture_list");
        // The gallery's own reader reports the missing list.
        if (list.IsNull()) return;
        for (const CXmlNode& picture : list.SelectNodes(L"picture"))
        {
            if (!picture.GetAttribute(L"index")) continue;
            const int child = GetAttributeInt(picture, L"index");
            const wchar_t* const reason = Refusal(parentIndex, child);
            if (!reason)
            {
                m_parentOf[child] = parentIndex;
                m_accepted[parentIndex].insert(child);
                continue;
            }
            Trace(CFormattedString(L"\"Sub-gallery reference dropped: gallery %d, line %d: gallery %d %s\"",
                                   parentIndex, picture.GetLine(), child, reason));
        }
    }

    // The sub-galleries the gallery of that index may hold.
    const std::set<int>& Accepted(int parentIndex) { return m_accepted[parentIndex]; }

private:
    const wchar_t* Refusal(int parentIndex, int child) const
    {
        if (m_galleries.count(child) == 0) return L"does not exist";
        if (child == parentIndex) return L"is the gallery itself";
        if (child == m_rootIndex) return L"is the root";
        const auto listed = m_parentOf.find(child);
        if (listed != m_parentOf.end())
            return listed->second == parentIndex ? L"is listed twice" : L"belongs to another gallery";
        // Every gallery has one parent at most, so this climb ends.
        for (auto up = m_parentOf.find(parentIndex); up != m_parentOf.end(); up = m_parentOf.find(up->second))
            if (up->second == child) return L"is above it";
        return nullptr;
    }

    const std::set<int>& m_galleries;
    const int m_rootIndex;
    std::map<int, int> m_parentOf;
    std::map<int, std::set<int>> m_accepted;
};

} // namespace

namespace {

// Holds back the cover updates of every gallery; UpdateFrom then makes each
// cover once, sub-galleries first. Whatever is left (a failed load) is
// released when the scope ends.
class CCoverHoldBack
{
public:
    explicit CCoverHoldBack(std::map<int, std::unique_ptr<CGallery>>& galleries) : m_galleries(galleries)
    {
        for (auto& [index, gallery] : m_galleries) gallery->HoldBackCover(true);
    }
    ~CCoverHoldBack()
    {
        for (auto& [index, gallery] : m_galleries) gallery->HoldBackCover(false);
    }
    CCoverHoldBack(const CCoverHoldBack&) = delete;
    CCoverHoldBack& operator=(const CCoverHoldBack&) = delete;

    // The tree below the root first, each gallery after its sub-galleries,
    // then any gallery outside it.
    void UpdateFrom(int rootIndex)
    {
        std::set<int> done;
        Update(rootIndex, done);
        for (auto& [index, gallery] : m_galleries) Update(index, done);
    }

private:
    void Update(int index, std::set<int>& done)
    {
        const auto gallery = m_galleries.find(index);
        if (gallery == m_galleries.end() || !done.insert(index).second) return;
        std::set<int> children;
        gallery->second->GetChildGalleries(children);
        for (const int child : children) Update(child, done);
        gallery->second->HoldBackCover(false);
        gallery->second->UpdateCover(0);
    }

    std::map<int, std::unique_ptr<CGallery>>& m_galleries;
};

// The text that tells what stands at the path in place of a project file
// (a folder, a pipe, a socket or a device); 0 for a file or nothing at all.
unsigned NotAFileText(const CString& path)
{
    std::error_code error;
    switch (std::filesystem::status(std::filesystem::path(path.ToUtf8()), error).type())
    {
    case std::filesystem::file_type::directory:
        return IDS_PROJECT_IS_FOLDER;
    case std::filesystem::file_type::fifo:
        return IDS_PROJECT_IS_PIPE;
    case std::filesystem::file_type::socket:
        return IDS_PROJECT_IS_SOCKET;
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
        return IDS_PROJECT_IS_DEVICE;
    default:
        return 0;
    }
}

// The file as an XML document. The user may have picked any file, and
// neither case is an internal failure. A file whose first element is not
// "project" (a picture, a text, XML of another kind, whether it parses or
// not) is no project at all, and the parser's reason and line would only
// puzzle. One whose first element is "project", as the program writes it,
// but that does not parse is a damaged project: where the reading stopped
// helps mend it.
CXmlDocument ReadProjectDocument(const CString& path)
{
    // A folder given as the project (the one that holds it, or one named
    // like it) has nothing to correct: the user is to pick a file. Nor has
    // a pipe, a socket or a device, which is never opened: a pipe would
    // hold the program until something writes into it, and a device such
    // as /dev/zero never ends. The look follows links but opens nothing.
    if (const unsigned kind = NotAFileText(path))
        throw CFileException(path, kind, 0, IDS_CHOOSE_PROJECT_FILE);
    CXmlDocument document;
    const CXmlParseResult parsed = document.Load(path);
    // No line: the file was not read at all.
    if (!parsed.ok && parsed.line == 0)
        throw CGenericException(CFormattedString(IDS_PROJECT_OPEN_FAILED, path),
                                CFormattedString(IDS_PROJECT_NOT_READ, path, parsed.reason),
                                LoadStringText(IDS_PROJECT_CORRECT_FILE));
    if (parsed.rootName != L"project")
        throw CFileException(path, IDS_NOT_AN_ORVELSTRAND_PROJECT, IDS_NOT_AN_XML_PROJECT, IDS_OPEN_A_GALLERY_FILE);
    if (!parsed.ok)
        throw CFileException(path, LoadStringText(IDS_PROJECT_DAMAGED),
                             EscapePercent(CFormattedString(IDS_PROJECT_READING_STOPPED, parsed.line, parsed.reason)),
                             LoadStringText(IDS_PROJECT_RESTORE_FROM_COPY));
    return document;
}

// The layout and style keys the galleries of the document name, in
// document order.
void CollectDescriptorKeys(const CXmlDocument& document, std::vector<CString>& templates,
                           std::vector<CString>& styles)
{
    for (const CXmlNode& style : document.GetElementsByTagName(L"style"))
    {
        templates.push_back(GetAttributeString(style, L"template"));
        styles.push_back(GetAttributeString(style, L"css"));
    }
    for (const CXmlNode& pageStyle : document.GetElementsByTagName(L"page_style"))
        styles.push_back(GetAttributeString(pageStyle, L"style"));
}

} // namespace

void CGalleryProject::LoadContent(const CString& path)
{
    TraceQuoted(L"CGalleryProject::Load start");
    TraceQuoted(L"LoadTemplates");
    m_catalog.LoadTemplates(path);
    TraceQuoted(L"LoadStyles");
    m_catalog.LoadStyles(path);
    m_catalog.CheckProgramData();
    TraceQuoted(L"LoadDOMDocument");
    const CXmlDocument document = ReadProjectDocument(path);
    TraceQuoted(L"Done");
    // The project's own layouts and styles where the file names them, also
    // when it was moved or saved away from them.
    std::vector<CString> templateKeys;
    std::vector<CString> styleKeys;
    CollectDescriptorKeys(document, templateKeys, styleKeys);
    m_catalog.AddNamedTemplates(templateKeys);
    m_catalog.AddNamedStyles(styleKeys);

    const std::vector<CXmlNode> folders = document.GetElementsByTagName(L"folder");
    TraceQuoted(L"Adding folders");
    for (const CXmlNode& folder : folders)
    {
        const CString folderPath = GetAttributeString(folder, L"path");
        if (folderPath.IsEmpty()) continue;
        Trace(L"pathAttributeValue");
        AddFolder(folderPath);
    }

    const CXmlNode root = document.GetDocumentElement();
    const CXmlNode projectFolders = root.SelectSingleNode(L"project_folders");
    if (!projectFolders.IsNull()) SetRecentFolder(GetAttributeString(projectFolders, L"recent_folder"));
    m_rootIndex = GetAttributeInt(root, L"root_gallery_index");
    m_currentIndex = GetAttributeInt(root, L"current_gallery_index");

    LoadGalleries(root);
    m_deploySettings.Load(root);
    // Clearing emptied the deployment folder; a file without one deploys
    // next to itself, as a new project would.
    m_deploySettings.SetProjectPath(path);
    TraceQuoted(L"CGalleryProject::Load end");
    m_loaded = true;
}

bool CGalleryProject::FollowCacheFolder()
{
    const CString folder = GetCoverCacheFolder();
    bool stale = false;
    for (auto& [index, gallery] : m_galleries)
    {
        const CString cover = gallery->GetThumbnailPath();
        stale = stale || (IsCachedCover(cover) && !cover.str().starts_with(folder.str()));
    }
    if (!stale) return false;
    CCoverHoldBack holdBack(m_galleries);
    holdBack.UpdateFrom(m_rootIndex);
    return true;
}

void CGalleryProject::LoadGalleries(const CXmlNode& root)
{
    const std::vector<CXmlNode> elements = root.SelectNodes(L"gallery");
    // A picture that is away is never taken over by a file another entry
    // names, in this gallery or any other.
    CNamedPictureFiles namedFiles(root.GetDocumentPath());
    if (elements.empty())
    {
        // A file whose root holds one gallery's content directly.
        CGallery& gallery = *(m_galleries[m_rootIndex] = MakeGallery());
        namedFiles.AddGallery(root);
        gallery.LoadFromXml(root, std::set<int>(), namedFiles);
        return;
    }
    for (const CXmlNode& element : elements) namedFiles.AddGallery(element);
    // All galleries exist before any reads its element, so that a
    // sub-gallery picture finds its gallery whatever the order. Elements
    // that share an index fill one gallery, in document order.
    std::set<int> indices;
    for (const CXmlNode& element : elements)
    {
        const int index = GetAttributeInt(element, L"index");
        if (indices.insert(index).second) m_galleries[index] = MakeGallery();
    }
    CSubGalleryChecker checker(indices, m_rootIndex);
    for (const CXmlNode& element : elements) checker.Check(GetAttributeInt(element, L"index"), element);
    // Covers wait until every gallery is read: made as each gallery is read,
    // a parent's cover would be made again for each sub-gallery whose cover
    // comes later, reading its pictures again every time.
    CCoverHoldBack holdBack(m_galleries);
    for (const CXmlNode& element : elements)
    {
        const int index = GetAttributeInt(element, L"index");
        m_galleries[index]->LoadFromXml(element, checker.Accepted(index), namedFiles);
    }
    holdBack.UpdateFrom(m_rootIndex);
    // Every cover the project names is held now: the pruning passes it over.
    PruneCoverCache(m_coverCacheBytes);
    PrunePreviewCache(m_previewCacheBytes);
}
