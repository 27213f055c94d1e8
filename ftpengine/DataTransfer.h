#pragma once
// The passive data transfers: LIST and STOR. Each is a command (it sends its
// line and reads the control replies) and a thread driver whose thread runs
// the data connection meanwhile, to the address of the server's PASV reply.
// The data thread has ended when Execute returns or throws.
//
// The task's abort event is the only link between the two sides: the control
// side sets it when the final reply is not a success, a data thread that
// fails sets it to end the control side's wait. A failure of the data side
// is then thrown as its own error number, also when the server confirms the
// transfer.

#include <memory>

#include "core/String.h"
#include "ftpengine/FTPCommand.h"
#include "ftpengine/ReceiveBuffer.h"
#include "ftpengine/ThreadDriver.h"
#include "platform/EventHandle.h"
#include "platform/InputFile.h"
#include "platform/Socket.h"

class CFTPNotifyWindow;

class CFTPCommandList : public CFTPCommand, public CThreadDriver
{
public:
    // Listings larger than this fail with kErrorNoBuffers.
    static constexpr unsigned kMaxListingBytes = 64 * 1024 * 1024;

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

class CFTPCommandSTOR : public CFTPCommand, public CThreadDriver
{
public:
    static constexpr unsigned kBlockBytes = 8192;

    // `notifyWindow` may be null; it receives a progress message per block.
    CFTPCommandSTOR(const CString& localPath, const std::string& remoteName,
                    std::shared_ptr<CFTPNotifyWindow> notifyWindow, const CEventHandle& abort,
                    const CSocketAddress& dataAddress);
    ~CFTPCommandSTOR() override;

    // Opens the local file before anything is sent, so that a file that
    // cannot be read fails with its error number and leaves nothing on the
    // server.
    FTPReply& Execute(FTPReply& reply, CSocketStream& stream, const CEventHandle& abort, unsigned sendTimeoutMs,
                      unsigned receiveTimeoutMs) override;

protected:
    void ThreadProc(void* job) override;
    void OnPreliminaryReply() override { m_transferAccepted.Set(); }

private:
    CString m_localPath;
    CEventHandle m_abort;
    // Set once the server accepted the STOR (its 150): the data thread sends
    // nothing and closes nothing before, since a data connection that ends
    // before the server took the command is lost to it (an empty file).
    CEventHandle m_transferAccepted = CEventHandle::Create();
    CSocketAddress m_dataAddress;
    std::shared_ptr<CFTPNotifyWindow> m_notifyWindow;
    CInputFile m_file;
    int m_dataError = 0;
};
