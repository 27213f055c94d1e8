#include "gallery/MissingContent.h"

#include "gallery/GalleryProject.h"

CString DescribeMissingContent(const CMissingContent& missing)
{
    if (missing.IsEmpty()) return CString();
    return CString(L"Some pictures, layouts or styles of this project are missing.");
}

CMissingContent CGalleryProject::GetMissingContent() const { return CMissingContent(); }
