#include "core/ConfinedPath.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

bool IsDownwardName(const CString& name)
{
    if (!name.IsEmpty() && name[0] == L'/') return false;
    int start = 0;
    while (start <= name.GetLength())
    {
        int end = name.Find(L'/', start);
        if (end < 0) end = name.GetLength();
        if (name.Mid(start, end - start) == L"..") return false;
        start = end + 1;
    }
    return true;
}

bool LiesWithin(const fs::path& realFolder, const fs::path& realPath)
{
    auto part = realPath.begin();
    for (const fs::path& folderPart : realFolder)
    {
        if (part == realPath.end() || *part != folderPart) return false;
        ++part;
    }
    return true;
}

namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
// A resolution that a rename elsewhere keeps disturbing is given up.
constexpr int kMaxRetries = 16;

// How the entry of each kind is opened. O_NONBLOCK: opening a pipe must not
// hang; it is refused below as not a regular file.
int OpenFlags(EConfinedEntry kind)
{
    return kind == EConfinedEntry::File ? O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK
                                        : O_RDONLY | O_CLOEXEC | O_DIRECTORY;
}

// fd when what it has open is of the kind asked for (a file then reads in
// the ordinary blocking way); otherwise invalid.
CFileDescriptor OfKind(CFileDescriptor fd, EConfinedEntry kind)
{
    struct stat st{};
    if (!fd.IsValid() || fstat(fd.Get(), &st) != 0) return {};
    if (kind == EConfinedEntry::Folder) return S_ISDIR(st.st_mode) ? std::move(fd) : CFileDescriptor();
    if (!S_ISREG(st.st_mode)) return {};
    const int flags = fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return {};
    return fd;
}

// The parts of a path that move somewhere ("" and "." do not).
std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

// How the kernel's confined resolution is asked for. No magic links
// either: /proc/self/... must not lead out.
open_how BeneathHow(int flags)
{
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return how;
}

// openat2, tried again while the kernel asks for it: EAGAIN when a rename
// elsewhere made it unsure that ".." stayed inside.
long OpenAt2(int folderFd, const char* name, const open_how& how)
{
    long fd = -1;
    for (int attempt = 0; attempt < kMaxRetries; ++attempt)
    {
        fd = syscall(SYS_openat2, folderFd, name, &how, sizeof(how));
        if (fd >= 0 || (errno != EINTR && errno != EAGAIN)) break;
    }
    return fd;
}

// Kernels before 5.6 have no openat2, and the call filters of container and
// sandbox runtimes refuse calls they do not know, with ENOSYS or EPERM or
// another error. Once refused, a refusal cannot be told from an entry that
// is not there: so the call is tried once on something that is surely
// there, the root folder beneath itself.
bool ProbeKernel()
{
    const CFileDescriptor root(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.IsValid()) return false;
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    const CFileDescriptor opened(static_cast<int>(OpenAt2(root.Get(), ".", BeneathHow(flags))));
    return opened.IsValid();
}

} // namespace

namespace confined_detail {

bool KernelResolvesBeneath()
{
    static const bool works = ProbeKernel();
    return works;
}

CFileDescriptor OpenBeneathByKernel(int folderFd, const CString& name, EConfinedEntry kind)
{
    if (folderFd < 0 || !IsDownwardName(name)) return {};
    const std::string path = name.IsEmpty() ? std::string(".") : name.ToUtf8();
    const long fd = OpenAt2(folderFd, path.c_str(), BeneathHow(OpenFlags(kind)));
    return fd < 0 ? CFileDescriptor() : OfKind(CFileDescriptor(static_cast<int>(fd)), kind);
}

CFileDescriptor OpenBeneathByWalk(int folderFd, const CString& name, EConfinedEntry kind)
{
    if (!IsDownwardName(name)) return {};
    const std::vector<std::string> initial = Components(name.ToUtf8());
    std::deque<std::string> left(initial.begin(), initial.end());
    // The folders walked into below folderFd, innermost last: ".." steps
    // back through these, never through the file system's own "..".
    std::vector<CFileDescriptor> walked;
    const auto current = [&] { return walked.empty() ? folderFd : walked.back().Get(); };
    int links = 0;
    for (;;)
    {
        if (left.empty()) return OfKind(CFileDescriptor(openat(current(), ".", OpenFlags(kind))), kind);
        const std::string part = std::move(left.front());
        left.pop_front();
        if (part == "..")
        {
            if (walked.empty()) return {};
            walked.pop_back();
            continue;
        }
        const bool last = left.empty();
        const int flags = (last ? OpenFlags(kind) : O_PATH | O_DIRECTORY | O_CLOEXEC) | O_NOFOLLOW;
        CFileDescriptor next(openat(current(), part.c_str(), flags));
        if (next.IsValid())
        {
            if (last) return OfKind(std::move(next), kind);
            walked.push_back(std::move(next));
            continue;
        }
        // A link refuses O_NOFOLLOW with one of these. Whatever the entry is
        // by now, its target is walked under the same rule.
        if (errno != ELOOP && errno != ENOTDIR) return {};
        char target[PATH_MAX];
        const ssize_t length = readlinkat(current(), part.c_str(), target, sizeof(target));
        if (length <= 0 || length == static_cast<ssize_t>(sizeof(target)) || ++links > kMaxLinks) return {};
        if (target[0] == '/') return {};
        const std::vector<std::string> parts = Components(std::string(target, static_cast<size_t>(length)));
        left.insert(left.begin(), parts.begin(), parts.end());
    }
}

} // namespace confined_detail

CFileDescriptor OpenFolder(const CString& folder)
{
    if (folder.IsEmpty()) return {};
    return OfKind(CFileDescriptor(open(folder.ToUtf8().c_str(), OpenFlags(EConfinedEntry::Folder))),
                  EConfinedEntry::Folder);
}

CFileDescriptor OpenBeneath(int folderFd, const CString& name, EConfinedEntry kind)
{
    return confined_detail::KernelResolvesBeneath() ? confined_detail::OpenBeneathByKernel(folderFd, name, kind)
                                                    : confined_detail::OpenBeneathByWalk(folderFd, name, kind);
}

CFileDescriptor OpenConfined(const CString& folder, const CString& name, EConfinedEntry kind)
{
    const CFileDescriptor root = OpenFolder(folder);
    return OpenBeneath(root.Get(), name, kind);
}

fs::path RealPathOf(int fd)
{
    if (fd < 0) return {};
    std::error_code error;
    const fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    if (error || !real.is_absolute()) return {};
    return real;
}

fs::path ResolveConfined(const CString& folder, const CString& name, EConfinedEntry kind)
{
    return RealPathOf(OpenConfined(folder, name, kind).Get());
}
