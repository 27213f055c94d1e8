#include "generation/MadeFolders.h"

#include <cerrno>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/Paths.h"

void CMadeFolders::Make(const CString& folder)
{
    CString target = folder;
    if (target.GetLength() > 1) target.TrimRight(L'/');
    std::vector<CString> missing; // the innermost first
    for (CString path = target; !path.IsEmpty() && !FileExists(path); path = GetParentFolder(path))
        missing.push_back(path);
    CMadeFolders made;
    int error = 0;
    for (auto path = missing.rbegin(); path != missing.rend() && !error; ++path)
    {
        const std::string name = path->ToUtf8();
        if (mkdir(name.c_str(), 0777) == 0)
        {
            struct stat st{};
            lstat(name.c_str(), &st);
            made.m_folders.push_back({*path, static_cast<std::uint64_t>(st.st_dev),
                                      static_cast<std::uint64_t>(st.st_ino)});
        }
        // Made meanwhile by someone else: theirs, and in the way only when
        // it is not a folder (which the check below finds).
        else if (errno != EEXIST)
        {
            error = errno;
        }
    }
    struct stat st{};
    if (!error && stat(target.ToUtf8().c_str(), &st) != 0) error = errno;
    else if (!error && !S_ISDIR(st.st_mode)) error = EEXIST;
    if (error)
    {
        made.Remove();
        throw CWin32Exception(static_cast<unsigned>(error), CFormattedString(IDS_CREATE_DIRECTORY_FAILED, folder));
    }
    Add(std::move(made));
}

void CMadeFolders::Add(CMadeFolders&& other)
{
    m_folders.insert(m_folders.end(), other.m_folders.begin(), other.m_folders.end());
    other.m_folders.clear();
}

CMadeFoldersRemoval CMadeFolders::Remove()
{
    CMadeFoldersRemoval removal;
    removal.made = !m_folders.empty();
    for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder)
    {
        const std::string path = folder->path.ToUtf8();
        struct stat st{};
        // Not through a link at its place: lstat sees the link itself.
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            static_cast<std::uint64_t>(st.st_dev) != folder->device ||
            static_cast<std::uint64_t>(st.st_ino) != folder->inode)
            continue;
        // Only when empty: then it holds nothing of anyone.
        if (rmdir(path.c_str()) == 0) removal.outermost = folder->path;
    }
    m_folders.clear();
    return removal;
}
