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

// The control side of a transfer whose data thread runs: `exchange` sends the
// command and reads the final reply. The data thread has ended before this
// returns or throws. Returns true when it had to be cancelled.
template <typename Exchange>
bool FinishTransfer(Exchange exchange, const FTPReply& reply, const CEventHandle& abort, CThreadDriver& dataThread,
                    const int& dataError)
{
    try
    {
        exchange();
    }
    catch (int error)
    {
        abort.Set();
        dataThread.Stop();
        // The data thread's own failure is what ended the exchange (it set the
        // abort event), and it says more than the abort does.
        throw dataError != 0 ? dataError : error;
    }
    if (reply.GetClass() != 2) abort.Set();
    const bool timedOut = dataThread.Stop();
    if (dataError != 0 && reply.GetClass() == 2)
    {
        // The server confirmed a transfer that failed on our side.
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
        [&] { CFTPCommand::Execute(reply, stream, abort, sendTimeoutMs, receiveTimeoutMs); }, reply, abort, *this,
        m_dataError);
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
            if (n > 0) m_data.Commit(static_cast<unsigned>(n));
        }
    }
    catch (...)
    {
        const int error = ErrorNumberOfCurrentException(L"CFTPCommandList::ThreadProc");
        if (error != kErrorAborted) m_dataError = error;
        abort.Set();
    }
}

CFTPCommandSTOR::CFTPCommandSTOR(const CString& localPath, const std::string& remoteName,
                                 std::shared_ptr<CFTPNotifyWindow> notifyWindow, const CEventHandle& abort,
                                 const CSocketAddress& dataAddress)
    : CFTPCommand("STOR", remoteName),
      CThreadDriver(kInfiniteWait),
      m_localPath(localPath),
      m_abort(abort),
      m_dataAddress(dataAddress),
      m_notifyWindow(std::move(notifyWindow))
{
}

CFTPCommandSTOR::~CFTPCommandSTOR() { Stop(); }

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
    PostJob(nullptr, true);
    FinishTransfer(
        [&] {
            CFTPCommand::Execute(reply, stream, abort, sendTimeoutMs, receiveTimeoutMs);
            // A final reply without a preliminary one must not leave the data
            // thread waiting; after a refusal it ends without sending.
            if (reply.GetClass() != 2) m_abort.Set();
            m_transferAccepted.Set();
        },
        reply, m_abort, *this, m_dataError);
    return reply;
}

void CFTPCommandSTOR::ThreadProc(void*)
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
        std::vector<char> block(kBlockBytes);
        for (;;)
        {
            // A reset, not an orderly end: the server must not take the part
            // it has for the whole file. Looking costs no system call; the
            // event itself is waited on only where a send would block.
            if (m_abort.IsSet())
            {
                socket.CloseWithReset();
                break;
            }
            const size_t n = m_file.Read(block.data(), block.size());
            if (n == 0) break;
            socket.SendAll(block.data(), n, timeouts.sendMs, m_abort);
            if (m_notifyWindow) m_notifyWindow->PostFileProgress(m_localPath, static_cast<unsigned>(n));
        }
    }
    catch (...)
    {
        // A progress handler may throw anything; the transfer fails with it
        // instead of ending the process on this thread.
        const int error = ErrorNumberOfCurrentException(L"CFTPCommandSTOR::ThreadProc");
        TraceErrorNumber(error);
        socket.CloseWithReset();
        if (error != kErrorAborted) m_dataError = error;
        m_abort.Set();
    }
    m_file = CInputFile();
}
