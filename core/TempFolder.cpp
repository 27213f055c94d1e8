#include "core/TempFolder.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "core/Random.h"
#include "core/Resources.h"

namespace {

constexpr unsigned IDS_TEMP_FOLDER_UNUSABLE = 23120;
constexpr unsigned IDS_TEMP_FOLDER_FROM_TMPDIR = 23121;
constexpr unsigned IDS_TEMP_FOLDER_FROM_RUNTIME_DIR = 23122;
constexpr unsigned IDS_TEMP_FOLDER_DEFAULT = 23123;
constexpr unsigned IDS_TEMP_FOLDER_SET_TMPDIR = 23124;
constexpr unsigned IDS_TEMP_FOLDER_MEND_RUNTIME_DIR = 23125;
constexpr unsigned IDS_TEMP_FOLDER_IS_NO_FOLDER = 23126;
constexpr unsigned IDS_TEMP_FOLDER_BELOW_NO_FOLDER = 23127;

// Where the base came from decides what the user can do about it: TMPDIR
// is the user's to point elsewhere, but XDG_RUNTIME_DIR comes first and
// other programs of the session need it as it is.
struct STempBase
{
    CString path; // ending with "/"
    unsigned whyId;
    unsigned todoId;
};

STempBase GetUserTempBase()
{
    const struct
    {
        const char* variable;
        unsigned whyId;
        unsigned todoId;
    } sources[] = {
        {"XDG_RUNTIME_DIR", IDS_TEMP_FOLDER_FROM_RUNTIME_DIR, IDS_TEMP_FOLDER_MEND_RUNTIME_DIR},
        {"TMPDIR", IDS_TEMP_FOLDER_FROM_TMPDIR, IDS_TEMP_FOLDER_SET_TMPDIR},
    };
    for (const auto& source : sources)
    {
        const char* value = std::getenv(source.variable);
        if (value && value[0] == '/')
        {
            CString path = CString::FromUtf8(value);
            AddTrailingBackslash(path);
            return {path, source.whyId, source.todoId};
        }
    }
    return {L"/tmp/", IDS_TEMP_FOLDER_DEFAULT, IDS_TEMP_FOLDER_SET_TMPDIR};
}

// The first entry on the way down to folder that exists but is no folder
// (a file, a link to nothing): the system's reason for what then fails,
// "File exists", would not say what is wrong with it. Empty when there is
// none.
CString FindNonFolderOnPath(const CString& folder)
{
    CString found;
    for (CString path = folder; !path.IsEmpty() && path != L"/"; path = GetParentFolder(path))
    {
        struct stat st{};
        const std::string name = path.ToUtf8();
        if (stat(name.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode) : lstat(name.c_str(), &st) == 0) found = path;
    }
    return found;
}

[[noreturn]] void ThrowUnusable(const STempBase& base, const CString& reason)
{
    CString folder = base.path;
    if (folder.GetLength() > 1) folder.TrimRight(L'/');
    throw CFileException(folder, EscapePercent(CFormattedString(IDS_TEMP_FOLDER_UNUSABLE, folder, reason)),
                         LoadStringText(base.whyId), LoadStringText(base.todoId));
}

// The folders alive, where a removal at once finds them: fixed slots, read
// without a lock or an allocation, since the removal may run in a signal
// handler. Constant-initialised, so that a folder made by another static
// initialiser finds them ready.
// Making: the name is drawn and its folder may already be made, still
// empty; an end at that moment removes it if it is there and empty.
enum ESlotState : int { kSlotFree, kSlotFilling, kSlotMaking, kSlotHeld, kSlotRemoved };
constexpr int kFolderSlots = 32;
constexpr std::size_t kSlotPathSize = 4096;

struct SFolderSlot
{
    std::atomic<int> state{kSlotFree};
    char path[kSlotPathSize];
};

SFolderSlot g_folderSlots[kFolderSlots];

// The slot now holding path (without its final "/") in the given state, or
// -1 when none is free or the path does not fit; such a folder is left to
// its destructor.
int HoldSlot(const std::string& path, ESlotState state)
{
    if (path.size() >= kSlotPathSize) return -1;
    for (int i = 0; i < kFolderSlots; ++i)
    {
        int expected = kSlotFree;
        if (!g_folderSlots[i].state.compare_exchange_strong(expected, kSlotFilling)) continue;
        std::memcpy(g_folderSlots[i].path, path.c_str(), path.size() + 1);
        g_folderSlots[i].state.store(state, std::memory_order_release);
        return i;
    }
    return -1;
}

// Nested folders deeper than this are left: each level takes a buffer of
// the stack of whichever thread the signal reached.
constexpr int kRemovalDepth = 8;

bool IsDotEntry(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// Removes what the open folder holds, depth first, links as links, with
// calls that are safe in a signal handler.
void RemoveEntriesAt(int folder, int depthLeft)
{
    alignas(struct dirent64) char buffer[1024];
    for (;;)
    {
        const ssize_t length = getdents64(folder, buffer, sizeof buffer);
        if (length <= 0) return;
        for (ssize_t at = 0; at < length;)
        {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            if (IsDotEntry(entry->d_name) || unlinkat(folder, entry->d_name, 0) == 0 || depthLeft == 0) continue;
            const int inner = openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0) continue;
            RemoveEntriesAt(inner, depthLeft - 1);
            close(inner);
            unlinkat(folder, entry->d_name, AT_REMOVEDIR);
        }
    }
}

void RemoveFolderAtOnce(const char* path)
{
    // A folder listed while its entries go may hide some of them from the
    // listing: it is listed again while anything is left.
    for (int pass = 0; pass < 3; ++pass)
    {
        const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) return;
        RemoveEntriesAt(folder, kRemovalDepth);
        close(folder);
        if (rmdir(path) == 0 || errno != ENOTEMPTY) return;
    }
}

} // namespace

void RemoveTempFoldersAtOnce() noexcept
{
    const int savedErrno = errno;
    for (SFolderSlot& slot : g_folderSlots)
    {
        int expected = kSlotHeld;
        if (slot.state.compare_exchange_strong(expected, kSlotRemoved))
        {
            RemoveFolderAtOnce(slot.path);
            continue;
        }
        // Its maker was stopped between the folder's making and its keeping
        // (by this very signal, on its thread): nothing is in it yet.
        expected = kSlotMaking;
        if (slot.state.compare_exchange_strong(expected, kSlotRemoved)) rmdir(slot.path);
    }
    errno = savedErrno;
}

CString GetUserTempPath() { return GetUserTempBase().path; }

CTempFolder::CTempFolder()
{
    const STempBase base = GetUserTempBase();
    CString parent = base.path;
    parent.TrimRight(L'/');
    try
    {
        if (!parent.IsEmpty()) CreateDirectoryRecursive(parent);
    }
    catch (const CWin32Exception& e)
    {
        const CString notFolder = FindNonFolderOnPath(parent);
        if (notFolder.IsEmpty()) ThrowUnusable(base, e.GetWhy());
        ThrowUnusable(base, notFolder == parent ? LoadStringText(IDS_TEMP_FOLDER_IS_NO_FOLDER)
                                                : CFormattedString(IDS_TEMP_FOLDER_BELOW_NO_FOLDER, notFolder));
    }

    // A name that exists is somebody else's (or a trap): draw another.
    // The name is kept where an end at once finds it before the folder is
    // made: a session's end that comes in between removes it all the same.
    CString path;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt)
    {
        path = base.path + CFormattedString(L"zlq_tmp_%llx", static_cast<unsigned long long>(RandomNumber()));
        m_slot = HoldSlot(path.ToUtf8(), kSlotMaking);
        error = mkdir(path.ToUtf8().c_str(), 0700) == 0 ? 0 : errno;
        if (error) ReleaseSlot(kSlotMaking);
    }
    if (error) ThrowUnusable(base, CWin32Exception::SystemMessage(static_cast<unsigned>(error)));
    // The umask may have taken bits away; it cannot have added any.
    chmod(path.ToUtf8().c_str(), 0700);
    m_path = path + L"/";
    if (m_slot < 0) return;
    int expected = kSlotMaking;
    g_folderSlots[m_slot].state.compare_exchange_strong(expected, kSlotHeld);
}

CTempFolder::~CTempFolder()
{
    if (!m_path.IsEmpty()) RemoveDirectoryTree(m_path);
    // Only now: an end at once in the middle of the removal finishes it.
    ReleaseSlot(kSlotHeld);
}

void CTempFolder::ReleaseSlot(int state)
{
    if (m_slot < 0) return;
    int expected = state;
    g_folderSlots[m_slot].state.compare_exchange_strong(expected, kSlotFree);
    m_slot = -1;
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
