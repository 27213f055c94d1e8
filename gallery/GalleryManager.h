#pragma once
// The project as the galleries see it. A gallery holds no pointer to its
// parent, its children or the project: it asks this interface, which the
// project document implements; the views and the site generation use it on
// the project too. Callers keep a plain, non-owning pointer that stays valid
// for the gallery's whole life. No object is ever deleted through it, so
// the destructor is protected and not virtual.

#include "core/String.h"
#include "gallery/CoverWorkers.h"
#include "gallery/DescriptorPaths.h"

class CGallery;

class CGalleryManager
{
public:
    // False while a site-generation run is working: galleries then answer
    // style folders with relative web paths instead of file-system paths.
    virtual bool IsIdle() const = 0;
    virtual CString GetTitle() const = 0;
    // Null when the project holds no gallery of that index.
    virtual CGallery* GetGallery(int index) const = 0;
    // Index of a new, empty gallery; neither the root nor the current
    // gallery changes.
    virtual int AddGallery() = 0;
    virtual void DeleteGallery(int index) = 0;
    virtual void SetCurrentGallery(int index) = 0;
    // -1 when the gallery is not in the project.
    virtual int GetGalleryIndex(const CGallery* gallery) const = 0;
    virtual int GetRootGalleryIndex() const = 0;
    // Null for the root or when no parent is found.
    virtual CGallery* GetParentGallery(int index) const = 0;
    // Has the cover made: here on the calling thread, its failure passing
    // to the caller, unless the project hands covers to its workers (an
    // urgent order goes first there).
    virtual void MakeCover(CCoverOrder order, bool urgent)
    {
        (void)urgent;
        MakeCoverNow(order);
    }
    // Raise the error of the layout (or style) descriptor that key names
    // when the catalog skipped it as unreadable (CGalleryCatalog's
    // CheckTemplateKey); nothing otherwise.
    virtual void CheckTemplateKey(const CString& key) const = 0;
    virtual void CheckStyleKey(const CString& key) const = 0;
    // The "Templates" and "Styles" folders the catalog read: beside the
    // project file (empty when there is none) and the program's.
    virtual const CDescriptorFolders& GetTemplateFolders() const = 0;
    virtual const CDescriptorFolders& GetStyleFolders() const = 0;

protected:
    CGalleryManager() = default;
    CGalleryManager(const CGalleryManager&) = default;
    CGalleryManager& operator=(const CGalleryManager&) = default;
    ~CGalleryManager() = default;
};
