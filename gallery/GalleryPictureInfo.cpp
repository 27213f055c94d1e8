/*
 * Presents a sub-gallery as one item in its parent's picture list by forwarding every answer to
 * the sub-gallery: its thumbnail path serves as the picture, its picture list's min and max
 * creation dates serve as the item's dates, and its "gallery" object holds the variables.
 */
#include "gallery/GalleryPictureInfo.h"

#include "gallery/Gallery.h"

namespace {

// Shared by every sub-gallery item: a sub-gallery keeps its variables in the
// gallery, never in its item.
CVariableBag& SharedEmptyBag()
{
    static CVariableBag bag;
    return bag;
}

} // namespace

CString CGalleryPictureInfo::GetPath() const
{
    return m_gallery->GetThumbnailPath();
}

DATE CGalleryPictureInfo::GetCreationDate() const
{
    CVariant date;
    m_gallery->GetPictures().GetVariable(L"min_creation_date", date);
    // A missing date, or a value that is not a date, gives 0.
    return date.GetType() == VT_DATE ? date.GetDate() : 0;
}

bool CGalleryPictureInfo::GetVariable(const CString& name, CVariant& out) const
{
    if (EqualsNoCase(name.str(), L"file_creation_time"))
    {
        m_gallery->GetPictures().GetVariable(L"max_creation_date", out);
        return true;
    }
    // The cover's file-name variables are checked before the gallery's, so a name they answer
    // hides a gallery variable of the same name.
    if (GetFileNameVariable(GetPath(), name, out)) return true;
    return m_gallery->GetVariable(L"gallery", name, out);
}

void CGalleryPictureInfo::SetVariable(const CString& name, const CVariant& value)
{
    m_gallery->SetVariable(L"gallery", name, value);
}

CVariableBag& CGalleryPictureInfo::GetVariables()
{
    return SharedEmptyBag();
}

const CVariableBag& CGalleryPictureInfo::GetConstVariables() const
{
    return SharedEmptyBag();
}
