/*
 * Wraps IPv4 TCP in POSIX sockets. CSocketAddress keeps the address and port in network order and
 * converts only in its helpers, and ResolveIPv4 takes the first IPv4 answer from getaddrinfo.
 * CSocket owns one non-blocking descriptor: Connect and SendAll try the call first and, when it
 * would block, wait in WaitForAny on writability (index 0) and the abort event (index 1).
 * ShutdownSend records in m_sendEnded that the end of stream was queued, and
 * GetUnacknowledgedBytes takes that off its count.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/ErrorNumbers.h"
#include "platform/EventHandle.h"
#include "platform/Wait.h"

CSocketAddress CSocketAddress::FromParts(uint8_t h1, uint8_t h2, uint8_t h3, uint8_t h4, uint16_t hostPort)
{
    const uint32_t hostAddress = (uint32_t{h1} << 24) | (uint32_t{h2} << 16) | (uint32_t{h3} << 8) | uint32_t{h4};
    return CSocketAddress{htonl(hostAddress), htons(hostPort)};
}

CSocketAddress CSocketAddress::FromAddress(uint32_t networkAddress, uint16_t hostPort)
{
    return CSocketAddress{networkAddress, htons(hostPort)};
}

uint16_t CSocketAddress::GetHostPort() const { return ntohs(port); }

CString CSocketAddress::ToString() const
{
    const uint32_t a = ntohl(address);
    CString text;
    text.Format(L"%u.%u.%u.%u:%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF, unsigned{GetHostPort()});
    return text;
}

uint32_t ResolveIPv4(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0) throw ResolverErrorFromGai(rc, errno);
    uint32_t address = 0;
    bool found = false;
    // The loop stops at the first AF_INET entry. The list is freed before the throw for no
    // address.
    for (const addrinfo* ai = list; ai && !found; ai = ai->ai_next)
    {
        if (ai->ai_family == AF_INET && ai->ai_addr)
        {
            address = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
            found = true;
        }
    }
    freeaddrinfo(list);
    if (!found) throw kErrorNoAddress;
    return address;
}

CSocket CSocket::CreateTcp()
{
    // The flags are set in the same call that creates the socket, so it is never blocking and
    // never inherited by a started program.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) throw SocketErrorFromErrno(errno);
    return CSocket(fd);
}

void CSocket::Connect(const CSocketAddress& address, unsigned timeoutMs, const CEventHandle& abort)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = address.port;
    sa.sin_addr.s_addr = address.address;
    if (connect(GetDescriptor(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return;
    // On this non-blocking socket connect usually fails with EINPROGRESS, and after EINTR the
    // attempt goes on as well, so both cases lead to the wait.
    if (errno != EINPROGRESS && errno != EINTR) throw SocketErrorFromErrno(errno);

    // A connect that blocked could last the system's own minutes-long
    // time-out and would not see an abort; wait for it here instead.
    const int which = WaitForAny({CWaitItem::Writable(*this), abort}, timeoutMs);
    if (which == kWaitTimedOut) throw kErrorTimedOut;
    if (which == 1) throw kErrorAborted;
    int error = 0;
    socklen_t size = sizeof error;
    // Writability only says that the attempt ended; SO_ERROR holds its result, such as a refused
    // connection, and that is thrown.
    if (getsockopt(GetDescriptor(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) throw SocketErrorFromErrno(errno);
    if (error != 0) throw SocketErrorFromErrno(error);
}

long CSocket::ReceiveSome(char* buffer, size_t length)
{
    for (;;)
    {
        const ssize_t n = recv(GetDescriptor(), buffer, length, MSG_DONTWAIT);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        // EAGAIN becomes -1 rather than a throw so the caller can wait and call again, while 0
        // keeps meaning that the peer ended the stream.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
        throw SocketErrorFromErrno(errno);
    }
}

void CSocket::SendAll(const char* data, size_t length, unsigned timeoutMs, const CEventHandle& abort)
{
    // The time-out is for a peer that takes nothing: each time it takes
    // some, the time starts again, so a large block on a slow line is not
    // held to the time of a small one.
    CWaitDeadline deadline(timeoutMs);
    size_t sent = 0;
    while (sent < length)
    {
        const ssize_t n = send(GetDescriptor(), data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
        {
            // Only a send that took bytes restarts the time. For example, with 5000 ms, a peer
            // that takes a piece every 4 seconds never times out.
            if (n > 0) deadline = CWaitDeadline(timeoutMs);
            sent += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) throw SocketErrorFromErrno(errno);

        const unsigned remaining = deadline.Remaining();
        if (remaining == 0) throw kErrorTimedOut;
        const int which = WaitForAny({CWaitItem::Writable(*this), abort}, remaining);
        if (which == kWaitTimedOut) throw kErrorTimedOut;
        if (which == 1) throw kErrorAborted;
    }
}

void CSocket::Shutdown()
{
    if (IsValid()) shutdown(GetDescriptor(), SHUT_RDWR);
}

void CSocket::ShutdownSend()
{
    // A connection the peer has reset already takes no end any more.
    if (IsValid() && shutdown(GetDescriptor(), SHUT_WR) == 0) m_sendEnded = true;
}

size_t CSocket::GetUnacknowledgedBytes() const
{
    int bytes = 0;
    // Any ioctl failure or negative count reports 0. For example, after ShutdownSend with 100 data
    // bytes unacknowledged, the system counts 101 and this returns 100.
    if (!IsValid() || ioctl(GetDescriptor(), SIOCOUTQ, &bytes) != 0 || bytes < 0) return 0;
    // The end of the stream takes the sequence number after the last byte:
    // while anything is unacknowledged, it is among it.
    if (m_sendEnded && bytes > 0) --bytes;
    return static_cast<size_t>(bytes);
}

void CSocket::CloseWithReset()
{
    if (!IsValid()) return;
    const linger immediate{1, 0};
    // Linger on with 0 seconds makes the close drop unsent data and send a reset. The setsockopt
    // result is not checked, so the close happens either way.
    setsockopt(GetDescriptor(), SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    m_fd.Close();
}

CSocketAddress CSocket::GetPeerAddress() const
{
    sockaddr_in sa{};
    socklen_t size = sizeof sa;
    // getpeername already gives the address and port in network order, so they are stored
    // unchanged.
    if (getpeername(GetDescriptor(), reinterpret_cast<sockaddr*>(&sa), &size) != 0) throw SocketErrorFromErrno(errno);
    return CSocketAddress{sa.sin_addr.s_addr, sa.sin_port};
}
