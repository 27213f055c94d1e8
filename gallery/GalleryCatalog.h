#pragma once
// The project's two catalogs: the templates and the styles found as XML
// descriptors in "Templates" and "Styles" folders next to the project file
// and next to the program. Each is keyed by the descriptor's full path
// exactly as it stands (the file system tells letter cases apart) and
// ordered by that key, so catalog order is path order. Galleries refer to
// their template and style by key and keep pointers to the two maps, which
// live as long as the catalog. Project files may name a descriptor by its
// path in other letter cases (older ones store it lower-cased) or with
// ".." in it, so every lookup of a key goes through FindCatalogKey.

#include <exception>
#include <functional>
#include <map>
#include <vector>

#include "core/Exceptions.h"
#include "core/Paths.h"
#include "core/String.h"
#include "gallery/DescriptorPaths.h"
#include "gallery/GalleryStyle.h"
#include "gallery/GalleryTemplate.h"

using CGalleryTemplateCatalog = std::map<CString, CGalleryTemplate>;
using CGalleryStyleCatalog = std::map<CString, CGalleryStyle>;

// The entry of the descriptor file the key names: the entry of exactly
// that key; else of the key made lexically normal (NormalisedDescriptorKey:
// "..", "./", "//" as a project file may spell it); else the first, in key
// order, whose key equals that ignoring case (two descriptors whose paths
// differ only in case are two entries, and the exact spelling picks
// between them); else end.
template <typename Catalog> auto FindCatalogKey(Catalog& catalog, const CString& key) -> decltype(catalog.begin())
{
    const auto exact = catalog.find(key);
    if (exact != catalog.end()) return exact;
    const CString normal = NormalisedDescriptorKey(key);
    const auto found = catalog.find(normal);
    if (found != catalog.end()) return found;
    for (auto entry = catalog.begin(); entry != catalog.end(); ++entry)
        if (EqualsNoCase(entry->first.str(), normal.str())) return entry;
    return catalog.end();
}

// Whether key names a descriptor directly in folder (compared ignoring case,
// as keys are looked up); never for an empty folder.
bool IsKeyInFolder(const CString& key, const CString& folder);

// The folder of that name ("Templates", "Styles") beside the project file,
// made absolute as the keys of its descriptors are.
CString DescriptorFolderBeside(const CString& projectFilePath, const wchar_t* name);

// How well the descriptor of entryKey answers, by its file name alone, to
// a key of that file name: 0, 1 or 2 for one in the folder beside the
// project, the program's or any other, doubled, plus one when the name
// differs in letter case; -1 when the names differ in more.
int SameNameRank(const CString& entryKey, const CString& fileName, const CDescriptorFolders& folders);

// The entry FindCatalogKey finds; else the one whose descriptor file has
// the same name (DescriptorFileName: keys written on Windows too) and the
// best SameNameRank, the first in key order among equals: the folder
// beside the project is preferred to the program's however their paths
// sort. Else end. An entry found by file name only stands in for the file
// the key names, which is away or on another system: the gallery keeps
// the key as it was read (see IsDescriptorAway).
template <typename Catalog>
auto FindCatalogEntry(Catalog& catalog, const CString& key, const CDescriptorFolders& folders)
    -> decltype(catalog.begin())
{
    const auto byKey = FindCatalogKey(catalog, key);
    if (byKey != catalog.end()) return byKey;
    const CString fileName = DescriptorFileName(key);
    auto best = catalog.end();
    int bestRank = -1;
    for (auto entry = catalog.begin(); entry != catalog.end(); ++entry)
    {
        const int rank = SameNameRank(entry->first, fileName, folders);
        if (rank >= 0 && (bestRank < 0 || rank < bestRank))
        {
            best = entry;
            bestRank = rank;
        }
    }
    return best;
}

// Whether the user is to be told that the descriptor a key names is away:
// a key of this system whose file the catalog lacks (a folder renamed for
// a while, a disk not mounted, a project moved), whatever stands in for it;
// a key written on another system only when no file of its name answers.
template <typename Catalog>
bool IsDescriptorAway(const Catalog& catalog, const CString& key, const CDescriptorFolders& folders)
{
    if (key.IsEmpty() || FindCatalogKey(catalog, key) != catalog.end()) return false;
    return IsPathOfThisSystem(key) || FindCatalogEntry(catalog, key, folders) == catalog.end();
}

// The program runs without its own layouts or styles (a copy of the
// executable taken without the data an install puts beside it): no project
// can be opened or made, this one or any other. Who opens a project lets
// it pass, so that it ends the start with its texts, which say how to mend
// it.
class CProgramDataMissing : public CGenericException
{
public:
    using CGenericException::CGenericException;
};

// The file a key of this system names, as the file system spells it: the
// key made lexically normal, and each folder and the file that is not
// there in the key's letter case taken in the first spelling, in name
// order, that differs from it in letter case only. The normal key as it
// stands where a part is there in no spelling, and any key of another
// system.
CString DescriptorFileNamedBy(const CString& key);

class CGalleryCatalog
{
public:
    // Calls back with the full path of every "*.xml" file (the extension in
    // any case) directly in the folder, in the order the file system lists
    // them. A folder that does not exist yields no calls.
    static void EnumerateXmlFiles(const CString& folder, const std::function<void(const CString&)>& callback);

    // Reads the descriptor unless the catalog holds its path already.
    void AddTemplate(const CString& fullPath);
    void AddStyle(const CString& fullPath);

    // The "Templates" folder next to the project file, then the program's.
    // A descriptor that cannot be read (not XML, not a template, a name
    // that leaves its folder) is skipped with a line in the trace log that
    // names it and says why: one broken layout beside a project, which
    // perhaps no gallery uses, leaves the others usable.
    void LoadTemplates(const CString& projectFilePath);
    void LoadProgramTemplates();
    // The same for "Styles".
    void LoadStyles(const CString& projectFilePath);
    void LoadProgramStyles();

    // Reads the descriptors that keys of a project file name, when the
    // catalog lacks them and their files are there: a project file moved
    // away from its own Templates and Styles folders, or saved into another
    // folder, still names its own layouts and styles by their paths, and
    // uses them from where they are rather than a file of the same name.
    // A key names its file however it is spelt: made lexically normal, and
    // each folder and the file that is not there in the key's letter case
    // taken in another (DescriptorFileNamedBy). Only a "*.xml" file in a
    // folder of the kind's name ("Templates", "Styles"), as the loads find
    // them, is read; one that cannot be read is skipped as they skip one.
    void AddNamedTemplates(const std::vector<CString>& keys);
    void AddNamedStyles(const std::vector<CString>& keys);

    // Once both catalogs are loaded: one that is still empty throws
    // CProgramDataMissing. The layouts come first: with the texts of their
    // first skipped descriptor's error when one was skipped, else naming
    // the folders looked in (GetProgramFolderCandidates) and saying to
    // install the program; when the styles are missing as well (neither
    // folder came with the program), the same texts name both.
    void CheckProgramData() const;

    // Raise the error that kept out of the catalog the descriptor a gallery
    // names by key: when no loaded descriptor answers to key as a gallery
    // looks it up (FindCatalogEntry) and a skipped one
    // does. A gallery asks before it takes a layout or a style by key, so a
    // gallery whose own layout is broken says so rather than show another;
    // a key that names no descriptor at all still falls back.
    void CheckTemplateKey(const CString& key) const;
    void CheckStyleKey(const CString& key) const;


    // The template of that key (FindCatalogKey), else the one with the
    // smallest key; an empty catalog is an internal failure.
    CGalleryTemplate& GetTemplate(const CString& key);

    CGalleryTemplateCatalog& GetTemplates() { return m_templates; }
    const CGalleryTemplateCatalog& GetTemplates() const { return m_templates; }
    CGalleryStyleCatalog& GetStyles() { return m_styles; }
    const CGalleryStyleCatalog& GetStyles() const { return m_styles; }

    // The folders the loads since the last Clear read: the one beside the
    // project (empty when only the program's were read) and the program's,
    // made absolute like the keys. A layout or style that none of them
    // holds is reported as looked for there.
    using CFoldersRead = CDescriptorFolders;
    const CFoldersRead& GetTemplateFolders() const { return m_templateFolders; }
    const CFoldersRead& GetStyleFolders() const { return m_styleFolders; }

    void Clear();

    // The descriptors skipped by the loads, by full path, with their errors.
    using CSkippedDescriptors = std::map<CString, std::exception_ptr>;

private:
    CGalleryTemplateCatalog m_templates;
    CGalleryStyleCatalog m_styles;
    CSkippedDescriptors m_skippedTemplates;
    CSkippedDescriptors m_skippedStyles;
    CFoldersRead m_templateFolders;
    CFoldersRead m_styleFolders;
};
