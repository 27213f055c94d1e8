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
    unsigned missingOne, missingMany, ownAwayOne, ownAwayMany, awayOne, awayMany, awayMore;
};

// What shows meanwhile: the program's own by its name, any other with its
// folder (it may have the missing one's name).
CString DescribeStandIn(const CMissingContent::CStandIn& standIn, const CString& program)
{
    const CString name = Shortened(standIn.m_name, kLongestName);
    if (IsKeyInFolder(standIn.m_key, program)) return CFormattedString(IDS_STAND_IN_OF_PROGRAM, name);
    return CFormattedString(IDS_STAND_IN_FROM_FOLDER, name, Shortened(GetParentFolder(standIn.m_key), kLongestFolder));
}

// Keys of this system that are away from one folder with one stand-in.
struct CAwayGroup
{
    CString m_folder;
    CMissingContent::CStandIn m_standIn;
    std::vector<CString> m_keys;
};

// The sentences for the layouts or styles that are away: those of this
// system, a folder and a stand-in at a time, with where they are and what
// shows meanwhile (the project's own folder said as such; the first few
// folders and stand-ins, the rest counted); then those written on another
// system, with where they were looked for (none of their file name is
// there).
void AddDescriptors(CString& text, const std::vector<CString>& keys,
                    const std::vector<CMissingContent::CStandIn>& standIns, const CString& besideProject,
                    const CString& program, const CDescriptorTexts& ids)
{
    std::vector<CAwayGroup> groups;
    std::vector<CString> foreign;
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        const CString& key = keys[i];
        if (!IsPathOfThisSystem(key))
        {
            foreign.push_back(key);
            continue;
        }
        const CMissingContent::CStandIn standIn = i < standIns.size() ? standIns[i] : CMissingContent::CStandIn();
        const CString folder = GetParentFolder(NormalisedDescriptorKey(key));
        const auto group = std::find_if(groups.begin(), groups.end(), [&](const CAwayGroup& g) {
            return g.m_folder == folder && g.m_standIn.m_key == standIn.m_key;
        });
        if (group != groups.end())
            group->m_keys.push_back(key);
        else
            groups.push_back({folder, standIn, {key}});
    }
    const std::size_t listed = groups.size() > kNamesListed + 1 ? kNamesListed : groups.size();
    int more = 0;
    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        const CAwayGroup& group = groups[i];
        if (i >= listed)
        {
            more += static_cast<int>(group.m_keys.size());
            continue;
        }
        const bool own = IsKeyInFolder(group.m_keys.front(), besideProject);
        const CString standIn = DescribeStandIn(group.m_standIn, program);
        if (group.m_keys.size() == 1)
            AddSentence(text, CFormattedString(own ? ids.ownAwayOne : ids.awayOne, JoinNames(group.m_keys),
                                               Shortened(group.m_keys.front(), kLongestFolder), standIn));
        else
            AddSentence(text, CFormattedString(own ? ids.ownAwayMany : ids.awayMany, JoinNames(group.m_keys),
                                               Shortened(group.m_folder, kLongestFolder), standIn));
    }
    if (more > 0) AddSentence(text, CFormattedString(ids.awayMore, more));
    if (!foreign.empty())
        AddSentence(text, CFormattedString(foreign.size() == 1 ? ids.missingOne : ids.missingMany, JoinNames(foreign),
                                           Shortened(besideProject, kLongestFolder),
                                           Shortened(program, kLongestFolder)));
}

// Adds entry at the end of list unless seen holds it already.
void AddUnique(std::vector<CString>& list, std::unordered_set<CString>& seen, const CString& entry)
{
    if (seen.insert(entry).second) list.push_back(entry);
}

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

// What shows for a key that is away: the one of its file name that
// answers to it, else the catalog's first, which is never empty once a
// project is loaded (CheckProgramData).
template <typename Catalog>
CMissingContent::CStandIn StandInFor(const Catalog& catalog, const CString& key, const CDescriptorFolders& folders)
{
    auto found = FindCatalogEntry(catalog, key, folders);
    if (found == catalog.end()) found = catalog.begin();
    if (found == catalog.end()) return {};
    return {found->first, found->second.GetName()};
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
    AddDescriptors(text, missing.m_templates, missing.m_templateStandIns, missing.m_templatesBesideProject,
                   missing.m_programTemplates,
                   {IDS_MISSING_ONE_LAYOUT, IDS_MISSING_LAYOUTS, IDS_OWN_LAYOUT_AWAY, IDS_OWN_LAYOUTS_AWAY,
                    IDS_LAYOUT_AWAY, IDS_LAYOUTS_AWAY, IDS_MORE_LAYOUTS_AWAY});
    AddDescriptors(text, missing.m_styles, missing.m_styleStandIns, missing.m_stylesBesideProject,
                   missing.m_programStyles,
                   {IDS_MISSING_ONE_STYLE, IDS_MISSING_STYLES, IDS_OWN_STYLE_AWAY, IDS_OWN_STYLES_AWAY,
                    IDS_STYLE_AWAY, IDS_STYLES_AWAY, IDS_MORE_STYLES_AWAY});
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
            if (!IsPathOfThisSystem(path))
            {
                ++missing.m_foreignPictureCount;
                AddUnique(missing.m_foreignFolders, foreignFolders, ForeignFolder(path));
                continue;
            }
            const CString folder = GetParentFolder(path);
            AddUnique(missing.m_pictureFolders, folders, folder.IsEmpty() ? CString(L"/") : folder);
        }
        const CString layout = gallery->GetMissingTemplateKey();
        if (!layout.IsEmpty()) AddUnique(missing.m_templates, templates, layout);
        styleKeys.clear();
        gallery->GetMissingStyleKeys(styleKeys);
        for (const CString& style : styleKeys) AddUnique(missing.m_styles, styles, style);
    }
    for (const CString& key : missing.m_templates)
        missing.m_templateStandIns.push_back(StandInFor(m_catalog.GetTemplates(), key, templateFolders));
    for (const CString& key : missing.m_styles)
        missing.m_styleStandIns.push_back(StandInFor(m_catalog.GetStyles(), key, styleFolders));
    return missing;
}

CString MissingDescriptorName(const CString& key)
{
    return DescriptorName(key);
}
