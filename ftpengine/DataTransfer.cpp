#include "ftpengine/DataTransfer.h"

#include <algorithm>
#include <vector>

#include "core/TraceLog.h"
#include "ftpengine/ExceptionError.h"
#include "ftpengine/FTPTimeouts.h"
#include "ftpengine/FTPTrace.h"
#include "ftpengine/NotifyWindow.h"
#include "ftpengine/SocketStream.h"
#include "platform/ErrorNumbers.h"
#include "platform/Wait.h"

namespace {

// The control side of a transfer whose data connection runs on another
// thread: `exchange` sends the command and reads the final reply, and
// `endDataSide` waits until the data connection has ended (true when it had
// to be cancelled). The data side has ended before this returns or throws.
template <typename Exchange, typename EndDataSide>
bool FinishTransfer(Exchange exchange, const FTPReply& reply, const CEventHandle& abort, EndDataSide endDataSide,
                    const int& dataError)
{
    try
    {
        exchange();
    }
    catch (...)
    {
        abort.Set();
        endDataSide();
        // The data thread's own failure is what ended the exchange (it set the
        // abort event), and it says more than the abort does.
        if (dataError != 0) throw dataError;
        throw;
    }
    if (reply.GetClass() != 2) abort.Set();
    const bool timedOut = endDataSide();
    // A refusal says in the server's words why it dropped the data
    // connection (its disk is full); a confirmation of a transfer that
    // failed, or no reply at all (the server went), says nothing of it.
    if (dataError != 0 && reply.GetClass() != 4 && reply.GetClass() != 5)
    {
        TraceQuoted(L"Data connection failed: ", dataError);
        throw dataError;
    }
    return timedOut;
}

void TraceErrorNumber(int error) { Trace(CFormattedString(L"Error number: %x", static_cast<unsigned>(error))); }

} // namespace

CFTPCommandList::CFTPCommandList(const std::string& text, const CSocketAddress& dataAddress)
    : CThreadDriver(GetFTPTimeouts().stopMs), m_dataAddress(dataAddress)
{
    SetText(text);
}

CFTPCommandList::~CFTPCommandList() { Stop(); }

FTPReply& CFTPCommandList::Execute(FTPReply& reply, CSocketStream& stream, const CEventHandle& abort,
                                   unsigned sendTimeoutMs, unsigned receiveTimeoutMs)
{
    m_data = CReceiveBuffer();
    m_dataError = 0;
    PostJob(const_cast<CEventHandle*>(&abort), true);
    const bool timedOut = FinishTransfer(
        [&] { CFTPCommand::Execute(reply, stream, abort, sendTimeoutMs, receiveTimeoutMs); }, reply, abort,
        [this] { return Stop(); }, m_dataError);
    if (timedOut) reply = FTPReply(kErrorTimedOut, CString());
    return reply;
}

void CFTPCommandList::ThreadProc(void* job)
{
    const CEventHandle& abort = *static_cast<const CEventHandle*>(job);
    CSocket socket;
    try
    {
        try
        {
            socket = CSocket::CreateTcp();
        }
        catch (int error)
        {
            TraceQuoted(L"List, WSASocket throws: ", error);
            throw;
        }
        try
        {
            socket.Connect(m_dataAddress, GetFTPTimeouts().connectMs, abort);
        }
        catch (int error)
        {
            TraceQuoted(L"List, WSAConnect throws: ", error);
            throw;
        }
        unsigned lines = 0;
        for (;;)
        {
            if (WaitForAny({CWaitItem::Readable(socket), abort}, kInfiniteWait) == 1)
            {
                TraceLiteral(L"List, WSAWaitForMultipleEvents aborted");
                throw kErrorAborted;
            }
            if (m_data.GetFreeSpace() == 0)
            {
                if (m_data.GetCapacity() >= kMaxListingBytes)
                {
                    TraceQuoted(L"List, listing exceeds the limit: ", m_data.GetCapacity());
                    throw kErrorNoBuffers;
                }
                m_data.Grow();
            }
            long n;
            try
            {
                n = socket.ReceiveSome(m_data.GetReadPosition(), std::min(m_data.GetFreeSpace(), CReceiveBuffer::kStep));
            }
            catch (int error)
            {
                TraceQuoted(L"List, WSARecv throws: ", error);
                throw;
            }
            if (n == 0) break;
            if (n < 0) continue;
            lines += static_cast<unsigned>(std::count(m_data.GetReadPosition(), m_data.GetReadPosition() + n, '\n'));
            m_data.Commit(static_cast<unsigned>(n));
            if (lines > kMaxListingEntries)
            {
                TraceQuoted(L"List, listing exceeds the entries limit: ", lines);
                throw kErrorNoBuffers;
            }
        }
    }
    catch (...)
    {
        const int error = ErrorNumberOfCurrentException(L"CFTPCommandList::ThreadProc");
        if (error != kErrorAborted) m_dataError = error;
        abort.Set();
    }
}

CFTPDataThread::CFTPDataThread() : CThreadDriver(kInfiniteWait) {}

CFTPDataThread::~CFTPDataThread()
{
    {
        std::lock_guard lock(m_lock);
        m_quit = true;
    }
    m_changed.notify_all();
    Stop();
}

void CFTPDataThread::Start(std::function<void()> transfer)
{
    {
        std::lock_guard lock(m_lock);
        m_next = std::move(transfer);
        m_busy = true;
    }
    m_changed.notify_all();
    // Starts the thread the first time; later it is waiting for this one.
    PostJob(nullptr, false);
    if (!IsRunning())
    {
        // No thread could be started: nobody would ever run the transfer,
        // and a Wait for it would never end.
        {
            std::lock_guard lock(m_lock);
            m_next = nullptr;
            m_busy = false;
        }
        throw kErrorNotEnoughMemory;
    }
}

void CFTPDataThread::Wait()
{
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return !m_busy; });
}

void CFTPDataThread::ThreadProc(void*)
{
    for (;;)
    {
        std::function<void()> transfer;
        {
            std::unique_lock lock(m_lock);
            m_changed.wait(lock, [this] { return m_next || m_quit; });
            if (!m_next) return;
            transfer.swap(m_next);
        }
        transfer();
        {
            std::lock_guard lock(m_lock);
            m_busy = false;
        }
        m_changed.notify_all();
    }
}

CFTPCommandSTOR::CFTPCommandSTOR(const CString& localPath, const std::string& remoteName,
                                 std::shared_ptr<CFTPNotifyWindow> notifyWindow, const CEventHandle& abort,
                                 const CSocketAddress& dataAddress, CFTPDataThread& dataThread)
    : CFTPCommand("STOR", remoteName),
      m_localPath(localPath),
      m_abort(abort),
      m_dataAddress(dataAddress),
      m_notifyWindow(std::move(notifyWindow)),
      m_dataThread(dataThread)
{
}

FTPReply& CFTPCommandSTOR::Execute(FTPReply& reply, CSocketStream& stream, const CEventHandle& abort,
                                   unsigned sendTimeoutMs, unsigned receiveTimeoutMs)
{
    CTraceScope scope(L"CFTPCommandSTOR::Execute");
    try
    {
        m_file = CInputFile(m_localPath);
    }
    catch (int error)
    {
        TraceErrorNumber(error);
        throw;
    }
    m_dataError = 0;
    m_transferAccepted.Reset();
    m_transferEnded.Reset();
    m_dataThread.Start([this] { Transfer(); });
    FinishTransfer(
        [&] {
            CFTPCommand::Execute(reply, stream, abort, sendTimeoutMs, receiveTimeoutMs);
            // A final reply without a preliminary one must not leave the data
            // thread waiting; after a refusal it ends without sending.
            if (reply.GetClass() != 2) m_abort.Set();
            m_transferAccepted.Set();
        },
        reply, m_abort,
        [this] {
            m_dataThread.Wait();
            return false;
        },
        m_dataError);
    return reply;
}

bool CFTPCommandSTOR::OnPreliminaryReply(CSocketStream& stream)
{
    m_transferAccepted.Set();
    // The final reply comes when the data has gone, which takes as long as
    // the file needs; its time-out starts once the data connection has ended
    // or the server answers early (a refusal while the data still flows).
    // The data side bounds its own waits: the time it ran does not count
    // against the replies, but once it has ended, more preliminary replies
    // do.
    const bool dataRunning = !m_transferEnded.IsSet();
    stream.WaitForReplyOr(m_transferEnded);
    return dataRunning;
}

void CFTPCommandSTOR::Transfer()
{
    CTraceScope scope(L"CFTPCommandSTOR::ThreadProc");
    const CFTPTimeouts timeouts = GetFTPTimeouts();
    CSocket socket;
    try
    {
        socket = CSocket::CreateTcp();
        socket.Connect(m_dataAddress, timeouts.connectMs, m_abort);
        const int accepted = WaitForAny({m_transferAccepted, m_abort}, timeouts.receiveMs);
        if (accepted == kWaitTimedOut) throw kErrorTimedOut;
        if (accepted == 1) throw kErrorAborted;
        SendFile(socket, timeouts);
    }
    catch (...)
    {
        // A progress handler may throw anything; the transfer fails with it
        // instead of ending the process on this thread.
        const int error = ErrorNumberOfCurrentException(L"CFTPCommandSTOR::ThreadProc");
        TraceErrorNumber(error);
        socket.CloseWithReset();
        if (error != kErrorAborted) m_dataError = error;
        // A server that drops the data connection (its disk full, its
        // quota used up) says why in its reply, which comes next on the
        // control connection: the control side reads it, within the
        // receive time-out, instead of being stopped. Any other failure
        // is ours, and ends the wait for the reply at once.
        if (error != kErrorConnectionReset) m_abort.Set();
    }
    m_file = CInputFile();
    m_transferEnded.Set();
}

void CFTPCommandSTOR::SendFile(CSocket& socket, const CFTPTimeouts& timeouts)
{
    std::vector<char> block(kBlockBytes);
    for (;;)
    {
        // A reset, not an orderly end: the server must not take the part it
        // has for the whole file. Looking costs no system call; the event
        // itself is waited on only where a send would block.
        if (m_abort.IsSet())
        {
            socket.CloseWithReset();
            return;
        }
        const size_t n = m_file.Read(block.data(), block.size());
        if (n == 0) break;
        socket.SendAll(block.data(), n, timeouts.sendMs, m_abort);
        for (size_t reported = 0; m_notifyWindow && reported < n && !m_abort.IsSet(); reported += kProgressBytes)
            m_notifyWindow->PostFileProgress(m_localPath,
                                             static_cast<unsigned>(std::min<size_t>(kProgressBytes, n - reported)));
    }

    // The end of the file, then the server's end: a server that closes the
    // data connection before it has read everything resets it, and only a
    // read sees that. Closing without reading would take the server's
    // confirmation of a part for the whole file.
    // The server may still be reading what the connection holds; it has to
    // take some of it, or end, within each receive time-out.
    // Only the server taking more of the file moves the time on: bytes it
    // sends back (an upload's connection carries none) neither extend the
    // time nor hide a Cancel, and a server that floods it is not read for
    // ever.
    socket.ShutdownSend();
    size_t unacknowledged = socket.GetUnacknowledgedBytes();
    CWaitDeadline deadline(timeouts.receiveMs);
    size_t sentBack = 0;
    char rest[512];
    for (;;)
    {
        const unsigned left = deadline.Remaining();
        const int which = left == 0 ? kWaitTimedOut : WaitForAny({m_abort, CWaitItem::Readable(socket)}, left);
        if (which == kWaitTimedOut)
        {
            const size_t now = socket.GetUnacknowledgedBytes();
            if (now >= unacknowledged) throw kErrorTimedOut;
            unacknowledged = now;
            deadline = CWaitDeadline(timeouts.receiveMs);
            continue;
        }
        if (which == 0) throw kErrorAborted;
        const long got = socket.ReceiveSome(rest, sizeof rest);
        if (got == 0)
        {
            // The server ended the connection. One that read the whole file
            // acknowledged every byte with its end; bytes still without an
            // acknowledgement went to a server that had stopped reading. Its
            // reset for them may come after its end, or, while it holds the
            // connection, never: the file is not complete either way.
            if (socket.GetUnacknowledgedBytes() == 0) return;
            TraceQuoted(L"The server ended the data connection before it took bytes: ",
                        static_cast<long long>(socket.GetUnacknowledgedBytes()));
            throw kErrorConnectionReset;
        }
        if (got > 0) sentBack += static_cast<size_t>(got);
        if (sentBack > kMostBytesBack) throw kErrorNoBuffers;
    }
}
