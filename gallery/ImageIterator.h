#pragma once
// What a parsed page template and the HTML writers see of the thing they
// render: the page of a template page being written, the picture that fills
// the current picture slot, every template variable, the visibility of page
// elements and the stamp effects for processed pictures.
//
// A page is rendered in two passes with the same iterator: Reset, then the
// binding pass (every picture section registers its slot), then SetPage and
// the generation pass (picture sections take the registered slots in turn
// through HasCurrent / GetCurrentPicturePath / Next). Pages of a template
// page are numbered from 0; one page shows as many pictures as the binding
// pass registered own slots.

#include <array>
#include <memory>

#include "core/String.h"
#include "core/Variant.h"
#include "effects/ImageEffect.h"

class CPictureInfo;

class CImageIterator
{
public:
    // The three picture size classes: small (both sides below 200 pixels),
    // mid-size (both below 600) and large (the rest).
    static constexpr int kSizeClassCount = 3;

    virtual ~CImageIterator() = default;

    // Forgets the slots of the last binding pass and rewinds the slot cursor.
    virtual void Reset() = 0;
    virtual void Next() = 0;
    // A picture exists for the slot under the cursor.
    virtual bool HasCurrent() = 0;
    // The image file of the current slot (only when HasCurrent); stored in
    // path and returned.
    virtual const CString& GetCurrentPicturePath(CString& path) = 0;
    // A variable of the object "page" for another page of the same template
    // page (the cells of a navigation table).
    virtual bool GetPageVariable(int page, const CString& name, CVariant& out) = 0;
    virtual bool GetVariable(const CString& object, const CString& name, CVariant& out) = 0;
    virtual void SetVariable(const CString& object, const CString& name, const CVariant& value) = 0;
    // Binding pass: a picture section with a slot of its own.
    virtual void RegisterPicture(const CString& id) = 0;
    // Binding pass: a picture section bound to a fixed offset within a block
    // of pictures.
    virtual void RegisterPictureReference(const CString& id, int referenceIndex, int blockSize) = 0;
    // Own slots registered in the binding pass; references do not count.
    virtual int GetPicturesPerPage() = 0;
    virtual int GetCurrentPage() = 0;
    virtual int GetPageCount() = 0;
    virtual int GetPictureCount() = 0;
    virtual CString GetPageFileName(int page) = 0;
    // The current page shows the last pictures.
    virtual bool IsLastPage() = 0;
    virtual bool IsVisible(const CString& elementName) = 0;
    // Selects the page and rewinds the slot cursor.
    virtual void SetPage(int page) = 0;
    // The item of the current slot (the writers read its rotation); null
    // when there is none.
    virtual CPictureInfo* GetCurrentPicture() = 0;
    // The stamp chain of the size class of a picture of that size.
    virtual CImageEffectCompound& GetStampEffect(int width, int height);
    // The same chain, kept alive for as long as the caller holds it: the
    // site run makes pictures on other threads after the iterator moved on
    // or was destroyed. An implementation that refills its chains gives
    // new ones and leaves the shared ones as they were.
    std::shared_ptr<const CImageEffect> ShareStampEffect(int width, int height);
    // The current page's address as the previews know it; empty here.
    virtual CString GetCurrentURL();

    // "object.variable" split at its first "."; a reference without "."
    // raises the template error of a bad variable section.
    bool GetVariableByName(const CString& reference, CVariant& out);
    // Split at the first "."; nothing is stored when there is no "." or the
    // "." comes first. The pages view stores edited texts and links so.
    void SetVariableByName(const CString& reference, const CVariant& value);

    // 0, 1 or 2 for a picture of that size: strict comparisons with
    // (200, 200), then (600, 600), on both sides.
    static int GetSizeClass(int width, int height);

protected:
    CImageIterator() = default;

    // Empty until an implementation fills them; each compound owns its
    // member effects. Never null.
    std::array<std::shared_ptr<CImageEffectCompound>, kSizeClassCount> m_stampEffects{
        std::make_shared<CImageEffectCompound>(), std::make_shared<CImageEffectCompound>(),
        std::make_shared<CImageEffectCompound>()};
};
