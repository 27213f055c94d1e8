/*
 * Builds a style from its descriptor by reading the root element's attributes and checking its
 * folder. It then takes the descriptor's folder from the text up to and including the last "/".
 */
#include "gallery/GalleryStyle.h"

#include "Include/xmldomutils.h"
#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "gallery/CatalogStrings.h"
#include "gallery/DescriptorPaths.h"

CGalleryStyle::CGalleryStyle(const CString& descriptorPath)
{
    const auto document = LoadDOMDocument(descriptorPath);
    const auto root = document.SelectSingleNode(L"style");
    if (!root) throw CTemplateParsingException(CFormattedString(IDS_DESCRIPTOR_ELEMENT_MISSING, "style"));

    m_css = GetAttributeString(root, L"css");
    m_name = GetAttributeString(root, L"name");
    m_folder = GetAttributeString(root, L"folder");
    m_group = GetAttributeString(root, L"group");
    m_default = GetAttributeInt(root, L"default") != 0;
    CheckDescriptorRelativePath(descriptorPath, m_folder);
    // When there is no "/", ReverseFind gives -1, so this is empty. For "x/Styles/blue.xml" it is
    // "x/Styles/".
    m_descriptorFolder = descriptorPath.Left(descriptorPath.ReverseFind(L'/') + 1);
    m_folderPath = m_descriptorFolder + m_folder;
}
