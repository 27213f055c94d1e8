#include "generation/SiteStaging.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// The mount a path lies on: that of the nearest folder of it that exists,
// links followed. A rename cannot leave a mount, even to the same file
// system mounted elsewhere.
struct CMount
{
    dev_t device = 0;
    uint64_t id = 0; // 0 where the system does not tell
    bool operator==(const CMount&) const = default;
};

CMount MountOf(CString path)
{
    for (;;)
    {
        struct statx st{};
        if (statx(AT_FDCWD, path.ToUtf8().c_str(), 0, STATX_MNT_ID, &st) == 0)
            return {makedev(st.stx_dev_major, st.stx_dev_minor), (st.stx_mask & STATX_MNT_ID) ? st.stx_mnt_id : 0};
        if (errno != ENOENT) return {};
        const CString parent = GetParentFolder(path);
        if (parent.IsEmpty() || parent == path) return {};
        path = parent;
    }
}

struct CPlacementGate
{
    std::mutex lock;
    std::shared_ptr<const std::function<void(size_t, size_t)>> pass;
};

CPlacementGate& GetPlacementGate()
{
    static CPlacementGate gate;
    return gate;
}

void PassPlacementGate(size_t point, size_t steps)
{
    std::shared_ptr<const std::function<void(size_t, size_t)>> gate;
    {
        CPlacementGate& current = GetPlacementGate();
        std::lock_guard<std::mutex> guard(current.lock);
        gate = current.pass;
    }
    if (gate) (*gate)(point, steps);
}

// The staging folder's own entries, which are not the site's.
bool IsStagingRecord(const CString& name)
{
    return name == CWorkFolderLock::FileName() || name == CPlacementJournal::FileName();
}

// A file of the site takes over the permission bits that the user gave the
// file it replaces: a page hidden from the other users of the machine, or
// one kept read-only, stays so. So does the group that may read it (a web
// server's), where the user may give it, and for root, who can give it,
// the owner. A link or anything else that is not a plain file gives
// nothing: the new file keeps the usual bits.
void TakeOverFrom(const CString& replaced, const CString& file)
{
    struct stat old{};
    if (lstat(replaced.ToUtf8().c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    const std::string path = file.ToUtf8();
    if (chmod(path.c_str(), old.st_mode & 0777) != 0) ThrowNotPlaced(replaced, errno);
    struct stat made{};
    if (stat(path.c_str(), &made) != 0) ThrowNotPlaced(replaced, errno);
    const bool root = geteuid() == 0;
    if (made.st_gid == old.st_gid && (!root || made.st_uid == old.st_uid)) return;
    // A group the user is not in cannot be given: the file then has the
    // group that a file the user makes there gets.
    if (chown(path.c_str(), root ? old.st_uid : static_cast<uid_t>(-1), old.st_gid) != 0)
        Trace(CString(L"CSiteStaging: ") + file + L" keeps the modes of " + replaced + L" but not its group: " +
              CWin32Exception::SystemMessage(static_cast<unsigned>(errno)));
}

} // namespace

void SetPlacementGate(std::function<void(size_t point, size_t steps)> gate)
{
    CPlacementGate& current = GetPlacementGate();
    std::lock_guard<std::mutex> guard(current.lock);
    current.pass = gate ? std::make_shared<const std::function<void(size_t, size_t)>>(std::move(gate)) : nullptr;
}

CSiteStaging::CSiteStaging(const CString& destination, CMadeFolders& made) : m_destination(destination)
{
    if (m_destination.GetLength() > 1) m_destination.TrimRight(L'/');
    made.Make(m_destination);
    // A name that exists is somebody else's: draw another.
    int error = EEXIST;
    CString path;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt)
    {
        path = Join(m_destination, CFormattedString(L".orvelstrand-deploy-%llx",
                                                    static_cast<unsigned long long>(RandomNumber())));
        error = mkdir(path.ToUtf8().c_str(), 0700) == 0 ? 0 : errno;
        // Held until the run ends, so that no deployment's tidy takes
        // the folder while the run uses it.
        if (!error) error = m_lock.TakeNew(path);
    }
    if (error)
        throw CWin32Exception(static_cast<unsigned>(error), CFormattedString(IDS_CREATE_DIRECTORY_FAILED, path));
    m_path = path;
}

CSiteStaging::~CSiteStaging()
{
    if (m_keep) return;
    // The record goes first: without it, what is left is only the run's.
    if (!CPlacementJournal(m_path, m_destination).Remove()) return;
    RemoveDirectoryTree(m_path);
}

bool CSiteStaging::PutInPlace(const std::atomic<bool>& abort)
{
    // Planned whole and written down before anything moves: a run killed
    // half-way leaves the record for the next deployment to undo.
    m_steps.clear();
    if (!Merge(m_path, m_destination, abort)) return false;
    CPlacementJournal journal(m_path, m_destination);
    if (const int error = journal.Write(m_steps)) ThrowNotPlaced(m_destination, error);
    size_t done = 0;
    try
    {
        for (; done < m_steps.size(); ++done)
        {
            if (abort.load())
            {
                Undo(done);
                return false;
            }
            PassPlacementGate(done, m_steps.size());
            const CPlacementStep& step = m_steps[done];
            if (const int error = PerformPlacementStep(step))
                ThrowNotPlaced(step.kind == CPlacementStep::EKind::Aside ? step.from : step.to, error);
        }
        PassPlacementGate(done, m_steps.size());
        if (const int error = journal.MarkPlaced()) ThrowNotPlaced(m_destination, error);
    }
    catch (...)
    {
        Undo(done);
        throw;
    }
    PassPlacementGate(m_steps.size() + 1, m_steps.size());
    CString failedPath;
    int error = 0;
    // What cannot be removed now, the next deployment removes.
    m_keep = !RemoveReplacedEntries(m_steps, failedPath, error);
    m_steps.clear();
    return true;
}

bool CSiteStaging::Merge(const CString& from, const CString& to, const std::atomic<bool>& abort)
{
    for (const CString& name : ListNames(from))
    {
        if (abort.load()) return false;
        if (from == m_path && IsStagingRecord(name)) continue;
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
        TakeOverFrom(target, source);
        m_steps.push_back({CPlacementStep::EKind::Aside, target, AsideName(target)});
        if (!Move(source, target, abort)) return false;
    }
    return true;
}

bool CSiteStaging::Move(const CString& from, const CString& to, const std::atomic<bool>& abort)
{
    if (MountOf(GetParentFolder(to)) == MountOf(m_path))
    {
        m_steps.push_back({CPlacementStep::EKind::Move, from, to});
        return true;
    }
    // A folder of the destination that is a link to another file system:
    // what goes there is copied, as writing there would have done.
    m_steps.push_back({CPlacementStep::EKind::Made, from, to});
    return !IsFolder(from) || Merge(from, to, abort);
}

void CSiteStaging::Undo(size_t count)
{
    CString failedPath;
    int error = 0;
    m_keep = !UndoPlacementSteps(m_steps, count, failedPath, error);
    m_steps.clear();
}
