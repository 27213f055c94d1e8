#include "core/ConfinedPath.h"

#include <system_error>

#include "core/FileSystemPath.h"

namespace fs = std::filesystem;

bool IsDownwardName(const CString& name)
{
    if (!name.IsEmpty() && name[0] == L'/') return false;
    int start = 0;
    while (start <= name.GetLength())
    {
        int end = name.Find(L'/', start);
        if (end < 0) end = name.GetLength();
        if (name.Mid(start, end - start) == L"..") return false;
        start = end + 1;
    }
    return true;
}

bool LiesWithin(const fs::path& realFolder, const fs::path& realPath)
{
    auto part = realPath.begin();
    for (const fs::path& folderPart : realFolder)
    {
        if (part == realPath.end() || *part != folderPart) return false;
        ++part;
    }
    return true;
}

fs::path ResolveConfined(const CString& folder, const CString& name, EConfinedEntry kind)
{
    if (!IsDownwardName(name)) return {};
    std::error_code error;
    const fs::path realFolder = fs::canonical(folder.IsEmpty() ? fs::path(".") : ToFileSystemPath(folder), error);
    if (error) return {};
    const fs::path realPath = fs::canonical(realFolder / ToFileSystemPath(name), error);
    if (error || !LiesWithin(realFolder, realPath)) return {};
    const fs::file_status status = fs::status(realPath, error);
    if (error) return {};
    const bool fits = kind == EConfinedEntry::File ? fs::is_regular_file(status) : fs::is_directory(status);
    return fits ? realPath : fs::path();
}
