#include "gallery/GalleryCatalog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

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

namespace {

// The project file's folder, with its "/", followed by name.
CString NextToProject(const CString& projectFilePath, const wchar_t* name)
{
    return projectFilePath.Left(projectFilePath.ReverseFind(L'/') + 1) + name;
}

// Calls add for every descriptor in folder; one that fails is recorded in
// skipped and traced instead.
void AddEach(const CString& folder, const wchar_t* kind, CGalleryCatalog::CSkippedDescriptors& skipped,
             const std::function<void(const CString&)>& add)
{
    CGalleryCatalog::EnumerateXmlFiles(folder, [&](const CString& path) {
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
    });
}

bool SameFileName(const CString& a, const CString& b)
{
    return EqualsNoCase(ExtractLastName(a).str(), ExtractLastName(b).str());
}

template <typename Catalog>
void ThrowIfSkipped(const Catalog& loaded, const CGalleryCatalog::CSkippedDescriptors& skipped, const CString& key)
{
    if (skipped.empty() || FindCatalogKey(loaded, key) != loaded.end()) return;
    auto found = FindCatalogKey(skipped, key);
    if (found == skipped.end())
    {
        // A project moved to another folder names its descriptors by their
        // old paths: the gallery then takes one of the same file name.
        for (const auto& entry : loaded)
            if (SameFileName(entry.first, key)) return;
        found = std::find_if(skipped.begin(), skipped.end(),
                             [&](const auto& entry) { return SameFileName(entry.first, key); });
    }
    if (found != skipped.end()) std::rethrow_exception(found->second);
}

// A catalog left empty once the program's own folder of that name was read
// means the program runs without its data (a copy of the executable taken
// on its own, say): said as such, with the folders looked in. Descriptors
// that were there but could not be read say what is wrong with them
// instead. Either way no project can open.
template <typename Catalog>
void CheckNotEmpty(const Catalog& loaded, const CGalleryCatalog::CSkippedDescriptors& skipped,
                   const wchar_t* folderName, unsigned whatId)
{
    if (!loaded.empty()) return;
    if (!skipped.empty())
    {
        try
        {
            std::rethrow_exception(skipped.begin()->second);
        }
        catch (const CExceptionBase& error)
        {
            throw CProgramDataMissing(error);
        }
    }
    CString folders;
    for (const CString& folder : GetProgramFolderCandidates(folderName))
        folders += (folders.IsEmpty() ? L"" : L", ") + folder;
    throw CProgramDataMissing(LoadStringText(whatId), CFormattedString(IDS_PROGRAM_DATA_LOOKED_IN, folders),
                              LoadStringText(IDS_INSTALL_PROGRAM_DATA));
}

} // namespace

void CGalleryCatalog::LoadTemplates(const CString& projectFilePath)
{
    m_templateFolders.m_besideProject = NextToProject(projectFilePath, L"Templates");
    AddEach(m_templateFolders.m_besideProject, L"layout", m_skippedTemplates,
            [this](const CString& path) { AddTemplate(path); });
    LoadProgramTemplates();
}

void CGalleryCatalog::LoadProgramTemplates()
{
    m_templateFolders.m_program = GetProgramFolderPath(L"Templates");
    AddEach(m_templateFolders.m_program, L"layout", m_skippedTemplates,
            [this](const CString& path) { AddTemplate(path); });
    CheckNotEmpty(m_templates, m_skippedTemplates, L"Templates", IDS_NO_PROGRAM_TEMPLATES);
}

void CGalleryCatalog::LoadStyles(const CString& projectFilePath)
{
    m_styleFolders.m_besideProject = NextToProject(projectFilePath, L"Styles");
    AddEach(m_styleFolders.m_besideProject, L"style", m_skippedStyles,
            [this](const CString& path) { AddStyle(path); });
    LoadProgramStyles();
}

void CGalleryCatalog::LoadProgramStyles()
{
    m_styleFolders.m_program = GetProgramFolderPath(L"Styles");
    AddEach(m_styleFolders.m_program, L"style", m_skippedStyles, [this](const CString& path) { AddStyle(path); });
    CheckNotEmpty(m_styles, m_skippedStyles, L"Styles", IDS_NO_PROGRAM_STYLES);
}

void CGalleryCatalog::CheckTemplateKey(const CString& key) const { ThrowIfSkipped(m_templates, m_skippedTemplates, key); }

void CGalleryCatalog::CheckStyleKey(const CString& key) const { ThrowIfSkipped(m_styles, m_skippedStyles, key); }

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
