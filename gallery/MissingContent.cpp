#include "gallery/MissingContent.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/FormattedString.h"
#include "core/Paths.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "gallery/MissingStrings.h"

namespace {

// A layout or style is named by its descriptor file, without ".xml": its
// display name is in the descriptor, which is away.
CString DescriptorName(const CString& key)
{
    CString name = ExtractLastName(key);
    if (name.GetLength() > 4 && EqualsNoCase(name.Right(4).str(), L".xml")) name = name.Left(name.GetLength() - 4);
    return name.IsEmpty() ? key : name;
}

CString JoinNames(const std::vector<CString>& keys)
{
    CString joined;
    for (const CString& key : keys)
    {
        if (!joined.IsEmpty()) joined += L", ";
        joined += DescriptorName(key);
    }
    return joined;
}

// The first folder or two; the rest only counted.
CString DescribeFolders(const std::vector<CString>& folders)
{
    switch (folders.size())
    {
    case 0: return CString();
    case 1: return folders[0];
    case 2: return CFormattedString(IDS_MISSING_TWO_FOLDERS, folders[0], folders[1]);
    case 3: return CFormattedString(IDS_MISSING_ONE_OTHER_FOLDER, folders[0], folders[1]);
    default:
        return CFormattedString(IDS_MISSING_OTHER_FOLDERS, folders[0], folders[1],
                                static_cast<int>(folders.size() - 2));
    }
}

void AddSentence(CString& text, const CString& sentence)
{
    if (!text.IsEmpty()) text += L" ";
    text += sentence;
}

void AddUnique(std::vector<CString>& list, const CString& entry)
{
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

} // namespace

CString DescribeMissingContent(const CMissingContent& missing)
{
    if (missing.IsEmpty()) return CString();
    CString text;
    if (missing.m_pictureCount == 1)
        AddSentence(text, CFormattedString(IDS_MISSING_ONE_PICTURE, DescribeFolders(missing.m_pictureFolders)));
    else if (missing.m_pictureCount > 1)
        AddSentence(text, CFormattedString(IDS_MISSING_PICTURES, missing.m_pictureCount,
                                           DescribeFolders(missing.m_pictureFolders)));
    const auto addNames = [&text](const std::vector<CString>& keys, unsigned one, unsigned many) {
        if (!keys.empty()) AddSentence(text, CFormattedString(keys.size() == 1 ? one : many, JoinNames(keys)));
    };
    addNames(missing.m_templates, IDS_MISSING_ONE_LAYOUT, IDS_MISSING_LAYOUTS);
    addNames(missing.m_styles, IDS_MISSING_ONE_STYLE, IDS_MISSING_STYLES);
    const std::size_t things =
        static_cast<std::size_t>(missing.m_pictureCount) + missing.m_templates.size() + missing.m_styles.size();
    AddSentence(text, LoadStringText(things == 1 ? IDS_MISSING_KEPT_ONE : IDS_MISSING_KEPT_MANY));
    return text;
}

CMissingContent CGalleryProject::GetMissingContent() const
{
    CMissingContent missing;
    std::vector<CString> paths;
    for (const auto& [index, gallery] : m_galleries)
    {
        paths.clear();
        gallery->GetMissingPictures(paths);
        missing.m_pictureCount += static_cast<int>(paths.size());
        for (const CString& path : paths)
        {
            const CString folder = GetParentFolder(path);
            if (!folder.IsEmpty()) AddUnique(missing.m_pictureFolders, folder);
        }
        const CString& layout = gallery->GetMissingTemplateKey();
        if (!layout.IsEmpty()) AddUnique(missing.m_templates, layout);
        std::vector<CString> styles;
        gallery->GetMissingStyleKeys(styles);
        for (const CString& style : styles) AddUnique(missing.m_styles, style);
    }
    return missing;
}

CString MissingDescriptorName(const CString& key)
{
    return DescriptorName(key);
}
