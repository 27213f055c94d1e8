#include "core/FileContent.h"

#include <cerrno>
#include <cctype>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "core/Random.h"

int WriteAll(int fd, std::string_view content)
{
    while (!content.empty())
    {
        const ssize_t n = write(fd, content.data(), content.size());
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return errno;
        }
        content.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

namespace {

// The part after "<name>." of a temporary file of ours.
bool IsTemporarySuffix(std::string_view suffix, ETemporaryNames names)
{
    const auto all = [](std::string_view text, int (*test)(int)) {
        for (const char c : text)
            if (!test(static_cast<unsigned char>(c))) return false;
        return true;
    };
    if (names == ETemporaryNames::Mkstemp) return suffix.size() == 6 && all(suffix, isalnum);
    constexpr std::string_view kTmp = ".tmp";
    return suffix.size() > kTmp.size() && suffix.substr(suffix.size() - kTmp.size()) == kTmp &&
           all(suffix.substr(0, suffix.size() - kTmp.size()), isxdigit);
}

// The file a path names in the end, through any symbolic links (also one
// whose target does not exist yet): saving through a link must change the
// file it points to and keep the link. errno ELOOP after too many links.
int ResolveFileLinks(std::string& target)
{
    // As many as the system itself follows before it gives up.
    constexpr int kMaxLinks = 40;
    for (int hop = 0; hop < kMaxLinks; ++hop)
    {
        struct stat info{};
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
        std::vector<char> buffer(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = readlink(target.c_str(), buffer.data(), buffer.size());
        if (length < 0) return errno;
        if (static_cast<size_t>(length) >= buffer.size()) return ENAMETOOLONG;
        std::string next(buffer.data(), static_cast<size_t>(length));
        const size_t slash = target.rfind('/');
        if (!next.empty() && next[0] != '/' && slash != std::string::npos) next = target.substr(0, slash + 1) + next;
        target = std::move(next);
    }
    return ELOOP;
}

bool InCallersGroups(gid_t group)
{
    if (group == getegid()) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int filled = getgroups(count, groups.data());
    for (int i = 0; i < filled; ++i)
        if (groups[static_cast<size_t>(i)] == group) return true;
    return false;
}

// The rename that replaces a file needs only the folder's write right, so a
// file the user made read-only (or another user's file) would be replaced
// without a word. Its mode bits decide, as the file manager shows them, and
// they decide for root too, who could write anything.
bool IsWriteProtected(const struct stat& info)
{
    if (info.st_uid == geteuid()) return (info.st_mode & S_IWUSR) == 0;
    if (InCallersGroups(info.st_gid)) return (info.st_mode & S_IWGRP) == 0;
    return (info.st_mode & S_IWOTH) == 0;
}

// What a reader of whole files answers for anything but a regular file.
int NotARegularFileError(const struct stat& info)
{
    return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
}

} // namespace

void RemoveStaleTemporaryFiles(const CString& path, ETemporaryNames names)
{
    const std::string target = path.ToUtf8();
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    const std::string prefix = target.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    DIR* const listing = opendir(folder.c_str());
    if (!listing) return;
    const time_t limit = time(nullptr) - 60 * 60;
    while (const dirent* entry = readdir(listing))
    {
        const std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
        if (!IsTemporarySuffix(name.substr(prefix.size()), names)) continue;
        struct stat info{};
        if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_mtime > limit) continue;
        unlinkat(dirfd(listing), entry->d_name, 0);
    }
    closedir(listing);
}

namespace {

int WriteFileAtomically(const CString& path, std::string_view content, bool sync)
{
    std::string target = path.ToUtf8();
    // The temporary file goes beside the real file, so the rename stays in
    // one file system and replaces that file, not the link.
    if (const int error = ResolveFileLinks(target)) return error;
    struct stat existing{};
    if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) && IsWriteProtected(existing)) return EACCES;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporary = target + CFormattedString(L".%llx.tmp", static_cast<unsigned long long>(RandomNumber())).ToUtf8();
        // 0666 lets the umask decide the permissions of a new file.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;

    int error = WriteAll(fd, content);
    struct stat old{};
    if (!error && stat(target.c_str(), &old) == 0 && fchmod(fd, old.st_mode & 07777) != 0) error = errno;
    if (!error && sync && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) unlink(temporary.c_str());
    return error;
}

} // namespace

int WriteFileAtomically(const CString& path, std::string_view content)
{
    return WriteFileAtomically(path, content, true);
}

int WriteFileAtomicallyUnsynced(const CString& path, std::string_view content)
{
    return WriteFileAtomically(path, content, false);
}

int ReadFileContent(const CString& path, std::string& content)
{
    // Only a regular file has a whole content: a pipe would hold the caller
    // until something writes into it, and a device may never end. Such a
    // path is not even opened (opening a device may act on it); the look
    // after the open, which cannot block, catches one put there meanwhile.
    const std::string name = path.ToUtf8();
    struct stat info{};
    if (stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return NotARegularFileError(info);
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    int error = 0;
    if (fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = NotARegularFileError(info);
    if (error)
    {
        close(fd);
        return error;
    }
    std::string bytes;
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (!error) content = std::move(bytes);
    return error;
}
