#include "gallery/DescriptorPaths.h"

#include "core/ConfinedPath.h"
#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "gallery/CatalogStrings.h"

void CheckDescriptorRelativePath(const CString& descriptorPath, const CString& path)
{
    if (!IsDownwardName(path))
        throw CTemplateParsingException(CFormattedString(IDS_DESCRIPTOR_PATH_OUTSIDE, path.GetString(),
                                                         descriptorPath.GetString()));
}
