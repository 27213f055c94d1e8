#pragma once
// The control connection of one FTP task: a TCP connection whose incoming
// bytes a receive thread of its own cuts into chunks (whatever arrived in one
// burst), and a send with a time-out. The task's thread sends with Send and
// reads chunk by chunk with Receive; both observe the task's abort event.
// Failures are thrown as the Windows error number (int, ErrorNumbers.h).

#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>

#include "core/String.h"
#include "ftpengine/ReceiveBuffer.h"
#include "ftpengine/ThreadDriver.h"
#include "platform/EventHandle.h"
#include "platform/Socket.h"

class CSocketStream : public CThreadDriver
{
public:
    // A chunk ends at this size even when the burst goes on.
    static constexpr unsigned kMaxChunkBytes = 64 * 1024;
    // Bytes that may wait unread; beyond them the stream fails with
    // kErrorNoBuffers instead of growing without bound.
    static constexpr unsigned kMaxQueuedBytes = 1024 * 1024;

    CSocketStream();
    // Wakes the receive thread by shutting the socket down, waits for it,
    // then closes the socket.
    ~CSocketStream() override;

    // Takes the connected socket and a handle on the task's abort event, and
    // starts the receive thread.
    bool StartReceiving(CSocket socket, const CEventHandle& abort);

    // Sends the bytes of one command within `timeoutMs`. `traceText` is what
    // the trace shows of them (a password command shows a mask).
    void Send(unsigned timeoutMs, std::string_view bytes, const CString& traceText);

    // Hands out the oldest chunk, waiting up to `timeoutMs` for one. After the
    // server closed the connection and every chunk was handed out, each call
    // gives an empty chunk at once. Throws 10060 on time-out, 995 on abort,
    // and the receive thread's failure once it has one.
    void Receive(unsigned timeoutMs, CReceiveBuffer& out);

    // The server's address, where the data connections go.
    CSocketAddress GetPeerAddress() const { return m_peer; }

protected:
    void ThreadProc(void* job) override;

private:
    // Reads one chunk; true when the server closed the connection.
    static bool ReceiveCycle(CSocket& socket, CReceiveBuffer& buffer);

    CSocket m_socket;
    CSocketAddress m_peer;
    CEventHandle m_abort;
    CEventHandle m_dataEvent;  // set while a chunk, the end of the stream or a failure waits
    std::mutex m_lock;
    std::deque<CReceiveBuffer> m_chunks;
    unsigned long long m_queuedBytes = 0;
    bool m_closed = false;
    int m_iStatus = 0;
};

// The first IPv4 address of the server, in network byte order. Throws the
// resolver's error (11001 for an unknown host).
uint32_t GetAddr(const CString& server);

// Connects `stream` to the server and port and starts its receive thread,
// which observes `abort`.
void OpenConnection(CSocketStream& stream, const CString& server, uint16_t port, const CEventHandle& abort);
