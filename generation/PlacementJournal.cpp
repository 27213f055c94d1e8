#include "generation/PlacementJournal.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/FileContent.h"
#include "core/FileSystem.h"
#include "core/TraceLog.h"
#include "platform/FileDescriptor.h"

namespace {

// Fields are separated by NUL, the one byte a path cannot hold.
constexpr std::string_view kHeader = "orvelstrand placement 1";
constexpr std::string_view kPlanned = "planned";
constexpr std::string_view kPlaced = "placed";

bool Exists(const CString& path)
{
    struct stat st{};
    return lstat(path.ToUtf8().c_str(), &st) == 0;
}

char KindLetter(CPlacementStep::EKind kind)
{
    switch (kind)
    {
    case CPlacementStep::EKind::Move:
        return 'M';
    case CPlacementStep::EKind::Aside:
        return 'A';
    case CPlacementStep::EKind::Made:
        return 'N';
    }
    return '?';
}

// A new name in a folder lasts through a power cut only once the folder is
// flushed too.
int SyncFolder(const CString& folder)
{
    const CFileDescriptor fd(open(folder.ToUtf8().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsValid()) return errno;
    return fsync(fd.Get()) == 0 ? 0 : errno;
}

void Trace(const CString& what, const CString& path, int error)
{
    ::Trace(CString(L"CPlacementJournal: ") + what + L" " + path + L": " +
            CWin32Exception::SystemMessage(static_cast<unsigned>(error)));
}

} // namespace

int PerformPlacementStep(const CPlacementStep& step)
{
    const std::string to = step.to.ToUtf8();
    if (step.kind != CPlacementStep::EKind::Made)
        return rename(step.from.ToUtf8().c_str(), to.c_str()) == 0 ? 0 : errno;
    struct stat st{};
    if (stat(step.from.ToUtf8().c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return mkdir(to.c_str(), 0777) == 0 ? 0 : errno;
    return CopyFile(step.from, step.to, true);
}

bool UndoPlacementSteps(const std::vector<CPlacementStep>& steps, size_t count, CString& failedPath, int& error)
{
    bool undone = true;
    const auto fail = [&](const CString& path) {
        const int failure = errno;
        Trace(L"could not put back", path, failure);
        if (undone)
        {
            failedPath = path;
            error = failure;
        }
        undone = false;
    };
    // Newest first: a folder's entries go before the folder, and a file of
    // the site leaves its place before the entry it replaced comes back.
    for (size_t i = count; i-- > 0;)
    {
        const CPlacementStep& step = steps[i];
        const std::string to = step.to.ToUtf8();
        if (step.kind != CPlacementStep::EKind::Made)
        {
            // A rename was made when its entry is at the new place and
            // none is at the old one.
            if (Exists(step.to) && !Exists(step.from) && rename(to.c_str(), step.from.ToUtf8().c_str()) != 0)
                fail(step.to);
            continue;
        }
        // What stands at the place of a copy whose entry was never put aside
        // is that entry, not the copy.
        if (i > 0 && steps[i - 1].kind == CPlacementStep::EKind::Aside && steps[i - 1].from == step.to &&
            !Exists(steps[i - 1].to))
            continue;
        struct stat st{};
        if (lstat(to.c_str(), &st) != 0) continue;
        if ((S_ISDIR(st.st_mode) ? rmdir(to.c_str()) : unlink(to.c_str())) != 0) fail(step.to);
    }
    return undone;
}

bool RemoveReplacedEntries(const std::vector<CPlacementStep>& steps, CString& failedPath, int& error)
{
    bool removed = true;
    for (const CPlacementStep& step : steps)
    {
        if (step.kind != CPlacementStep::EKind::Aside) continue;
        // An entry put aside is never a folder: folders are merged.
        if (unlink(step.to.ToUtf8().c_str()) == 0 || errno == ENOENT) continue;
        const int failure = errno;
        Trace(L"could not remove", step.to, failure);
        if (removed)
        {
            failedPath = step.to;
            error = failure;
        }
        removed = false;
    }
    return removed;
}

CPlacementJournal::CPlacementJournal(const CString& workFolder, const CString& destination)
    : m_workFolder(workFolder), m_destination(destination), m_path(workFolder + L"/" + FileName())
{
}

const wchar_t* CPlacementJournal::FileName() { return L".orvelstrand-journal"; }

int CPlacementJournal::Write(const std::vector<CPlacementStep>& steps)
{
    const size_t root = m_destination.GetLength() + 1;
    std::string bytes(kHeader);
    bytes += '\0';
    for (const CPlacementStep& step : steps)
    {
        bytes += KindLetter(step.kind);
        bytes += '\0';
        bytes += step.from.Mid(static_cast<int>(root)).ToUtf8();
        bytes += '\0';
        bytes += step.to.Mid(static_cast<int>(root)).ToUtf8();
        bytes += '\0';
    }
    bytes += kPlanned;
    bytes += '\0';
    const std::string path = m_path.ToUtf8();
    int error = 0;
    {
        const CFileDescriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.IsValid()) return errno;
        error = WriteAll(fd.Get(), bytes);
        if (!error && fdatasync(fd.Get()) != 0) error = errno;
    }
    if (!error) error = SyncFolder(m_workFolder);
    if (error) unlink(path.c_str());
    return error;
}

int CPlacementJournal::MarkPlaced()
{
    const CFileDescriptor fd(open(m_path.ToUtf8().c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsValid()) return errno;
    // The mark must not reach the disk before the site does: with the
    // entries it replaced gone, a site whose files were lost would be all
    // there is.
    if (syncfs(fd.Get()) != 0) return errno;
    std::string bytes(kPlaced);
    bytes += '\0';
    if (const int error = WriteAll(fd.Get(), bytes)) return error;
    return fdatasync(fd.Get()) == 0 ? 0 : errno;
}

bool CPlacementJournal::Read(std::vector<CPlacementStep>& steps, bool& placed) const
{
    steps.clear();
    placed = false;
    std::string bytes;
    if (ReadFileContent(m_path, bytes) != 0) return false;
    std::vector<std::string_view> fields;
    std::string_view rest(bytes);
    // A field without its NUL was cut off while it was written.
    for (size_t end = rest.find('\0'); end != std::string_view::npos; end = rest.find('\0'))
    {
        fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    if (fields.empty() || fields[0] != kHeader) return false;
    const auto place = [&](std::string_view relative) {
        return m_destination + L"/" + CString::FromUtf8(std::string(relative));
    };
    size_t i = 1;
    for (; i + 2 < fields.size() && fields[i].size() == 1; i += 3)
    {
        CPlacementStep step{CPlacementStep::EKind::Move, place(fields[i + 1]), place(fields[i + 2])};
        switch (fields[i][0])
        {
        case 'M':
            break;
        case 'A':
            step.kind = CPlacementStep::EKind::Aside;
            break;
        case 'N':
            step.kind = CPlacementStep::EKind::Made;
            break;
        default:
            return false;
        }
        steps.push_back(step);
    }
    if (i >= fields.size() || fields[i] != kPlanned)
    {
        steps.clear();
        return false;
    }
    placed = i + 1 < fields.size() && fields[i + 1] == kPlaced;
    return true;
}

bool CPlacementJournal::Exists() const { return ::Exists(m_path); }

bool CPlacementJournal::Remove()
{
    if (unlink(m_path.ToUtf8().c_str()) != 0 && errno != ENOENT) return false;
    SyncFolder(m_workFolder);
    return true;
}
