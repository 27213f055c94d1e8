/*
 * Splits the control connection between two threads. The receive thread loops in ThreadProc,
 * gathering each burst into a chunk and queueing it under the lock. The task's thread takes chunks
 * through ReceiveChunk, with Receive and ReceiveLine layered on top. The data event stays set
 * while a chunk, the end of the stream or a failure waits, and only ReceiveChunk resets it, once
 * the queue is empty and the stream still open. ReceiveLine keeps read-ahead bytes in a string
 * that Receive and WaitForReplyOr consult before the queue.
 */
#include "ftpengine/SocketStream.h"

#include "core/TraceLog.h"
#include "ftpengine/ExceptionError.h"
#include "ftpengine/FTPTimeouts.h"
#include "ftpengine/FTPTrace.h"
#include "platform/ErrorNumbers.h"
#include "platform/Wait.h"

CSocketStream::CSocketStream()
    : CThreadDriver(GetFTPTimeouts().stopMs), m_dataEvent(CEventHandle::Create(false))
{
}

CSocketStream::~CSocketStream()
{
    // Closing a socket does not wake a thread polling it on this platform;
    // a shutdown does, and the socket closes once the thread has ended.
    m_socket.Shutdown();
    // Stop waits for the thread up to the FTP stop time-out, then cancels the thread's waits and
    // waits on until it ends.
    Stop();
}

bool CSocketStream::StartReceiving(CSocket socket, const CEventHandle& abort, const CEventHandle& cancel)
{
    m_peer = socket.GetPeerAddress();
    m_socket = std::move(socket);
    m_abort = abort;
    m_cancel = cancel;
    // No job object is needed; the driver starts the thread, and returns false without queueing
    // while a thread runs and is not stopping.
    return PostJob(nullptr, false);
}

void CSocketStream::ThreadProc(void*)
{
    for (;;)
    {
        CReceiveBuffer chunk;
        bool closed = false;
        try
        {
            closed = ReceiveCycle(m_socket, chunk);
        }
        catch (...)
        {
            // The failure is stored and the event set, so every later ReceiveChunk throws it; the
            // thread then ends.
            const int error = ErrorNumberOfCurrentException(L"CSocketStream::ThreadProc");
            std::lock_guard lock(m_lock);
            m_iStatus = error;
            m_dataEvent.Set();
            return;
        }
        std::lock_guard lock(m_lock);
        if (!chunk.IsEmpty())
        {
            // Counts the bytes queued but not yet taken; ReceiveChunk subtracts what it hands out.
            m_queuedBytes += chunk.GetSize();
            if (m_queuedBytes > kMaxQueuedBytes)
            {
                TraceQuoted(L"ReceiveCycle, unread replies exceed the limit: ", static_cast<long long>(m_queuedBytes));
                m_iStatus = kErrorNoBuffers;
                m_dataEvent.Set();
                return;
            }
            m_chunks.push_back(std::move(chunk));
        }
        // After the end of the stream every read would bring zero bytes at
        // once; the thread ends and Receive reports the end instead.
        if (closed) m_closed = true;
        m_dataEvent.Set();
        if (closed) return;
    }
}

bool CSocketStream::ReceiveCycle(CSocket& socket, CReceiveBuffer& buffer)
{
    for (;;)
    {
        WaitForAny({CWaitItem::Readable(socket)}, kInfiniteWait);
        const unsigned length = buffer.GetFreeSpace();
        long n;
        try
        {
            n = socket.ReceiveSome(buffer.GetReadPosition(), length);
        }
        catch (int error)
        {
            TraceQuoted(L"ReceiveCycle, WSARecv throws: ", error);
            throw;
        }
        // A negative count brings no data; the loop waits for readability again.
        if (n < 0) continue;
        buffer.Commit(static_cast<unsigned>(n));
        TraceQuoted(L"Bytes received: ", n);
        // Only the bytes of this read: tracing the chunk so far would trace a
        // long reply over and over.
        if (n > 0 && CTraceLog::Instance().IsEnabled())
            Trace(CString::FromUtf8(buffer.View().substr(buffer.GetSize() - static_cast<unsigned>(n))));
        if (n == 0) return true;

        // A burst ends with a short read or with the end of a line.
        const std::string_view text = buffer.View();
        const bool lineEnd = text.back() == '\n' || (text.size() >= 2 && text[text.size() - 2] == '\r');
        // Example: a 128-byte read that fills a 128-byte buffer and ends no line grows it to 256
        // and reads on, until a short read, a line end or a capacity of 64 KiB.
        if (static_cast<unsigned>(n) < length || lineEnd || buffer.GetCapacity() >= kMaxChunkBytes) return false;
        buffer.Grow();
    }
}

void CSocketStream::Receive(unsigned timeoutMs, CReceiveBuffer& out)
{
    if (m_pendingStart < m_pending.size())
    {
        const std::string_view ahead = std::string_view(m_pending).substr(m_pendingStart);
        // Grows in kStep steps until the read-ahead fits: 300 bytes take capacity 128, 256, then
        // 384.
        out = CReceiveBuffer();
        while (out.GetCapacity() < ahead.size()) out.Grow();
        ahead.copy(out.GetReadPosition(), ahead.size());
        out.Commit(static_cast<unsigned>(ahead.size()));
        m_pending.clear();
        m_pendingStart = 0;
        return;
    }
    ReceiveChunk(timeoutMs, out);
}

std::string CSocketStream::ReceiveLine(unsigned timeoutMs)
{
    const CWaitDeadline deadline(timeoutMs);
    size_t scanned = m_pendingStart;
    for (;;)
    {
        const size_t end = m_pending.find('\n', scanned);
        // Example: pending "220 ok", CR, LF, "3" from start 0 gives end 7 and length 8; "3" stays
        // for the next call.
        const size_t length = (end == std::string::npos ? m_pending.size() : end + 1) - m_pendingStart;
        if (length > kMaxLineBytes)
        {
            TraceQuoted(L"ReceiveLine, a line exceeds the limit: ", static_cast<long long>(length));
            throw kErrorNoBuffers;
        }
        if (end != std::string::npos)
        {
            std::string line = m_pending.substr(m_pendingStart, length);
            m_pendingStart = end + 1;
            return line;
        }
        // Nothing handed out stays: only the start of the next line is kept.
        m_pending.erase(0, m_pendingStart);
        m_pendingStart = 0;
        scanned = m_pending.size();

        CReceiveBuffer chunk;
        ReceiveChunk(deadline.Remaining(), chunk);
        if (chunk.IsEmpty())
        {
            // The end of the stream ends the last line too.
            std::string rest;
            rest.swap(m_pending);
            // The swap leaves m_pending empty, so later calls at the end of the stream return
            // empty lines.
            return rest;
        }
        m_pending.append(chunk.View());
    }
}

bool CSocketStream::WaitForReplyOr(const CEventHandle& wake)
{
    // Read-ahead bytes count as a reply begun; nothing is consumed either way.
    if (m_pendingStart < m_pending.size()) return true;
    const int which = WaitForAny({m_dataEvent, wake, m_abort}, kInfiniteWait);
    // Indices follow the list: 0 data, 1 wake, 2 abort.
    if (which == 2)
    {
        TraceLiteral(L"Receive, WaitForMultipleObjects aborted");
        throw kErrorAborted;
    }
    return which == 0;
}

void CSocketStream::ReceiveChunk(unsigned timeoutMs, CReceiveBuffer& out)
{
    int which;
    try
    {
        which = WaitForAny({m_dataEvent, m_abort}, timeoutMs);
    }
    catch (int error)
    {
        TraceQuoted(L"Receive, WaitForSingleObject throws: ", error);
        throw;
    }
    if (which == kWaitTimedOut)
    {
        TraceLiteral(L"Receive, WaitForMultipleObjects timed out");
        throw kErrorTimedOut;
    }
    if (which == 1)
    {
        TraceLiteral(L"Receive, WaitForMultipleObjects aborted");
        throw kErrorAborted;
    }

    std::lock_guard lock(m_lock);
    // A stored failure is checked before the queue and the event is left set, so it is thrown on
    // every later call, even with chunks still queued.
    if (m_iStatus != 0)
    {
        TraceQuoted(L"Receive throws m_iStatus: ", m_iStatus);
        throw m_iStatus;
    }
    if (m_chunks.empty())
    {
        // Only the end of the stream is left: an empty chunk, as a read of
        // zero bytes gives.
        out = CReceiveBuffer();
        return;
    }
    out = std::move(m_chunks.front());
    m_chunks.pop_front();
    m_queuedBytes -= out.GetSize();
    // After the end of the stream the event stays set, so each later call returns an empty chunk
    // at once.
    if (m_chunks.empty() && !m_closed) m_dataEvent.Reset();
}

void CSocketStream::Send(unsigned timeoutMs, std::string_view bytes, const CString& traceText)
{
    // The trace shows traceText, not the bytes, so a password is traced only as the caller's mask.
    Trace(traceText);
    try
    {
        m_socket.SendAll(bytes.data(), bytes.size(), timeoutMs, m_abort);
    }
    catch (int error)
    {
        if (error == kErrorAborted) TraceLiteral(L"Send, WSAWaitForMultipleEvents aborted");
        else if (error == kErrorTimedOut) TraceLiteral(L"Send, WSAWaitForMultipleEvents timed out");
        else TraceQuoted(L"Send, WSASend throws: ", error);
        throw;
    }
}

uint32_t GetAddr(const CString& server)
{
    try
    {
        return ResolveIPv4(server.ToUtf8());
    }
    catch (int error)
    {
        TraceQuoted(L"GetAddr, getaddrinfo throws: ", error);
        throw;
    }
}

void OpenConnection(CSocketStream& stream, const CString& server, uint16_t port, const CEventHandle& abort,
                    const CEventHandle& cancel)
{
    CSocket socket;
    try
    {
        socket = CSocket::CreateTcp();
    }
    catch (int error)
    {
        TraceQuoted(L"OpenConnection, WSASocket throws: ", error);
        throw;
    }
    const CSocketAddress address = CSocketAddress::FromAddress(GetAddr(server), port);
    try
    {
        socket.Connect(address, GetFTPTimeouts().connectMs, abort);
    }
    catch (int error)
    {
        TraceQuoted(L"OpenConnection, WSAConnect throws: ", error);
        throw;
    }
    // Only a socket that connected reaches the stream; a failing step rethrows before the receive
    // thread starts.
    stream.StartReceiving(std::move(socket), abort, cancel);
}
