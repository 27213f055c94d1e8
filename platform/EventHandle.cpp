#include "platform/EventHandle.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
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
    auto state = std::make_shared<CState>();
    state->set.store(initiallySet, std::memory_order_relaxed);
    return CEventHandle(fd, std::move(state));
}

CEventHandle::CEventHandle(const CEventHandle& other)
{
    if (other.IsNull()) return;
    // A second descriptor on the same event, as a duplicated handle is.
    m_fd = CFileDescriptor(fcntl(other.m_fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!m_fd.IsValid()) throw SocketErrorFromErrno(errno);
    m_state = other.m_state;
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
    std::lock_guard lock(m_state->lock);
    const uint64_t one = 1;
    // EAGAIN only when the counter is near overflow, which still reads as set.
    [[maybe_unused]] const auto written = write(m_fd.Get(), &one, sizeof one);
    m_state->set.store(true, std::memory_order_release);
}

void CEventHandle::Reset() const
{
    if (IsNull()) return;
    std::lock_guard lock(m_state->lock);
    uint64_t value = 0;
    // Reading takes the whole counter to zero; EAGAIN means it already was.
    [[maybe_unused]] const auto read_ = read(m_fd.Get(), &value, sizeof value);
    m_state->set.store(false, std::memory_order_release);
}

bool CEventHandle::IsSet() const { return !IsNull() && m_state->set.load(std::memory_order_acquire); }
