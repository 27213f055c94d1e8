#include "platform/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ErrorNumbers.h"

CInputFile::CInputFile(const CString& path)
{
    m_fd = open(path.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) throw FileErrorFromErrno(errno);
    struct stat info{};
    if (fstat(m_fd, &info) == 0 && S_ISDIR(info.st_mode))
    {
        Close();
        throw kErrorAccessDenied;
    }
    posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

CInputFile::CInputFile(CInputFile&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

CInputFile& CInputFile::operator=(CInputFile&& other) noexcept
{
    if (this != &other)
    {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

CInputFile::~CInputFile() { Close(); }

void CInputFile::Close() noexcept
{
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

size_t CInputFile::Read(char* buffer, size_t length)
{
    for (;;)
    {
        const ssize_t n = read(m_fd, buffer, length);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) throw FileErrorFromErrno(errno);
    }
}
