#pragma once
// What the folder view's page writer walks: the pictures of the scanned
// folder that the current gallery does not hold yet, in date order. The
// folder view owns it; the view's lock guards it together with the
// pictures it points to.
//
// While attached the folder page is shown: the view then ignores progress
// and grows the excluded set with every picture the user adds.

#include <cstdint>
#include <set>

#include "gallery/ImageIterator.h"

class CGalleryProject;
class CPicturesCollection;

class CViewFolderImageIterator : public CImageIterator
{
public:
    CViewFolderImageIterator() = default;

    // --- CImageIterator: one page holding every listed picture ------------
    void Reset() override {}
    // One step on, then past every excluded index.
    void Next() override;
    bool HasCurrent() override;
    // The current picture's thumbnail file; past the end path stays as it was.
    const CString& GetCurrentPicturePath(CString& path) override;
    bool GetPageVariable(int, const CString&, CVariant&) override { return false; }
    bool GetVariable(const CString&, const CString&, CVariant&) override { return false; }
    void SetVariable(const CString&, const CString&, const CVariant&) override {}
    void RegisterPicture(const CString&) override {}
    void RegisterPictureReference(const CString&, int, int) override {}
    int GetPicturesPerPage() override { return 0; }
    int GetCurrentPage() override { return 0; }
    int GetPageCount() override { return 0; }
    int GetPictureCount() override;
    CString GetPageFileName(int) override { return CString(); }
    bool IsLastPage() override { return true; }
    bool IsVisible(const CString&) override { return true; }
    void SetPage(int) override {}
    // Null past the end.
    CPictureInfo* GetCurrentPicture() override;

    // Keeps both (not owned), excludes the folder pictures that the
    // project's current gallery holds, rewinds and becomes attached.
    void Attach(CGalleryProject* project, CPicturesCollection* pictures);
    // Forgets the exclusions; no longer attached.
    void Detach();
    bool IsAttached() const { return m_attached; }

    // To the first picture that is not excluded.
    void Rewind();
    void ExcludeIndex(std::int32_t index);
    // The folder picture with that path, if any.
    void ExcludePath(const CString& path);
    // Every index of the pictures, into indices and into the excluded set.
    void ExcludeAll(std::set<std::int32_t>& indices);
    bool IsExcluded(std::int32_t index) const { return m_excluded.count(index) != 0; }
    std::int32_t GetCurrentIndex() const { return m_currentIndex; }

private:
    CGalleryProject* m_project = nullptr;
    CPicturesCollection* m_pictures = nullptr;
    std::set<std::int32_t> m_excluded;
    std::int32_t m_currentIndex = 0;
    bool m_attached = false;
};
