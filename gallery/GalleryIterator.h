#pragma once
// The image iterator over one gallery: numbers the pages of a template page,
// maps the picture slots of a page to the gallery's pictures, names the page
// files, answers the template variables (the page numbering and the picture
// slots itself, the rest through the gallery) and holds the stamp chains of
// the gallery's three size classes.
//
// A short-lived value, used by one thread: Init, then per page SetPage,
// Reset, the binding pass, SetPage, the generation pass. The gallery is not
// owned and must outlive the iterator.

#include <map>
#include <utility>
#include <vector>

#include "core/String.h"
#include "gallery/ImageIterator.h"

class CGallery;

class CGalleryIterator : public CImageIterator
{
public:
    CGalleryIterator() = default;

    // Binds to the gallery: its current template page and page number when
    // pageBase or extension is null, else the given ones. Forgets the
    // gallery's rendered elements and rebuilds the stamp chains from its
    // settings (loading the watermark pictures).
    void Init(CGallery& gallery, const CString* pageBase, const CString* extension, int page);

    void Reset() override;
    void Next() override { ++m_slotCursor; }
    bool HasCurrent() override;
    const CString& GetCurrentPicturePath(CString& path) override;
    bool GetPageVariable(int page, const CString& name, CVariant& out) override;
    // "page" numbering, then picture slots, then the gallery; an unknown
    // object gives false with the text of string 153 in out (also without a
    // name), a reference without an object the text of string 152. A known
    // object without a name gives false and leaves out alone.
    bool GetVariable(const CString& object, const CString& name, CVariant& out) override;
    void SetVariable(const CString& object, const CString& name, const CVariant& value) override;
    void RegisterPicture(const CString& id) override;
    void RegisterPictureReference(const CString& id, int referenceIndex, int blockSize) override;
    int GetPicturesPerPage() override;
    int GetCurrentPage() override { return m_page; }
    int GetPageCount() override;
    int GetPictureCount() override;
    // index.html, index1.html, index2.html: the names the site's page files
    // are written under.
    CString GetPageFileName(int page) override;
    bool IsLastPage() override;
    bool IsVisible(const CString& element) override;
    void SetPage(int page) override;
    CPictureInfo* GetCurrentPicture() override;
    // The page's own address with its page number always written
    // (index0.html) and the gallery's navigation query.
    CString GetCurrentURL() override { return m_currentURL; }

    // The picture index the slot under the cursor shows; -1 when there is
    // none.
    int GetCurrentSlotPicture();
    // The picture index that the slot of that id (any case) shows on the
    // current page; -1 for an unknown id. Not checked against the pictures.
    int GetPictureIndex(const CString& id);
    // A variable of the picture at index: "#" + a template page file names
    // the page of that template page showing the picture; other names are
    // the item's. False, out untouched, for an index outside the pictures.
    bool GetPictureVariable(int index, const CString& name, CVariant& out);

private:
    // Own slot: (slot number, 0); reference: (index within block, block size).
    using SlotEntry = std::pair<int, int>;

    int GetSlotPictureIndex(const SlotEntry& entry);
    // The slot entry of an id given as written; null when there is none.
    const SlotEntry* FindSlot(const CString& id) const;

    int m_slotCursor = 0;
    int m_page = 0;
    int m_referenceCount = 0;
    CGallery* m_gallery = nullptr;
    std::map<CString, SlotEntry> m_slots;
    std::vector<CString> m_slotIds;
    CString m_pageBase;
    CString m_pageExtension;
    CString m_currentURL;
};
