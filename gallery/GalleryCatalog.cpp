#include "gallery/GalleryCatalog.h"

#include <filesystem>
#include <system_error>

#include "core/Exceptions.h"
#include "core/FileSystemPath.h"
#include "core/Paths.h"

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

} // namespace

void CGalleryCatalog::LoadTemplates(const CString& projectFilePath)
{
    EnumerateXmlFiles(NextToProject(projectFilePath, L"Templates"), [this](const CString& path) { AddTemplate(path); });
    LoadProgramTemplates();
}

void CGalleryCatalog::LoadProgramTemplates()
{
    EnumerateXmlFiles(GetProgramFolderPath(L"Templates"), [this](const CString& path) { AddTemplate(path); });
}

void CGalleryCatalog::LoadStyles(const CString& projectFilePath)
{
    EnumerateXmlFiles(NextToProject(projectFilePath, L"Styles"), [this](const CString& path) { AddStyle(path); });
    LoadProgramStyles();
}

void CGalleryCatalog::LoadProgramStyles()
{
    EnumerateXmlFiles(GetProgramFolderPath(L"Styles"), [this](const CString& path) { AddStyle(path); });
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
}
