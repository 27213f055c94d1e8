#include "core/FileSystem.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/ConfinedPath.h"
#include "core/Exceptions.h"
#include "core/FileSystemPath.h"
#include "core/Paths.h"
#include "platform/FileDescriptor.h"

namespace {

constexpr unsigned IDS_COPY_FAILED = 12545;
constexpr unsigned IDS_CLEAR_READONLY_FAILED = 12547;

enum class EEntryKind
{
    Folder,
    File,
    Link,
    Other,
};

struct CEntry
{
    std::string name;
    EEntryKind kind;
    std::uint32_t attributes;
};

std::string Utf8(const CString& path) { return path.ToUtf8(); }

CString Join(const CString& folder, const std::string& name)
{
    CString path = folder;
    AddTrailingBackslash(path);
    return path + CString::FromUtf8(name);
}

// The path without trailing "/", so that lstat looks at a link itself.
std::string WithoutTrailingSlash(const CString& path)
{
    std::string text = Utf8(path);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::uint32_t AttributesOf(const std::string& name, const struct stat& st)
{
    std::uint32_t attributes = 0;
    if (!name.empty() && name[0] == '.') attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (S_ISLNK(st.st_mode)) return attributes | FILE_ATTRIBUTE_REPARSE_POINT;
    if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    return attributes;
}

EEntryKind KindOf(const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) return EEntryKind::Folder;
    if (S_ISREG(st.st_mode)) return EEntryKind::File;
    if (S_ISLNK(st.st_mode)) return EEntryKind::Link;
    return EEntryKind::Other;
}

// The entries of the folder open as fd, read completely before any is
// handled, so that handlers may delete or add entries.
bool ListFolderAt(int fd, std::vector<CEntry>& entries)
{
    // The listing gets its own descriptor: closedir closes it.
    const int listed = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (listed < 0) return false;
    DIR* dir = fdopendir(listed);
    if (!dir)
    {
        close(listed);
        return false;
    }
    // A duplicate shares the reading position: start from the top.
    rewinddir(dir);
    while (const dirent* e = readdir(dir))
    {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st{};
        // An entry that vanished since it was listed is passed over.
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        entries.push_back({name, KindOf(st), AttributesOf(name, st)});
    }
    closedir(dir);
    return true;
}

// The same for a folder by path. followLink says whether the folder itself
// may be a link; inside a tree it may not (O_NOFOLLOW also closes the gap
// between seeing a folder and opening it).
bool ListFolder(const CString& folder, bool followLink, std::vector<CEntry>& entries)
{
    const CFileDescriptor fd(
        open(Utf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)));
    return fd.IsValid() && ListFolderAt(fd.Get(), entries);
}

void Walk(const CString& folder, CDirectoryProcessor& processor, bool followLink)
{
    std::vector<CEntry> entries;
    if (!ListFolder(folder, followLink, entries)) return;
    for (const CEntry& entry : entries)
    {
        const CString path = Join(folder, entry.name);
        if (entry.kind == EEntryKind::Folder)
        {
            const int r = processor.OnDirectory(path, entry.attributes);
            if (r == 0) break;
            if (r != 1) continue;
            Walk(path, processor, false);
            processor.OnDirectoryDone(path, entry.attributes);
        }
        else if (processor.OnFile(path, entry.attributes) == 0)
            break;
    }
}

bool IsFolder(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The place of a copy's source: the source folder open as root, the
// folder being copied open as folder (root itself, or a folder reached from
// it entry by entry), and relative, the path from root to folder (empty or
// ending with "/"). rootPath names root in error texts.
struct CCopySource
{
    int root;
    int folder;
    CString rootPath;
    CString relative;
};

// Copies the entries of source.folder into destination. Every entry is
// opened through the descriptors, never by path: a folder, or a file, that
// is swapped for a link while the copy runs cannot lead out of the source.
// Folders are entered without following links; a file, and a link, are
// opened from root under the rule for the files a style names, and copied
// from what was opened.
void CopyTree(const CCopySource& source, const CString& destination)
{
    CreateDirectoryRecursive(destination);
    std::vector<CEntry> entries;
    if (!ListFolderAt(source.folder, entries)) return;
    for (const CEntry& entry : entries)
    {
        if (entry.attributes & FILE_ATTRIBUTE_HIDDEN) continue;
        const CString name = CString::FromUtf8(entry.name);
        const CString from = source.rootPath + source.relative + name;
        const CString to = Join(destination, entry.name);
        if (entry.kind == EEntryKind::Other) continue;
        if (entry.kind == EEntryKind::Folder)
        {
            // A folder that became something else since it was listed is
            // passed over like a link to a folder.
            const CFileDescriptor folder(
                openat(source.folder, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (folder.IsValid())
                CopyTree({source.root, folder.Get(), source.rootPath, source.relative + name + L"/"}, to);
            continue;
        }
        // A link to a folder is passed over too: the folder's own files are
        // copied where they are, and a link up the tree would never end.
        const CFileDescriptor file = OpenBeneath(source.root, source.relative + name, EConfinedEntry::File);
        if (!file.IsValid()) continue;
        const std::string targetPath = Utf8(to);
        struct stat st{};
        if (lstat(targetPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR) &&
            chmod(targetPath.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
            throw CWin32Exception(static_cast<unsigned>(errno), CFormattedString(IDS_CLEAR_READONLY_FAILED, to));
        if (const int error = CopyOpenFile(file.Get(), to, false))
            throw CWin32Exception(static_cast<unsigned>(error), CFormattedString(IDS_COPY_FAILED, from, to));
    }
}

int CopyContent(int from, int to)
{
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = read(from, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        for (ssize_t done = 0; done < n;)
        {
            const ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return errno;
            done += w;
        }
    }
}

} // namespace

int CDirectoryProcessor::OnDirectory(const CString&, std::uint32_t) { return 1; }
void CDirectoryProcessor::OnDirectoryDone(const CString&, std::uint32_t) {}

int CDirectoryRemover::OnFile(const CString& path, std::uint32_t)
{
    unlink(Utf8(path).c_str());
    return 1;
}

void CDirectoryRemover::OnDirectoryDone(const CString& path, std::uint32_t) { rmdir(Utf8(path).c_str()); }

bool FileExists(const CString& path)
{
    struct stat st{};
    return !path.IsEmpty() && lstat(Utf8(path).c_str(), &st) == 0;
}

bool IsPlainFile(const CString& path)
{
    struct stat st{};
    return lstat(Utf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<CFileIdentity> GetFileIdentity(const CString& path)
{
    struct stat st{};
    if (stat(Utf8(path).c_str(), &st) != 0) return std::nullopt;
    return CFileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool IsDirectoryEmpty(const CString& folder)
{
    std::vector<CEntry> entries;
    if (!ListFolder(folder, true, entries)) return true;
    for (const CEntry& entry : entries)
        if (!(entry.attributes & FILE_ATTRIBUTE_HIDDEN)) return false;
    return true;
}

void CreateDirectoryRecursive(const CString& folder)
{
    const std::string path = Utf8(folder);
    if (IsFolder(path)) return;
    const CString parent = GetParentFolder(folder);
    if (!parent.IsEmpty()) CreateDirectoryRecursive(parent);
    if (mkdir(path.c_str(), 0777) == 0) return;
    const int error = errno;
    // Another thread or process may have made it in the meantime.
    if (error == EEXIST && IsFolder(path)) return;
    throw CWin32Exception(static_cast<unsigned>(error), CFormattedString(IDS_CREATE_DIRECTORY_FAILED, folder));
}

void WalkDirectory(const CString& folder, CDirectoryProcessor& processor) { Walk(folder, processor, true); }

bool RemoveDirectoryTree(const CString& folder)
{
    const std::string path = WithoutTrailingSlash(folder);
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return S_ISLNK(st.st_mode) && unlink(path.c_str()) == 0;
    CDirectoryRemover remover;
    Walk(CString::FromUtf8(path), remover, false);
    return rmdir(path.c_str()) == 0;
}

void CopyDirectoryTree(const CString& source, const CString& destination)
{
    // A source that cannot be listed copies nothing.
    const CFileDescriptor folder = OpenFolder(source);
    CopyDirectoryTree(folder.Get(), source, destination);
}

void CopyDirectoryTree(int source, const CString& sourcePath, const CString& destination)
{
    if (source < 0)
    {
        CreateDirectoryRecursive(destination);
        return;
    }
    CString root = sourcePath;
    AddTrailingBackslash(root);
    CopyTree({source, source, root, CString()}, destination);
}

int CopyFile(const CString& source, const CString& target, bool failIfExists)
{
    // O_NONBLOCK: opening a pipe must not hang; it is refused below.
    const CFileDescriptor from(open(Utf8(source).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!from.IsValid()) return errno;
    return CopyOpenFile(from.Get(), target, failIfExists);
}

int CopyOpenFile(int from, const CString& target, bool failIfExists)
{
    struct stat st{};
    if (fstat(from, &st) != 0 || !S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    const std::string to = Utf8(target);
    struct stat existing{};
    if (!failIfExists && lstat(to.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) unlink(to.c_str());
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (failIfExists ? O_EXCL : O_TRUNC);
    const int out = open(to.c_str(), flags, 0600);
    if (out < 0) return errno;
    int error = CopyContent(from, out);
    const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    if (!error && fchmod(out, st.st_mode & 0777) != 0) error = errno;
    if (!error && futimens(out, times) != 0) error = errno;
    if (close(out) != 0 && !error) error = errno;
    if (error) unlink(to.c_str());
    return error;
}
