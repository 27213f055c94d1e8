#include "generation/FolderTidy.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/TraceLog.h"
#include "generation/GenerationStrings.h"
#include "generation/PlacementJournal.h"

namespace {

// The lock file held is the one at its path: a tidy that took it first may
// have removed it (and its folder) since it was opened.
bool IsAtPath(int fd, const std::string& path)
{
    struct stat held{};
    struct stat there{};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
           held.st_ino == there.st_ino;
}

bool IsLockUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL; }

[[noreturn]] void ThrowNotInOrder(const CString& destination, const CString& path, int error)
{
    throw CGenericException(CFormattedString(IDS_LEFTOVERS_NOT_IN_ORDER, destination.GetString()),
                            CFormattedString(IDS_COULD_NOT_CHANGE, path.GetString(),
                                             CWin32Exception::SystemMessage(static_cast<unsigned>(error)).GetString()),
                            LoadStringText(IDS_CHECK_FOLDER_RIGHTS));
}

// The names of the work folders in the destination, in one order.
std::vector<std::string> WorkFolderNames(const CString& destination)
{
    std::vector<std::string> names;
    DIR* const folder = opendir(destination.ToUtf8().c_str());
    if (!folder) return names;
    const std::string prefix = CString(kWorkFolderPrefix).ToUtf8();
    while (const dirent* entry = readdir(folder))
        if (std::string_view(entry->d_name).starts_with(prefix)) names.emplace_back(entry->d_name);
    closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

const wchar_t* CWorkFolderLock::FileName() { return L".orvelstrand-lock"; }

int CWorkFolderLock::TakeNew(const CString& workFolder)
{
    const std::string path = (workFolder + L"/" + FileName()).ToUtf8();
    m_fd = CFileDescriptor(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!m_fd.IsValid())
    {
        const int error = errno;
        // Gone: a tidy took the folder while it was empty.
        if (error == ENOENT) return EEXIST;
        rmdir(workFolder.ToUtf8().c_str());
        return error;
    }
    if (flock(m_fd.Get(), LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        // Without locks no tidy can take the folder either: it stays the run's.
        if (IsLockUnsupported(error)) return 0;
        m_fd.Close();
        // A tidy holds it and removes the folder.
        return EEXIST;
    }
    if (IsAtPath(m_fd.Get(), path)) return 0;
    m_fd.Close();
    return EEXIST;
}

CWorkFolderLock::ELeft CWorkFolderLock::TakeLeft(const CString& workFolder)
{
    const std::string path = (workFolder + L"/" + FileName()).ToUtf8();
    m_fd = CFileDescriptor(open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!m_fd.IsValid()) return errno == ENOENT ? ELeft::NoLock : ELeft::InUse;
    if (flock(m_fd.Get(), LOCK_EX | LOCK_NB) == 0 && IsAtPath(m_fd.Get(), path)) return ELeft::Taken;
    m_fd.Close();
    return ELeft::InUse;
}

CFolderTidyReport PutFolderInOrder(const CString& folder)
{
    CString destination = folder;
    if (destination.GetLength() > 1) destination.TrimRight(L'/');
    CFolderTidyReport report;
    for (const std::string& name : WorkFolderNames(destination))
    {
        const CString work = destination + L"/" + CString::FromUtf8(name);
        struct stat st{};
        if (lstat(work.ToUtf8().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        CWorkFolderLock lock;
        const CWorkFolderLock::ELeft left = lock.TakeLeft(work);
        if (left == CWorkFolderLock::ELeft::NoLock)
        {
            // A run makes its lock file first thing: an empty folder is one
            // cut off as it was made (or one that a run is making, which
            // then draws another name). One with content is not ours to judge.
            rmdir(work.ToUtf8().c_str());
            continue;
        }
        if (left != CWorkFolderLock::ELeft::Taken) continue;

        CPlacementJournal journal(work, destination);
        std::vector<CPlacementStep> steps;
        bool placed = false;
        CFolderTidyReport::EKind kind = CFolderTidyReport::EKind::Removed;
        if (journal.Read(steps, placed))
        {
            CString failedPath;
            int error = 0;
            if (placed ? !RemoveReplacedEntries(steps, failedPath, error)
                       : !UndoPlacementSteps(steps, steps.size(), failedPath, error))
                ThrowNotInOrder(destination, failedPath, error);
            kind = placed ? CFolderTidyReport::EKind::Finished : CFolderTidyReport::EKind::Undone;
        }
        if (!journal.Remove()) ThrowNotInOrder(destination, work, errno);
        if (!RemoveDirectoryTree(work)) Trace(CString(L"PutFolderInOrder: could not remove all of ") + work);
        report.entries.push_back({kind, CString::FromUtf8(name)});
    }
    return report;
}

CString DescribeFolderTidy(const CFolderTidyReport& report)
{
    if (report.entries.empty()) return CString();
    CString text = LoadStringText(IDS_FOLDER_PUT_IN_ORDER);
    for (const CFolderTidyReport::CEntry& entry : report.entries)
    {
        const unsigned id = entry.kind == CFolderTidyReport::EKind::Removed  ? IDS_CUT_OFF_WORK_REMOVED
                            : entry.kind == CFolderTidyReport::EKind::Undone ? IDS_CUT_OFF_PLACEMENT_UNDONE
                                                                             : IDS_CUT_OFF_PLACEMENT_FINISHED;
        text += L" ";
        text += CFormattedString(id, entry.workFolder.GetString());
    }
    return text;
}
