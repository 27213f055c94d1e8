#pragma once
// IPv4 TCP sockets of the FTP engine. Every socket is non-blocking; each
// operation that waits does so through WaitForAny (Wait.h), so it observes
// the abort event it is given and the calling thread's cancel event, and it
// has a time-out. Failures are thrown as the Windows error number (int, see
// ErrorNumbers.h): kErrorAborted for an abort, kErrorTimedOut for a time-out.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/String.h"

#include "platform/FileDescriptor.h"

class CEventHandle;

// An IPv4 address and port, both in network byte order.
struct CSocketAddress
{
    uint32_t address = 0;
    uint16_t port = 0;

    // From the four address bytes, first byte first, and a port in host order.
    static CSocketAddress FromParts(uint8_t h1, uint8_t h2, uint8_t h3, uint8_t h4, uint16_t hostPort);
    // An address given in network byte order and a port in host order.
    static CSocketAddress FromAddress(uint32_t networkAddress, uint16_t hostPort);
    uint16_t GetHostPort() const;
    // "a.b.c.d:port"
    CString ToString() const;

    friend bool operator==(const CSocketAddress&, const CSocketAddress&) = default;
};

// The first IPv4 address of a host name (or dotted address), in network byte
// order. Throws the resolver's error as a Windows number (11001 for a name
// that does not exist).
uint32_t ResolveIPv4(const std::string& host);

class CSocket
{
public:
    CSocket() = default;

    // A new, unconnected TCP socket.
    static CSocket CreateTcp();

    bool IsValid() const { return m_fd.IsValid(); }
    int GetDescriptor() const { return m_fd.Get(); }

    // Connects within `timeoutMs`; `abort` (may be null) ends the wait.
    void Connect(const CSocketAddress& address, unsigned timeoutMs, const CEventHandle& abort);

    // Reads what has arrived, up to `length` bytes, without waiting: the
    // number of bytes read, 0 when the peer closed the connection, -1 when
    // nothing is there yet.
    long ReceiveSome(char* buffer, size_t length);

    // Sends every byte, waiting at most `timeoutMs` for the peer to take
    // some (each piece it takes starts the time again); `abort` ends the
    // wait. A peer that is gone gives 10054, never a signal.
    void SendAll(const char* data, size_t length, unsigned timeoutMs, const CEventHandle& abort);

    // Ends both directions without closing: a thread waiting to read on this
    // socket wakes and reads the end of the stream.
    void Shutdown();

    // Ends the sending direction with an orderly end of the stream; the
    // socket can still read what the peer sends.
    void ShutdownSend();

    // The bytes of data sent that the peer has not acknowledged yet (the
    // end of the stream, which the system counts as a byte, is not counted).
    size_t GetUnacknowledgedBytes() const;

    // Closes with a reset instead of an orderly end, so that the peer does not
    // take what it received for the whole of the data.
    void CloseWithReset();

    // The address of the connected peer.
    CSocketAddress GetPeerAddress() const;

private:
    explicit CSocket(int fd) : m_fd(fd) {}

    CFileDescriptor m_fd;
    // ShutdownSend queued the end of the stream.
    bool m_sendEnded = false;
};
