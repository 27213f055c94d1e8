/*
 * Opens a path read-only, refusing a directory as access denied, and reads it while retrying reads
 * cut short by a signal; other failures are thrown through FileErrorFromErrno.
 */
#include "platform/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ErrorNumbers.h"

CInputFile::CInputFile(const CString& path)
{
    m_fd = CFileDescriptor(open(path.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC));
    if (!m_fd.IsValid()) throw FileErrorFromErrno(errno);
    struct stat info{};
    if (fstat(m_fd.Get(), &info) == 0 && S_ISDIR(info.st_mode))
    {
        m_fd.Close();
        throw kErrorAccessDenied;
    }
    // Only a read-ahead hint; its result is ignored and reading works without it.
    posix_fadvise(m_fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

size_t CInputFile::Read(char* buffer, size_t length)
{
    for (;;)
    {
        const ssize_t n = read(m_fd.Get(), buffer, length);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) throw FileErrorFromErrno(errno);
    }
}
