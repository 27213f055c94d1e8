#include "platform/EventHandle.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

#include "platform/ErrorNumbers.h"

CEventHandle CEventHandle::Create(bool initiallySet)
{
    // An eventfd is readable while its counter is not zero: that is the
    // signalled state, and poll can watch it beside a socket.
    const int fd = eventfd(initiallySet ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) throw SocketErrorFromErrno(errno);
    return CEventHandle(fd);
}

CEventHandle::CEventHandle(const CEventHandle& other)
{
    if (other.IsNull()) return;
    // A second descriptor on the same event, as a duplicated handle is.
    m_fd = CFileDescriptor(fcntl(other.m_fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!m_fd.IsValid()) throw SocketErrorFromErrno(errno);
}

CEventHandle& CEventHandle::operator=(const CEventHandle& other)
{
    if (this != &other)
    {
        CEventHandle copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void CEventHandle::Set() const
{
    if (IsNull()) return;
    const uint64_t one = 1;
    // EAGAIN only when the counter is near overflow, which still reads as set.
    [[maybe_unused]] const auto written = write(m_fd.Get(), &one, sizeof one);
}

void CEventHandle::Reset() const
{
    if (IsNull()) return;
    uint64_t value = 0;
    // Reading takes the whole counter to zero; EAGAIN means it already was.
    [[maybe_unused]] const auto read_ = read(m_fd.Get(), &value, sizeof value);
}

bool CEventHandle::IsSet() const
{
    if (IsNull()) return false;
    pollfd p{m_fd.Get(), POLLIN, 0};
    int rc;
    do
    {
        rc = poll(&p, 1, 0);
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & POLLIN) != 0;
}
