#include "gallery/DescriptorPaths.h"

#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "gallery/CatalogStrings.h"

void CheckDescriptorRelativePath(const CString& descriptorPath, const CString& path)
{
    bool climbsOut = path.GetLength() > 0 && path[0] == L'/';
    int start = 0;
    while (!climbsOut && start <= path.GetLength())
    {
        int end = path.Find(L'/', start);
        if (end < 0) end = path.GetLength();
        climbsOut = path.Mid(start, end - start) == L"..";
        start = end + 1;
    }
    if (climbsOut)
        throw CTemplateParsingException(CFormattedString(IDS_DESCRIPTOR_PATH_OUTSIDE, path.GetString(),
                                                         descriptorPath.GetString()));
}
