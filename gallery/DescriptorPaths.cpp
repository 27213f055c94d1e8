/*
 * Checks descriptor paths and takes keys apart with plain text operations; only
 * NormalisedDescriptorKey goes through std::filesystem.
 */
#include "gallery/DescriptorPaths.h"

#include <algorithm>
#include <filesystem>

#include "core/ConfinedPath.h"
#include "core/Exceptions.h"
#include "core/FileSystemPath.h"
#include "core/FormattedString.h"
#include "gallery/CatalogStrings.h"

void CheckDescriptorRelativePath(const CString& descriptorPath, const CString& path)
{
    if (!IsDownwardName(path))
        throw CTemplateParsingException(CFormattedString(IDS_DESCRIPTOR_PATH_OUTSIDE, path.GetString(),
                                                         descriptorPath.GetString()));
}

CString DescriptorFileName(const CString& key)
{
    // A key with neither separator gives -1 and stays whole; when both are present the later one
    // wins, so C:\Styles/Night.xml gives Night.xml.
    const int separator = std::max(key.ReverseFind(L'/'), key.ReverseFind(L'\\'));
    return key.Mid(separator + 1);
}

bool IsPathOfThisSystem(const CString& path)
{
    return !path.IsEmpty() && path[0] == L'/';
}

CString NormalisedDescriptorKey(const CString& key)
{
    if (!IsPathOfThisSystem(key)) return key;
    // Example: /a/./b/../c becomes /a/c.
    return FromFileSystemPath(ToFileSystemPath(key).lexically_normal());
}
