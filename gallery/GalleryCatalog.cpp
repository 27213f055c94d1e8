#include "gallery/GalleryCatalog.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/Exceptions.h"
#include "core/FileSystemPath.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "core/TraceLog.h"
#include "gallery/CatalogStrings.h"

void CGalleryCatalog::EnumerateXmlFiles(const CString& folder,
                                        const std::function<void(const CString&)>& callback)
{
    CString prefix = folder;
    AddTrailingBackslash(prefix);
    namespace fs = std::filesystem;
    std::error_code error;
    // A folder that cannot be listed (also a missing one) has no descriptors.
    for (fs::directory_iterator it(ToFileSystemPath(prefix), error), end; !error && it != end; it.increment(error))
    {
        const CString name = FromFileSystemPath(it->path().filename());
        if (name.GetLength() < 4 || !EqualsNoCase(name.Right(4).str(), L".xml")) continue;
        // A folder named like a descriptor is not one.
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        // The descriptor's key is its full path: made absolute and with "."
        // and ".." resolved, but symbolic links kept as they are named.
        const fs::path full = fs::absolute(ToFileSystemPath(prefix + name), typeError).lexically_normal();
        if (typeError) THROW_UNEXPECTED(L"Buffer insufficient.");
        callback(FromFileSystemPath(full));
    }
}

void CGalleryCatalog::AddTemplate(const CString& fullPath)
{
    if (m_templates.count(fullPath) != 0) return;
    CGalleryTemplate parsed;
    parsed.Parse(fullPath);
    m_templates.emplace(fullPath, std::move(parsed));
}

void CGalleryCatalog::AddStyle(const CString& fullPath)
{
    if (m_styles.count(fullPath) != 0) return;
    m_styles.emplace(fullPath, CGalleryStyle(fullPath));
}

bool IsKeyInFolder(const CString& key, const CString& folder)
{
    return !folder.IsEmpty() && EqualsNoCase(GetParentFolder(NormalisedDescriptorKey(key)).str(), folder.str());
}

CString DescriptorFileNamedBy(const CString& key)
{
    namespace fs = std::filesystem;
    const CString normal = NormalisedDescriptorKey(key);
    if (!IsPathOfThisSystem(normal)) return normal;
    std::error_code error;
    if (fs::exists(ToFileSystemPath(normal), error)) return normal;
    fs::path found = "/";
    for (const fs::path& part : ToFileSystemPath(normal).relative_path())
    {
        fs::path next = found / part;
        if (!fs::exists(next, error))
        {
            // The first spelling in name order, whatever order the folder
            // lists them in.
            const CString wanted = FromFileSystemPath(part);
            CString best;
            for (fs::directory_iterator it(found, error), end; !error && it != end; it.increment(error))
            {
                const CString name = FromFileSystemPath(it->path().filename());
                if (EqualsNoCase(name.str(), wanted.str()) && (best.IsEmpty() || name < best)) best = name;
            }
            if (best.IsEmpty()) return normal;
            next = found / ToFileSystemPath(best);
        }
        found = std::move(next);
    }
    return FromFileSystemPath(found);
}

int SameNameRank(const CString& entryKey, const CString& fileName, const CDescriptorFolders& folders)
{
    const CString entryName = DescriptorFileName(entryKey);
    if (!EqualsNoCase(entryName.str(), fileName.str())) return -1;
    const int folder = IsKeyInFolder(entryKey, folders.m_besideProject) ? 0
                       : IsKeyInFolder(entryKey, folders.m_program)     ? 1
                                                                        : 2;
    return 2 * folder + (entryName == fileName ? 0 : 1);
}

namespace {

// The path made absolute, with "." and ".." resolved but links kept, as
// the keys of the descriptors are; as given when that fails.
CString AbsolutePath(const CString& path)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(ToFileSystemPath(path), error);
    return error ? path : FromFileSystemPath(full.lexically_normal());
}

} // namespace

CString DescriptorFolderBeside(const CString& projectFilePath, const wchar_t* name)
{
    return AbsolutePath(projectFilePath.Left(projectFilePath.ReverseFind(L'/') + 1) + name);
}

namespace {

// Calls add for the descriptor; one that fails is recorded in skipped and
// traced instead.
void AddOrSkip(const CString& path, const wchar_t* kind, CGalleryCatalog::CSkippedDescriptors& skipped,
               const std::function<void(const CString&)>& add)
{
    try
    {
        add(path);
    }
    catch (const CExceptionBase& e)
    {
        // One line, whatever the texts hold.
        CString reason = CString(e.GetWhat()) + L" " + e.GetWhy();
        reason.Replace(L"\r", L" ");
        reason.Replace(L"\n", L" ");
        Trace(CFormattedString(L"CGalleryCatalog: skipped the %s descriptor %s: %s", kind, path, reason));
        skipped[path] = std::current_exception();
    }
}

// AddOrSkip for every descriptor in folder.
void AddEach(const CString& folder, const wchar_t* kind, CGalleryCatalog::CSkippedDescriptors& skipped,
             const std::function<void(const CString&)>& add)
{
    CGalleryCatalog::EnumerateXmlFiles(folder, [&](const CString& path) { AddOrSkip(path, kind, skipped, add); });
}

// Whether key names, by its full path, a "*.xml" file that is there in a
// folder called folderName: the only places the loads take descriptors
// from, so that a project file cannot have any file of the user read (and
// its folder published) as a layout or style.
bool IsDescriptorThere(const CString& key, const wchar_t* folderName)
{
    if (key.IsEmpty() || key[0] != L'/' || AbsolutePath(key) != key) return false;
    const CString name = ExtractLastName(key);
    if (name.GetLength() < 4 || !EqualsNoCase(name.Right(4).str(), L".xml")) return false;
    if (ExtractLastName(GetParentFolder(key)) != folderName) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(ToFileSystemPath(key), error);
}

// AddOrSkip for the file each key names (DescriptorFileNamedBy) that
// IsDescriptorThere and that neither the catalog nor skipped holds yet.
template <typename Catalog>
void AddNamed(const std::vector<CString>& keys, const Catalog& catalog, const wchar_t* folderName,
              const wchar_t* kind, CGalleryCatalog::CSkippedDescriptors& skipped,
              const std::function<void(const CString&)>& add)
{
    for (const CString& key : keys)
    {
        if (!IsPathOfThisSystem(key)) continue;
        const CString file = DescriptorFileNamedBy(key);
        if (catalog.count(file) == 0 && skipped.count(file) == 0 && IsDescriptorThere(file, folderName))
            AddOrSkip(file, kind, skipped, add);
    }
}

// Raises the error of the skipped descriptor that answers to key as a
// gallery looks it up: the one of that key, else one of its file name that
// answers better than any loaded one (FindCatalogEntry).
template <typename Catalog>
void ThrowIfSkipped(const Catalog& loaded, const CGalleryCatalog::CSkippedDescriptors& skipped, const CString& key,
                    const CDescriptorFolders& folders)
{
    if (skipped.empty() || FindCatalogKey(loaded, key) != loaded.end()) return;
    const auto found = FindCatalogEntry(skipped, key, folders);
    if (found == skipped.end()) return;
    if (FindCatalogKey(skipped, key) == skipped.end())
    {
        const CString fileName = DescriptorFileName(key);
        const auto taken = FindCatalogEntry(loaded, key, folders);
        if (taken != loaded.end() &&
            SameNameRank(taken->first, fileName, folders) <= SameNameRank(found->first, fileName, folders))
            return;
    }
    std::rethrow_exception(found->second);
}

} // namespace

void CGalleryCatalog::LoadTemplates(const CString& projectFilePath)
{
    m_templateFolders.m_besideProject = DescriptorFolderBeside(projectFilePath, L"Templates");
    AddEach(m_templateFolders.m_besideProject, L"layout", m_skippedTemplates,
            [this](const CString& path) { AddTemplate(path); });
    LoadProgramTemplates();
}

void CGalleryCatalog::LoadProgramTemplates()
{
    m_templateFolders.m_program = AbsolutePath(GetProgramFolderPath(L"Templates"));
    AddEach(m_templateFolders.m_program, L"layout", m_skippedTemplates,
            [this](const CString& path) { AddTemplate(path); });
}

void CGalleryCatalog::LoadStyles(const CString& projectFilePath)
{
    m_styleFolders.m_besideProject = DescriptorFolderBeside(projectFilePath, L"Styles");
    AddEach(m_styleFolders.m_besideProject, L"style", m_skippedStyles,
            [this](const CString& path) { AddStyle(path); });
    LoadProgramStyles();
}

void CGalleryCatalog::LoadProgramStyles()
{
    m_styleFolders.m_program = AbsolutePath(GetProgramFolderPath(L"Styles"));
    AddEach(m_styleFolders.m_program, L"style", m_skippedStyles, [this](const CString& path) { AddStyle(path); });
}

void CGalleryCatalog::AddNamedTemplates(const std::vector<CString>& keys)
{
    AddNamed(keys, m_templates, L"Templates", L"layout", m_skippedTemplates,
             [this](const CString& path) { AddTemplate(path); });
}

void CGalleryCatalog::AddNamedStyles(const std::vector<CString>& keys)
{
    AddNamed(keys, m_styles, L"Styles", L"style", m_skippedStyles, [this](const CString& path) { AddStyle(path); });
}

// A catalog left empty once the program's own folder of that name was read
// means the program runs without its data (a copy of the executable taken
// on its own, say): said as such, with the folders looked in. Descriptors
// that were there but could not be read say what is wrong with them
// instead. Either way no project can open.
void CGalleryCatalog::CheckProgramData() const
{
    const struct
    {
        bool empty;
        const CSkippedDescriptors& skipped;
        const wchar_t* folderName;
        unsigned whatId;
    } kinds[] = {
        {m_templates.empty(), m_skippedTemplates, L"Templates", IDS_NO_PROGRAM_TEMPLATES},
        {m_styles.empty(), m_skippedStyles, L"Styles", IDS_NO_PROGRAM_STYLES},
    };
    std::vector<unsigned> missing;
    CString folders;
    for (const auto& kind : kinds)
    {
        if (!kind.empty) continue;
        if (!kind.skipped.empty())
        {
            if (!missing.empty()) break;
            try
            {
                std::rethrow_exception(kind.skipped.begin()->second);
            }
            catch (const CExceptionBase& error)
            {
                throw CProgramDataMissing(error);
            }
        }
        missing.push_back(kind.whatId);
        for (const CString& folder : GetProgramFolderCandidates(kind.folderName))
            folders += (folders.IsEmpty() ? L"" : L", ") + folder;
    }
    if (missing.empty()) return;
    const unsigned whatId = missing.size() == 1 ? missing.front() : IDS_NO_PROGRAM_TEMPLATES_OR_STYLES;
    throw CProgramDataMissing(LoadStringText(whatId), CFormattedString(IDS_PROGRAM_DATA_LOOKED_IN, folders),
                              LoadStringText(IDS_INSTALL_PROGRAM_DATA));
}

void CGalleryCatalog::CheckTemplateKey(const CString& key) const
{
    ThrowIfSkipped(m_templates, m_skippedTemplates, key, m_templateFolders);
}

void CGalleryCatalog::CheckStyleKey(const CString& key) const
{
    ThrowIfSkipped(m_styles, m_skippedStyles, key, m_styleFolders);
}

CGalleryTemplate& CGalleryCatalog::GetTemplate(const CString& key)
{
    const auto found = FindCatalogKey(m_templates, key);
    if (found != m_templates.end()) return found->second;
    if (m_templates.empty()) THROW_UNEXPECTED(CFormattedString(L"Template could not be found %s", key));
    return m_templates.begin()->second;
}

void CGalleryCatalog::Clear()
{
    m_templates.clear();
    m_styles.clear();
    m_skippedTemplates.clear();
    m_skippedStyles.clear();
    m_templateFolders = CFoldersRead();
    m_styleFolders = CFoldersRead();
}
