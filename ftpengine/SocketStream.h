#pragma once
// The control connection of one FTP task: a TCP connection whose incoming
// bytes a receive thread of its own cuts into chunks (whatever arrived in one
// burst), and a send with a time-out. The task's thread sends with Send and
// reads line by line with ReceiveLine (or chunk by chunk with Receive); all
// observe the task's abort event. The stream also carries the user's cancel
// of the task, which the command sequences look at before each command.
// Chunks are only how the bytes happened to arrive: a server or a middlebox
// may split a line anywhere, so replies are read as lines. Failures are
// thrown as the Windows error number (int, ErrorNumbers.h).

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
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
    // The longest line ReceiveLine hands out, line break included; a longer
    // one fails with kErrorNoBuffers.
    static constexpr unsigned kMaxLineBytes = 64 * 1024;

    CSocketStream();
    // Wakes the receive thread by shutting the socket down, waits for it,
    // then closes the socket.
    ~CSocketStream() override;

    // Takes the connected socket, a handle on the task's abort event and one
    // on the user's cancel (null: none), and starts the receive thread.
    bool StartReceiving(CSocket socket, const CEventHandle& abort, const CEventHandle& cancel = CEventHandle());

    // True once the user cancelled the task. Unlike the abort event, which
    // a transfer sets too when its data connection ends early, this says
    // that nothing more may be asked of the server.
    bool IsCancelled() const { return m_cancel.IsSet(); }

    // Sends the bytes of one command within `timeoutMs`. `traceText` is what
    // the trace shows of them (a password command shows a mask).
    void Send(unsigned timeoutMs, std::string_view bytes, const CString& traceText);

    // Hands out the oldest chunk, waiting up to `timeoutMs` for one (bytes
    // that ReceiveLine read ahead come first, as one chunk). After the server
    // closed the connection and every chunk was handed out, each call gives
    // an empty chunk at once. Throws 10060 on time-out, 995 on abort, and the
    // receive thread's failure once it has one.
    void Receive(unsigned timeoutMs, CReceiveBuffer& out);

    // Hands out the next line with its line break (a LF, most often after a
    // CR), however the bytes were split on the way: the whole line must come
    // within `timeoutMs`, so that a server trickling its bytes cannot keep
    // the wait going. The bytes after the line are kept for the next call.
    // At the end of the stream it gives what is left without a line break,
    // then empty lines. Throws as Receive does, and kErrorNoBuffers for a
    // line longer than kMaxLineBytes.
    std::string ReceiveLine(unsigned timeoutMs);

    // Waits until a reply has begun to arrive (bytes, the end of the stream
    // or a failure; true) or `wake` is set (false), without a time-out.
    // Throws 995 on abort.
    bool WaitForReplyOr(const CEventHandle& wake);

    // The server's address, where the data connections go.
    CSocketAddress GetPeerAddress() const { return m_peer; }

protected:
    void ThreadProc(void* job) override;

private:
    // Reads one chunk; true when the server closed the connection.
    static bool ReceiveCycle(CSocket& socket, CReceiveBuffer& buffer);

    // Receive without the bytes read ahead.
    void ReceiveChunk(unsigned timeoutMs, CReceiveBuffer& out);

    CSocket m_socket;
    CSocketAddress m_peer;
    CEventHandle m_abort;
    CEventHandle m_cancel;
    CEventHandle m_dataEvent;  // set while a chunk, the end of the stream or a failure waits
    std::mutex m_lock;
    std::deque<CReceiveBuffer> m_chunks;
    unsigned long long m_queuedBytes = 0;
    bool m_closed = false;
    int m_iStatus = 0;
    // Read ahead by ReceiveLine: the bytes from m_pendingStart on are not
    // handed out yet. Used by the task's thread only.
    std::string m_pending;
    size_t m_pendingStart = 0;
};

// The first IPv4 address of the server, in network byte order. Throws the
// resolver's error (11001 for an unknown host).
uint32_t GetAddr(const CString& server);

// Connects `stream` to the server and port and starts its receive thread,
// which observes `abort`; `cancel` is the user's cancel of the task.
void OpenConnection(CSocketStream& stream, const CString& server, uint16_t port, const CEventHandle& abort,
                    const CEventHandle& cancel = CEventHandle());
