#include "generation/SiteStaging.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "core/Random.h"
#include "core/TraceLog.h"
#include "generation/GenerationStrings.h"

namespace {

namespace fs = std::filesystem;

CString Join(const CString& folder, const CString& name) { return folder + L"/" + name; }

bool Exists(const CString& path)
{
    struct stat st{};
    return lstat(path.ToUtf8().c_str(), &st) == 0;
}

// A folder, also one that a link leads to.
bool IsFolder(const CString& path)
{
    struct stat st{};
    return stat(path.ToUtf8().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void ThrowNotPlaced(const CString& path, int error)
{
    throw CFileException(path, LoadStringText(IDS_SITE_FILE_NOT_PLACED),
                         EscapePercent(CWin32Exception::SystemMessage(static_cast<unsigned>(error))),
                         LoadStringText(IDS_CHECK_FOLDER_RIGHTS));
}

// The names in a folder, read whole before any of them is moved, in one
// order on every file system: the site goes in place the same way each time.
std::vector<CString> ListNames(const CString& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(folder.ToUtf8(), error), end; !error && it != end; it.increment(error))
        found.push_back(it->path().filename().string());
    if (error) ThrowNotPlaced(folder, error.value());
    std::sort(found.begin(), found.end());
    std::vector<CString> names;
    for (const std::string& name : found) names.push_back(CString::FromUtf8(name));
    return names;
}

// A free hidden name beside path for the entry that a file of the site
// replaces, kept there until the site is whole.
CString AsideName(const CString& path)
{
    const CString folder = GetParentFolder(path);
    const CString name = ExtractLastName(path);
    for (;;)
    {
        const CString aside = Join(folder, CFormattedString(L".%s.%llx.replaced", name.GetString(),
                                                            static_cast<unsigned long long>(RandomNumber())));
        if (!Exists(aside)) return aside;
    }
}

} // namespace

CSiteStaging::CSiteStaging(const CString& destination) : m_destination(destination)
{
    if (m_destination.GetLength() > 1) m_destination.TrimRight(L'/');
    for (CString folder = m_destination; !folder.IsEmpty() && !Exists(folder); folder = GetParentFolder(folder))
        m_made.push_back(folder);
    try
    {
        CreateDirectoryRecursive(m_destination);
        // A name that exists is somebody else's: draw another.
        int error = EEXIST;
        CString path;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt)
        {
            path = Join(m_destination, CFormattedString(L".orvelstrand-deploy-%llx",
                                                        static_cast<unsigned long long>(RandomNumber())));
            error = mkdir(path.ToUtf8().c_str(), 0700) == 0 ? 0 : errno;
        }
        if (error)
            throw CWin32Exception(static_cast<unsigned>(error), CFormattedString(IDS_CREATE_DIRECTORY_FAILED, path));
        m_path = path;
    }
    catch (...)
    {
        for (const CString& folder : m_made) rmdir(folder.ToUtf8().c_str());
        throw;
    }
}

CSiteStaging::~CSiteStaging()
{
    RemoveDirectoryTree(m_path);
    if (m_placed) return;
    // Only when empty: a folder the run made holds nothing of anyone else.
    for (const CString& folder : m_made) rmdir(folder.ToUtf8().c_str());
}

bool CSiteStaging::PutInPlace(const std::atomic<bool>& abort)
{
    bool placed = false;
    try
    {
        placed = Merge(m_path, m_destination, abort);
    }
    catch (...)
    {
        Undo();
        throw;
    }
    if (!placed)
    {
        Undo();
        return false;
    }
    m_placed = true;
    m_steps.clear();
    for (const CString& aside : m_replaced) unlink(aside.ToUtf8().c_str());
    m_replaced.clear();
    return true;
}

bool CSiteStaging::Merge(const CString& from, const CString& to, const std::atomic<bool>& abort)
{
    for (const CString& name : ListNames(from))
    {
        if (abort.load()) return false;
        const CString source = Join(from, name);
        const CString target = Join(to, name);
        if (!Exists(target))
        {
            if (!Move(source, target, abort)) return false;
            continue;
        }
        // The site's files are plain files and folders (no links).
        const bool sourceIsFolder = IsFolder(source);
        const bool targetIsFolder = IsFolder(target);
        if (sourceIsFolder && targetIsFolder)
        {
            if (!Merge(source, target, abort)) return false;
            continue;
        }
        // Kinds that do not match are the user's entries in the way, which
        // the site never replaces: the run fails as writing there would.
        if (sourceIsFolder)
            throw CFileException(target, IDS_SITE_FOLDER_BLOCKED, IDS_FILE_IN_THE_WAY, IDS_MOVE_WHAT_IS_IN_THE_WAY);
        if (targetIsFolder)
            throw CFileException(target, IDS_SITE_FILE_BLOCKED, IDS_FOLDER_IN_THE_WAY,
                                 IDS_MOVE_WHAT_IS_IN_THE_WAY);
        // The entry it replaces steps aside in its own folder (so on its own
        // file system) until the site is whole, to be put back otherwise.
        const CString aside = AsideName(target);
        if (rename(target.ToUtf8().c_str(), aside.ToUtf8().c_str()) != 0) ThrowNotPlaced(target, errno);
        m_steps.push_back({target, aside, false});
        m_replaced.push_back(aside);
        if (!Move(source, target, abort)) return false;
    }
    return true;
}

bool CSiteStaging::Move(const CString& from, const CString& to, const std::atomic<bool>& abort)
{
    if (rename(from.ToUtf8().c_str(), to.ToUtf8().c_str()) == 0)
    {
        m_steps.push_back({from, to, false});
        return true;
    }
    const int error = errno;
    // A folder of the destination that is a link to another file system:
    // what goes there is copied, as writing there would have done.
    if (error != EXDEV) ThrowNotPlaced(to, error);
    if (IsFolder(from))
    {
        if (mkdir(to.ToUtf8().c_str(), 0777) != 0) ThrowNotPlaced(to, errno);
        m_steps.push_back({from, to, true});
        return Merge(from, to, abort);
    }
    if (const int copyError = CopyFile(from, to, true)) ThrowNotPlaced(to, copyError);
    m_steps.push_back({from, to, true});
    return true;
}

void CSiteStaging::Undo()
{
    // Newest first: a folder's entries go before the folder, and a file of
    // the site leaves its place before the entry it replaced comes back.
    for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
    {
        const std::string to = step->to.ToUtf8();
        const bool undone = step->made ? (IsFolder(step->to) ? rmdir(to.c_str()) : unlink(to.c_str())) == 0
                                       : rename(to.c_str(), step->from.ToUtf8().c_str()) == 0;
        if (!undone)
            Trace(CString(L"CSiteStaging: could not put back ") + step->to + L": " +
                  CWin32Exception::SystemMessage(static_cast<unsigned>(errno)));
    }
    m_steps.clear();
    m_replaced.clear();
}
