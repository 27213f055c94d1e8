/*
 * Holds the project's galleries in a map keyed by index, with a root index and a current index,
 * together with the template and style catalog, the list of recent folders and the deploy
 * settings. Parent and child links are not stored here: each gallery lists its children, and
 * GetParentGallery scans every gallery to find the one listing an index. New loads the catalog
 * before making the first gallery, because each gallery is built over the catalog's templates and
 * styles.
 */
#include "gallery/GalleryProject.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/FileSystem.h"
#include "core/Paths.h"
#include "core/FormattedString.h"
#include "core/TraceLog.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryPictureInfo.h"
#include "platform/KnownFolders.h"

CGalleryProject::CGalleryProject() = default;

CGalleryProject::~CGalleryProject() { Clear(); }

void CGalleryProject::Clear()
{
    // The galleries go first: they point into the catalogs, and their
    // sub-gallery items point at each other, so the map is emptied before
    // any of them is destroyed.
    std::map<int, std::unique_ptr<CGallery>> galleries;
    // Swapping first leaves m_galleries empty while the galleries are being destroyed.
    galleries.swap(m_galleries);
    galleries.clear();
    m_folders.clear();
    m_recentFolder.Empty();
    m_catalog.Clear();
    m_deploySettings.Reset();
    m_loaded = false;
    m_currentIndex = 0;
    m_rootIndex = 0;
}

std::unique_ptr<CGallery> CGalleryProject::MakeGallery()
{
    return std::make_unique<CGallery>(m_catalog.GetTemplates(), m_catalog.GetStyles(), *this);
}

void CGalleryProject::New()
{
    Clear();
    m_catalog.LoadProgramTemplates();
    m_catalog.LoadProgramStyles();
    m_catalog.CheckProgramData();
    AddFolder(GetKnownFolderPath(EKnownFolder::Pictures));
    // Clear has set both the current and the root index to 0, so the first gallery is both.
    m_galleries[m_currentIndex] = MakeGallery();
    m_loaded = true;
}

void CGalleryProject::Open(const CString& path)
{
    SetPath(path);
    // A missing file becomes a new project that is saved at once under the path.
    if (!FileExists(path))
    {
        New();
        Save(path);
    }
    else
    {
        Load(path);
    }
}

std::vector<CString> CGalleryProject::GetOwnDescriptorsAwayFrom(const CString& path) const
{
    std::vector<CString> keys;
    const CString& ownTemplates = m_catalog.GetTemplateFolders().m_besideProject;
    const CString& ownStyles = m_catalog.GetStyleFolders().m_besideProject;
    // The result is empty when nothing lies beside the project or when the new path's Templates
    // folder is that same folder.
    if (ownTemplates.IsEmpty() || DescriptorFolderBeside(path, L"Templates") == ownTemplates) return keys;
    // The files the keys name, as the saved file keeps them: one that is
    // away, or that only stands in for another by its name, is no more used
    // from there than from anywhere else.
    const auto add = [&keys](const auto& catalog, const CString& key, const CString& folder) {
        const auto named = FindCatalogKey(catalog, key);
        if (named == catalog.end() || !IsKeyInFolder(named->first, folder)) return;
        // Each key appears once, in the order it was first found.
        if (std::find(keys.begin(), keys.end(), named->first) == keys.end()) keys.push_back(named->first);
    };
    for (const auto& [index, gallery] : m_galleries)
    {
        add(m_catalog.GetTemplates(), gallery->GetNamedTemplateKey(), ownTemplates);
        add(m_catalog.GetStyles(), gallery->GetNamedStyleKey(), ownStyles);
        for (const auto& [pageBase, styleKey] : gallery->GetPageStyles()) add(m_catalog.GetStyles(), styleKey, ownStyles);
    }
    return keys;
}

void CGalleryProject::SetPath(const CString& path)
{
    // The title is the text after the last '/', so "a/b/trip.gal" gives "trip.gal" before the
    // extension is removed; without a '/', ReverseFind gives -1 and the whole path is used.
    m_title = path.Mid(path.ReverseFind(L'/') + 1);
    RemoveExtension(m_title);
    m_deploySettings.SetProjectPath(path);
}

bool CGalleryProject::AddFolder(const CString& path)
{
    if (std::find(m_folders.begin(), m_folders.end(), path) != m_folders.end()) return false;
    const DWORD limit = GetRegistrySettings().GetDWORDValue(L"RecentFoldersCount");
    // At the limit the oldest folder, at the front, is dropped to make room. With a limit of 3 and
    // 3 folders, the first is erased and the new one appended.
    if (!m_folders.empty() && m_folders.size() >= limit) m_folders.erase(m_folders.begin());
    m_folders.push_back(path);
    // The recent folder stays if it is still listed; otherwise it falls back to the oldest listed
    // folder.
    if (std::find(m_folders.begin(), m_folders.end(), m_recentFolder) == m_folders.end())
        m_recentFolder = m_folders.front();
    return true;
}

void CGalleryProject::SetRecentFolder(const CString& path)
{
    const bool listed = std::find(m_folders.begin(), m_folders.end(), path) != m_folders.end();
    // An unlisted path clears the recent folder.
    m_recentFolder = listed ? path : CString();
}

CGallery* CGalleryProject::GetGalleryAt(int index) const
{
    const auto found = m_galleries.find(index);
    return found == m_galleries.end() ? nullptr : found->second.get();
}

int CGalleryProject::AddGallery()
{
    // The new index is one past the highest in use, so gaps are not reused: {0, 1, 4} gives 5.
    const int index = m_galleries.empty() ? 0 : m_galleries.rbegin()->first + 1;
    m_galleries[index] = MakeGallery();
    return index;
}

void CGalleryProject::AddSubGallery(int parentIndex)
{
    // -1 stands for the current gallery. If the parent does not exist, the new gallery is still
    // added but no gallery lists it.
    if (parentIndex == -1) parentIndex = m_currentIndex;
    const int index = AddGallery();
    if (CGallery* parent = GetGalleryAt(parentIndex)) parent->AddChildGallery(index);
}

void CGalleryProject::InsertParentGallery(int index)
{
    CGallery* const oldParent = GetParentGallery(index);
    const int newIndex = AddGallery();
    CGallery* const gallery = GetGalleryAt(newIndex);
    gallery->AddChildGallery(index);
    gallery->SelectMultipageTemplate();
    if (oldParent)
    {
        // The old parent swaps its child for the new gallery, which now sits between them.
        oldParent->RemoveChildGallery(index);
        oldParent->AddChildGallery(newIndex);
    }
    // When the root gets a parent, that parent becomes the root.
    if (index == m_rootIndex) m_rootIndex = newIndex;
    m_currentIndex = newIndex;
}

CGallery* CGalleryProject::GetParentGallery(int index) const
{
    // The root has no parent even if some gallery lists it; for any other index the first gallery
    // in index order that lists it is returned.
    if (index == m_rootIndex) return nullptr;
    std::set<int> children;
    for (const auto& [candidateIndex, candidate] : m_galleries)
    {
        children.clear();
        candidate->GetChildGalleries(children);
        if (children.count(index) != 0) return candidate.get();
    }
    return nullptr;
}

void CGalleryProject::MakeCover(CCoverOrder order, bool urgent)
{
    if (m_coverWorkers)
        m_coverWorkers->Request(std::move(order), urgent);
    else
        MakeCoverNow(order);
}

int CGalleryProject::GetGalleryIndex(const CGallery* gallery) const
{
    for (const auto& [index, candidate] : m_galleries)
        if (candidate.get() == gallery) return index;
    return -1;
}

namespace {

// The gallery indices of the sub-gallery pictures, in picture order.
std::vector<int> ChildrenInPictureOrder(const CGallery& gallery)
{
    std::vector<int> children;
    for (int i = 0; i < gallery.GetPictureCount(); ++i)
        if (const CGalleryPictureInfo* item = gallery.GetSubGalleryPicture(i))
            children.push_back(item->GetGalleryIndex());
    return children;
}

} // namespace

void CGalleryProject::DeleteGallery(int index)
{
    const auto found = m_galleries.find(index);
    if (found == m_galleries.end()) return;
    const std::vector<int> children = ChildrenInPictureOrder(*found->second);
    if (index == m_rootIndex)
    {
        // The root can be deleted only when it has exactly one child, which then becomes the root;
        // otherwise nothing happens.
        if (children.size() != 1) return;
        m_rootIndex = children.front();
    }
    else if (CGallery* parent = GetParentGallery(index))
    {
        parent->RemoveChildGallery(index);
        // The children move to the grandparent and are appended in their picture order.
        for (const int child : children) parent->AddChildGallery(child);
    }
    // The gallery leaves the map before it is destroyed, as in Clear.
    std::unique_ptr<CGallery> deleted = std::move(found->second);
    m_galleries.erase(found);
    deleted.reset();
    // If the current gallery was deleted, the current index falls back to the root.
    if (m_currentIndex == index) m_currentIndex = m_rootIndex;
}
