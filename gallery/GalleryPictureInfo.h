#pragma once
// A sub-gallery shown as a picture of its parent: its picture file is the
// sub-gallery's cover, its dates are those of the sub-gallery's pictures
// and its variables are the sub-gallery's own (the object "gallery").
//
// Made only by CGallery::AddChildGallery and owned by the parent's picture
// list, which keys it by the cover's path. The project removes the item
// (CGallery::RemoveChildGallery) before it deletes the sub-gallery, so the
// item never outlives the gallery it points to.

#include "core/String.h"
#include "core/VariableBag.h"
#include "core/Variant.h"
#include "gallery/PictureInfo.h"

class CGallery;

class CGalleryPictureInfo : public CPictureInfo
{
public:
    CGalleryPictureInfo(CGallery& gallery, int galleryIndex) : m_gallery(&gallery), m_galleryIndex(galleryIndex) {}

    CGallery& GetGallery() const { return *m_gallery; }
    int GetGalleryIndex() const { return m_galleryIndex; }

    // The sub-gallery's cover, made on first use.
    CString GetPath() const override;
    // The earliest date of the sub-gallery's pictures; 0 without one.
    DATE GetCreationDate() const override;
    // "file_creation_time" is the latest date of the sub-gallery's pictures;
    // then the file-name variables of the cover; then the sub-gallery's
    // variables of the object "gallery".
    bool GetVariable(const CString& name, CVariant& out) const override;
    // Into the sub-gallery's own variables.
    void SetVariable(const CString& name, const CVariant& value) override;
    int GetRotation() const override { return m_rotation; }
    void SetRotation(int quarterTurns) override { m_rotation = quarterTurns; }
    // A sub-gallery item has no variables of its own: both give the one
    // shared empty bag, so the project file stores none for it. Nothing in
    // the program stores into it.
    CVariableBag& GetVariables() override;
    const CVariableBag& GetConstVariables() const override;

private:
    CGallery* m_gallery;
    int m_galleryIndex;
    int m_rotation = 0;
};
