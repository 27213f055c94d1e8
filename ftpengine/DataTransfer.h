#pragma once
// The passive data transfers: LIST and STOR. Each is a command (it sends its
// line and reads the control replies) whose data connection, to the address
// of the server's PASV reply, runs meanwhile on another thread: the listing's
// own thread driver, or the data thread that an upload keeps for all its
// files. The data side has ended when Execute returns or throws.
//
// The task's abort event is the only link between the two sides: the control
// side sets it when the final reply is not a success, a data thread that
// fails sets it to end the control side's wait. A failure of the data side
// is then thrown as its own error number, also when the server confirms the
// transfer. An upload's data connection that the server drops (a reset) is
// the exception: the server's reply that follows says why, and a refusal in
// it is what the command ends with.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "core/String.h"
#include "ftpengine/FTPCommand.h"
#include "ftpengine/ReceiveBuffer.h"
#include "ftpengine/ThreadDriver.h"
#include "platform/EventHandle.h"
#include "platform/InputFile.h"
#include "platform/Socket.h"

class CFTPNotifyWindow;
struct CFTPTimeouts;

class CFTPCommandList : public CFTPCommand, public CThreadDriver
{
public:
    // Listings larger than this fail with kErrorNoBuffers.
    static constexpr unsigned kMaxListingBytes = 64 * 1024 * 1024;
    // Listings of more lines (one per entry) fail with kErrorNoBuffers as
    // well: a folder browser needs the folders, and tens of thousands of
    // entries are more than anyone browses, while millions would cost
    // gigabytes once parsed.
    static constexpr unsigned kMaxListingEntries = 50000;

    // `text` is the whole line with its CR LF ("LIST\r\n" or "NLST\r\n").
    CFTPCommandList(const std::string& text, const CSocketAddress& dataAddress);
    ~CFTPCommandList() override;

    // The reply is the final one; {10060, ""} when the data thread did not end
    // within the stop time-out after it.
    FTPReply& Execute(FTPReply& reply, CSocketStream& stream, const CEventHandle& abort, unsigned sendTimeoutMs,
                      unsigned receiveTimeoutMs) override;

    // The bytes received on the data connection, terminated; read after Execute.
    const char* GetData() const { return m_data.GetText(); }
    std::string_view GetDataView() const { return m_data.View(); }

protected:
    // The data thread; `job` is the abort event.
    void ThreadProc(void* job) override;

private:
    CReceiveBuffer m_data;
    CSocketAddress m_dataAddress;
    int m_dataError = 0;
};

// Runs the data connections of one upload one after another on a single
// thread that lives as long as the object, so that a site of many files does
// not start a thread for every file.
class CFTPDataThread : private CThreadDriver
{
public:
    CFTPDataThread();
    // Ends the thread after the transfer it runs.
    ~CFTPDataThread() override;

    // Runs `transfer` on the thread and returns at once. The transfer catches
    // its own failures. The previous one must have ended (Wait). Throws
    // kErrorNotEnoughMemory when no thread can be started.
    void Start(std::function<void()> transfer);
    // Waits until the transfer started last has ended. The transfer bounds
    // its own waits, so this has no time-out.
    void Wait();

private:
    void ThreadProc(void* job) override;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::function<void()> m_next;
    bool m_busy = false;
    bool m_quit = false;
};

class CFTPCommandSTOR : public CFTPCommand
{
public:
    // What one read and one send of the file move.
    static constexpr unsigned kBlockBytes = 64 * 1024;
    // The progress messages count the bytes sent in steps of this size.
    static constexpr unsigned kProgressBytes = 8192;
    // What a server may send back on an upload's connection before the
    // upload fails with kErrorNoBuffers.
    static constexpr size_t kMostBytesBack = 64 * 1024;

    // `notifyWindow` may be null; it receives a progress message per
    // kProgressBytes sent. The data connection runs on `dataThread`.
    CFTPCommandSTOR(const CString& localPath, const std::string& remoteName,
                    std::shared_ptr<CFTPNotifyWindow> notifyWindow, const CEventHandle& abort,
                    const CSocketAddress& dataAddress, CFTPDataThread& dataThread);

    // Opens the local file before anything is sent, so that a file that
    // cannot be read fails with its error number and leaves nothing on the
    // server. After the server's preliminary reply the final one is awaited
    // only once the data connection has ended or the server has begun to
    // answer: an upload may last longer than the receive time-out.
    FTPReply& Execute(FTPReply& reply, CSocketStream& stream, const CEventHandle& abort, unsigned sendTimeoutMs,
                      unsigned receiveTimeoutMs) override;

protected:
    bool OnPreliminaryReply(CSocketStream& stream) override;

private:
    // The data connection, on the data thread.
    void Transfer();
    void SendFile(CSocket& socket, const CFTPTimeouts& timeouts);

    CString m_localPath;
    CEventHandle m_abort;
    // Set once the server accepted the STOR (its 150): the data thread sends
    // nothing and closes nothing before, since a data connection that ends
    // before the server took the command is lost to it (an empty file).
    CEventHandle m_transferAccepted = CEventHandle::Create();
    // Set when the data connection has ended, however it ended.
    CEventHandle m_transferEnded = CEventHandle::Create();
    CSocketAddress m_dataAddress;
    std::shared_ptr<CFTPNotifyWindow> m_notifyWindow;
    CFTPDataThread& m_dataThread;
    CInputFile m_file;
    int m_dataError = 0;
};
