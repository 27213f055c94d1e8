#include "gallery/MissingContent.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <vector>

#include "core/FormattedString.h"
#include "core/Paths.h"
#include "gallery/DescriptorPaths.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryCatalog.h"
#include "gallery/GalleryProject.h"
#include "gallery/MissingStrings.h"

namespace {

// What one line of the notice can show of a name and of a folder: a key of
// any length read from a project file must not make the text run on.
constexpr int kLongestName = 60;
constexpr int kLongestFolder = 300;
// Names listed before the rest are only counted.
constexpr std::size_t kNamesListed = 3;

// The text whole when it fits, else its start and end around an ellipsis:
// the end of a folder path tells which one it is.
CString Shortened(const CString& text, int longest)
{
    if (text.GetLength() <= longest) return text;
    const int tail = (longest - 1) / 2;
    return text.Left(longest - 1 - tail) + L"\u2026" + text.Right(tail);
}

// A layout or style is named by its descriptor file, without ".xml": its
// display name is in the descriptor, which is away.
CString DescriptorName(const CString& key)
{
    CString name = DescriptorFileName(key);
    if (name.GetLength() > 4 && EqualsNoCase(name.Right(4).str(), L".xml")) name = name.Left(name.GetLength() - 4);
    return Shortened(name.IsEmpty() ? key : name, kLongestName);
}

// The first few names, then how many more.
CString JoinNames(const std::vector<CString>& keys)
{
    CString joined;
    const std::size_t listed = keys.size() > kNamesListed + 1 ? kNamesListed : keys.size();
    for (std::size_t i = 0; i < listed; ++i)
    {
        if (!joined.IsEmpty()) joined += L", ";
        joined += DescriptorName(keys[i]);
    }
    if (listed < keys.size())
        return CFormattedString(IDS_MISSING_AND_MORE, joined, static_cast<int>(keys.size() - listed));
    return joined;
}

// The first folder or two; the rest only counted.
CString DescribeFolders(const std::vector<CString>& folders)
{
    const auto folder = [&folders](std::size_t i) { return Shortened(folders[i], kLongestFolder); };
    switch (folders.size())
    {
    case 0: return CString();
    case 1: return folder(0);
    case 2: return CFormattedString(IDS_MISSING_TWO_FOLDERS, folder(0), folder(1));
    case 3: return CFormattedString(IDS_MISSING_ONE_OTHER_FOLDER, folder(0), folder(1));
    default:
        return CFormattedString(IDS_MISSING_OTHER_FOLDERS, folder(0), folder(1), static_cast<int>(folders.size() - 2));
    }
}

void AddSentence(CString& text, const CString& sentence)
{
    if (!text.IsEmpty()) text += L" ";
    text += sentence;
}

// The sentence for one count of pictures in its folders, when there are any.
void AddPictures(CString& text, int count, const std::vector<CString>& folders, unsigned one, unsigned many)
{
    if (count == 1)
        AddSentence(text, CFormattedString(one, DescribeFolders(folders)));
    else if (count > 1)
        AddSentence(text, CFormattedString(many, count, DescribeFolders(folders)));
}

struct CDescriptorTexts
{
    unsigned missingOne, missingMany, ownAwayOne, ownAwayMany;
};

// What shows meanwhile: the program's own by its name, any other with its
// folder (it may have the missing one's name).
CString DescribeStandIn(const CMissingContent::CStandIn& standIn, const CString& program)
{
    const CString name = Shortened(standIn.m_name, kLongestName);
    if (IsKeyInFolder(standIn.m_key, program)) return CFormattedString(IDS_STAND_IN_OF_PROGRAM, name);
    return CFormattedString(IDS_STAND_IN_FROM_FOLDER, name, Shortened(GetParentFolder(standIn.m_key), kLongestFolder));
}

// The sentences for the missing layouts or styles: those of the project's
// own folder, with where they are and what shows meanwhile, and the others,
// with where they were looked for (none of their file name is there).
void AddDescriptors(CString& text, const std::vector<CString>& keys, const CString& besideProject,
                    const CString& program, const CMissingContent::CStandIn& standIn, const CDescriptorTexts& ids)
{
    std::vector<CString> missing;
    std::vector<CString> own;
    for (const CString& key : keys) (IsKeyInFolder(key, besideProject) ? own : missing).push_back(key);
    const CString beside = Shortened(besideProject, kLongestFolder);
    if (own.size() == 1)
        AddSentence(text, CFormattedString(ids.ownAwayOne, JoinNames(own), Shortened(own.front(), kLongestFolder),
                                           DescribeStandIn(standIn, program)));
    else if (!own.empty())
        AddSentence(text, CFormattedString(ids.ownAwayMany, JoinNames(own), beside, DescribeStandIn(standIn, program)));
    if (!missing.empty())
        AddSentence(text, CFormattedString(missing.size() == 1 ? ids.missingOne : ids.missingMany, JoinNames(missing),
                                           beside, Shortened(program, kLongestFolder)));
}

// Adds entry at the end of list unless seen holds it already.
void AddUnique(std::vector<CString>& list, std::unordered_set<CString>& seen, const CString& entry)
{
    if (seen.insert(entry).second) list.push_back(entry);
}

// A path of this system starts at its root; any other was written on
// another one (C:\Photos\x.jpg, \\server\share\x.jpg).
bool IsOfThisSystem(const CString& path) { return !path.IsEmpty() && path[0] == L'/'; }

// The folder of a path of another system as written there, either
// separator ending it; the path itself when it names none.
CString ForeignFolder(const CString& path)
{
    const int separator = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    if (separator < 0) return path;
    // A drive's root keeps its separator: "C:\", not "C:".
    if (separator == 0 || path[separator - 1] == L':') return path.Left(separator + 1);
    return path.Left(separator);
}

} // namespace

CString DescribeMissingContent(const CMissingContent& missing)
{
    if (missing.IsEmpty()) return CString();
    CString text;
    AddPictures(text, missing.m_pictureCount - missing.m_foreignPictureCount, missing.m_pictureFolders,
                IDS_MISSING_ONE_PICTURE, IDS_MISSING_PICTURES);
    AddPictures(text, missing.m_foreignPictureCount, missing.m_foreignFolders, IDS_MISSING_ONE_FOREIGN_PICTURE,
                IDS_MISSING_FOREIGN_PICTURES);
    AddDescriptors(text, missing.m_templates, missing.m_templatesBesideProject, missing.m_programTemplates,
                   missing.m_templateStandIn,
                   {IDS_MISSING_ONE_LAYOUT, IDS_MISSING_LAYOUTS, IDS_OWN_LAYOUT_AWAY, IDS_OWN_LAYOUTS_AWAY});
    AddDescriptors(text, missing.m_styles, missing.m_stylesBesideProject, missing.m_programStyles,
                   missing.m_styleStandIn,
                   {IDS_MISSING_ONE_STYLE, IDS_MISSING_STYLES, IDS_OWN_STYLE_AWAY, IDS_OWN_STYLES_AWAY});
    const std::size_t things =
        static_cast<std::size_t>(missing.m_pictureCount) + missing.m_templates.size() + missing.m_styles.size();
    AddSentence(text, LoadStringText(things == 1 ? IDS_MISSING_KEPT_ONE : IDS_MISSING_KEPT_MANY));
    return text;
}

CMissingContent CGalleryProject::GetMissingContent() const
{
    // Called on the UI thread at each open and before each deployment: each
    // list is kept with a set of what it holds, so that a project of many
    // pictures in folders of their own is told at once.
    CMissingContent missing;
    const CGalleryCatalog::CFoldersRead& templateFolders = m_catalog.GetTemplateFolders();
    const CGalleryCatalog::CFoldersRead& styleFolders = m_catalog.GetStyleFolders();
    missing.m_templatesBesideProject = templateFolders.m_besideProject;
    missing.m_programTemplates = templateFolders.m_program;
    missing.m_stylesBesideProject = styleFolders.m_besideProject;
    missing.m_programStyles = styleFolders.m_program;

    std::unordered_set<CString> folders;
    std::unordered_set<CString> foreignFolders;
    std::unordered_set<CString> templates;
    std::unordered_set<CString> styles;
    std::vector<CString> paths;
    std::vector<CString> styleKeys;
    for (const auto& [index, gallery] : m_galleries)
    {
        paths.clear();
        gallery->GetMissingPictures(paths);
        missing.m_pictureCount += static_cast<int>(paths.size());
        for (const CString& path : paths)
        {
            if (!IsOfThisSystem(path))
            {
                ++missing.m_foreignPictureCount;
                AddUnique(missing.m_foreignFolders, foreignFolders, ForeignFolder(path));
                continue;
            }
            const CString folder = GetParentFolder(path);
            AddUnique(missing.m_pictureFolders, folders, folder.IsEmpty() ? CString(L"/") : folder);
        }
        const CString& layout = gallery->GetMissingTemplateKey();
        if (!layout.IsEmpty()) AddUnique(missing.m_templates, templates, layout);
        styleKeys.clear();
        gallery->GetMissingStyleKeys(styleKeys);
        for (const CString& style : styleKeys) AddUnique(missing.m_styles, styles, style);
    }
    // A catalog is never empty once a project is loaded (CheckProgramData).
    if (!m_catalog.GetTemplates().empty())
    {
        const auto& first = *m_catalog.GetTemplates().begin();
        missing.m_templateStandIn = {first.first, first.second.GetName()};
    }
    if (!m_catalog.GetStyles().empty())
    {
        const auto& first = *m_catalog.GetStyles().begin();
        missing.m_styleStandIn = {first.first, first.second.GetName()};
    }
    return missing;
}

CString MissingDescriptorName(const CString& key)
{
    return DescriptorName(key);
}
