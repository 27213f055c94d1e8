#include "core/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/Paths.h"
#include "core/Random.h"
#include "core/Resources.h"

namespace {


} // namespace

CString GetUserTempPath()
{
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"})
    {
        const char* value = std::getenv(variable);
        if (value && value[0] == '/')
        {
            CString path = CString::FromUtf8(value);
            AddTrailingBackslash(path);
            return path;
        }
    }
    return L"/tmp/";
}

CTempFolder::CTempFolder()
{
    const CString base = GetUserTempPath();
    CString parent = base;
    parent.TrimRight(L'/');
    if (!parent.IsEmpty()) CreateDirectoryRecursive(parent);

    // A name that exists is somebody else's (or a trap): draw another.
    CString path;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt)
    {
        path = base + CFormattedString(L"zlq_tmp_%llx", static_cast<unsigned long long>(RandomNumber()));
        error = mkdir(path.ToUtf8().c_str(), 0700) == 0 ? 0 : errno;
    }
    if (error) throw CWin32Exception(static_cast<unsigned>(error), CFormattedString(IDS_CREATE_DIRECTORY_FAILED, path));
    // The umask may have taken bits away; it cannot have added any.
    chmod(path.ToUtf8().c_str(), 0700);
    m_path = path + L"/";
}

CTempFolder::~CTempFolder()
{
    if (!m_path.IsEmpty()) RemoveDirectoryTree(m_path);
}

CString CTempFolder::ExtractResource(const CString& resourceName, const CString& resourceType,
                                     const CString& fileName, bool overwrite) const
{
    const CString path = m_path + fileName;
    if (overwrite || !FileExists(path)) SaveResourceToFile(resourceName, resourceType, path);
    return path;
}

CString CTempFolder::CopyFileInto(const CString& sourceFile, const CString& fileName, bool overwrite) const
{
    const CString path = m_path + fileName;
    CopyFile(sourceFile, path, !overwrite);
    return path;
}

CTempFolder& GetProcessTempFolder()
{
    static CTempFolder folder;
    return folder;
}
