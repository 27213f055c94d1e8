#pragma once
// The open project: its picture folders, the template and style catalogs,
// the deployment settings and the tree of galleries with its root and its
// current gallery. The main frame owns exactly one for the whole run and
// hands it to every view notification; galleries see it only through
// CGalleryManager. Everything runs on the UI thread, except that a
// site-generation run reads the galleries and flips the idle flag while the
// modal deployment wizard keeps the user from editing.
//
// The tree is not stored as such: a gallery's children are the galleries
// its sub-gallery pictures stand for, and a parent is found by searching
// every gallery's children. A new gallery takes the largest index in use
// plus one; the indices also name the folders of the generated site.
//
// The project file (Save, Load) is XML:
//
//   <project version="2.0" root_gallery_index=".." current_gallery_index="..">
//     <project_folders recent_folder=".."> <folder path=".."/> ... </project_folders>
//     <gallery index=".."> ... </gallery> ...        (CGallery::SaveToXml)
//     <deploy_settings .../>                         (CDeploySettings::Save)
//   </project>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/String.h"
#include "gallery/CoverCache.h"
#include "gallery/DeploySettings.h"
#include "gallery/GalleryCatalog.h"
#include "gallery/GalleryManager.h"
#include "gallery/MissingContent.h"
#include "gallery/ProjectRegistrySettings.h"
#include "generation/PreviewCache.h"

class CGallery;
class CGalleryProject;
class CXmlNode;

// The observer through which the views learn of project changes. Each
// consumer keeps its own list of consumers to tell (not owned, in the order
// they were added); the main frame wires the views to each other.
class CGalleryProjectConsumer
{
public:
    virtual ~CGalleryProjectConsumer() = default;

    // The view refreshes what the hint names.
    virtual void UpdateView(int hint, CGalleryProject* project) = 0;
    // Tells every registered consumer, in order, UpdateView(code, project),
    // tracing each call; the argument is not used here. A view that handles
    // a change itself acts on it first and then calls this, so the code
    // travels on as the hint.
    virtual void UpdateProject(int code, std::intptr_t argument, CGalleryProject* project);

    void AddConsumer(CGalleryProjectConsumer* consumer) { m_consumers.push_back(consumer); }

protected:
    CGalleryProjectConsumer() = default;
    CGalleryProjectConsumer(const CGalleryProjectConsumer&) = default;
    CGalleryProjectConsumer& operator=(const CGalleryProjectConsumer&) = default;

private:
    std::vector<CGalleryProjectConsumer*> m_consumers;
};

class CGalleryProject : public CGalleryManager
{
public:
    using CRegistrySettings = CProjectRegistrySettings;

    // Empty, not loaded, idle, without a gallery.
    CGalleryProject();
    virtual ~CGalleryProject();
    CGalleryProject(const CGalleryProject&) = delete;
    CGalleryProject& operator=(const CGalleryProject&) = delete;

    // --- CGalleryManager ---------------------------------------------------
    bool IsIdle() const override { return m_idle; }
    CString GetTitle() const override { return m_title; }
    // Null for an index that names no gallery; never adds an entry.
    CGallery* GetGallery(int index) const override { return GetGalleryAt(index); }
    int AddGallery() override;
    // Nothing for an index without a gallery, nor for the root unless it has
    // exactly one child (which becomes the root). Otherwise the gallery's
    // children move up to its parent; when it was current, the root becomes
    // current.
    void DeleteGallery(int index) override;
    // Stored as it is, whether or not a gallery has that index.
    void SetCurrentGallery(int index) override { m_currentIndex = index; }
    int GetGalleryIndex(const CGallery* gallery) const override;
    int GetRootGalleryIndex() const override { return m_rootIndex; }
    // The first gallery in index order that lists index among its
    // sub-galleries; null for the root and when none does.
    CGallery* GetParentGallery(int index) const override;
    // On the cover workers when the project has them, else here and now.
    void MakeCover(CCoverOrder order, bool urgent) override;

    // Covers named in the user's cache folder after it was given up (its
    // file lost, the disk full: generation/PreviewCache.h) are named again
    // in the folder standing in for it and made there, sub-galleries first;
    // true when any was. Their files could never be made where they were.
    bool FollowCacheFolder();

    // The workers that make the covers from now on (not owned; null: each
    // cover is made where it is asked for). They must outlive the project
    // or be taken away first.
    void SetCoverWorkers(CCoverWorkers* workers) { m_coverWorkers = workers; }
    CCoverWorkers* GetCoverWorkers() const { return m_coverWorkers; }
    // The sizes the covers' and the previews' caches are held to when a
    // project is loaded; a test sets them small.
    void SetCacheSizes(std::uintmax_t coverBytes, std::uintmax_t previewBytes)
    {
        m_coverCacheBytes = coverBytes;
        m_previewCacheBytes = previewBytes;
    }

    void CheckTemplateKey(const CString& key) const override { m_catalog.CheckTemplateKey(key); }
    void CheckStyleKey(const CString& key) const override { m_catalog.CheckStyleKey(key); }
    const CDescriptorFolders& GetTemplateFolders() const override { return m_catalog.GetTemplateFolders(); }
    const CDescriptorFolders& GetStyleFolders() const override { return m_catalog.GetStyleFolders(); }

    // --- The document ------------------------------------------------------

    // Empties folders, catalogs and galleries and resets the deployment
    // settings; the project is then not loaded. Title and idle flag stay.
    void Clear();
    // A new project: the program's own templates and styles, the user's
    // pictures folder, one gallery (index 0, root and current). A failing
    // folder lookup throws CComError with the project cleared.
    void New();
    // Sets the path; then loads the file, or, when nothing is at the path,
    // makes a new project and saves it there.
    void Open(const CString& path);
    // The title becomes the file name cut at its first "."; the deployment
    // settings get their default folder when they have none.
    void SetPath(const CString& path);
    // Writes the project file (nothing while the project is not loaded). The
    // file is replaced only once the new one is complete on disk: a failed
    // save throws and leaves the old file as it was.
    void Save(const CString& path);
    // Replaces the project by the file's content. A file that cannot be read
    // or is damaged throws one of the program's exceptions; the project then
    // stays not loaded, so a later Save cannot overwrite the file with part
    // of it. Sub-gallery references that do not form a tree are dropped
    // with a trace line.
    void Load(const CString& path);
    bool IsLoaded() const { return m_loaded; }
    // The pictures, layouts and styles the loaded project names that are
    // away now; they stay in the project (see CMissingContent).
    CMissingContent GetMissingContent() const;
    // The project's own layouts and styles (in the Templates and Styles
    // folders beside the file it was read from) that its galleries use,
    // each key once, when path is a file in another folder: saved there,
    // the project goes on using them from where they are.
    std::vector<CString> GetOwnDescriptorsAwayFrom(const CString& path) const;

    // Adds a picture folder at the end; false when it is listed already.
    // At the registry's "RecentFoldersCount" the oldest folder goes first
    // (one per call). The recent folder stays when it is still listed, else
    // it becomes the oldest folder.
    bool AddFolder(const CString& path);
    // The recent folder becomes path when it is listed, else empty.
    void SetRecentFolder(const CString& path);
    // Oldest first.
    const std::vector<CString>& GetFolders() const { return m_folders; }
    const CString& GetRecentFolder() const { return m_recentFolder; }

    // A new gallery under the parent (-1: the current gallery); its picture
    // goes to the front or the back as the parent's page says. The current
    // gallery stays.
    void AddSubGallery(int parentIndex = -1);
    // A new gallery between the gallery and its parent, which becomes the
    // root when the gallery was, and becomes the current gallery.
    void InsertParentGallery(int index);
    CGallery* GetCurrentGallery() const { return GetGalleryAt(m_currentIndex); }
    int GetCurrentGalleryIndex() const { return m_currentIndex; }
    CGallery* GetGalleryAt(int index) const;

    // The member itself, for reading and writing.
    CDeploySettings& GetDeploySettings() { return m_deploySettings; }
    const CDeploySettings& GetDeploySettings() const { return m_deploySettings; }

    // The site-generation thread sets false for the length of a run.
    void SetIdle(bool idle) { m_idle = idle; }

    CGalleryCatalog& GetCatalog() { return m_catalog; }
    const CGalleryCatalog& GetCatalog() const { return m_catalog; }
    CGalleryTemplate& GetTemplate(const CString& key) { return m_catalog.GetTemplate(key); }

    // The process's project settings ("RecentFoldersCount").
    static CRegistrySettings& GetRegistrySettings() { return GetProjectRegistrySettings(); }

private:
    // A new gallery on the project's catalogs, not yet stored.
    std::unique_ptr<CGallery> MakeGallery();
    void LoadContent(const CString& path);
    void LoadGalleries(const CXmlNode& root);

    std::vector<CString> m_folders;
    CString m_recentFolder;
    CGalleryCatalog m_catalog;
    bool m_loaded = false;
    // Written by the site-generation thread, read by both.
    std::atomic<bool> m_idle{true};
    CString m_title;
    CDeploySettings m_deploySettings;
    std::map<int, std::unique_ptr<CGallery>> m_galleries;
    int m_currentIndex = 0;
    int m_rootIndex = 0;
    CCoverWorkers* m_coverWorkers = nullptr;
    std::uintmax_t m_coverCacheBytes = kCoverCacheBytes;
    std::uintmax_t m_previewCacheBytes = kPreviewCacheBytes;
};
