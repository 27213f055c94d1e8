#include "core/FileContent.h"

#include <cerrno>
#include <cctype>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Random.h"

namespace {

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

int WriteFileAtomically(const CString& path, std::string_view content)
{
    const std::string target = path.ToUtf8();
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
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) unlink(temporary.c_str());
    return error;
}

int ReadFileContent(const CString& path, std::string& content)
{
    const int fd = open(path.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    std::string bytes;
    char buffer[65536];
    int error = 0;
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
