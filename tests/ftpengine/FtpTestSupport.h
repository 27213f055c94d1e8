#pragma once
// Test fixtures for the FTP engine: shortened time-outs, a scripted fake
// server on loopback (for faults a real server does not make), the real
// pyftpdlib server run as a child process, and a recording notify window.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ftpengine/ConnectionSettings.h"
#include "ftpengine/DirectoryListing.h"
#include "ftpengine/FTPReply.h"
#include "ftpengine/FTPTimeouts.h"
#include "ftpengine/NotifyWindow.h"
#include "ftpengine/SocketStream.h"
#include "ftpengine/TaskResult.h"
#include "platform/EventHandle.h"

// Sets the engine's time-outs for the scope and restores them after.
class CTimeoutOverride
{
public:
    explicit CTimeoutOverride(const CFTPTimeouts& timeouts) : m_saved(GetFTPTimeouts()) { SetFTPTimeouts(timeouts); }
    ~CTimeoutOverride() { SetFTPTimeouts(m_saved); }

private:
    CFTPTimeouts m_saved;
};

// Short time-outs for tests that wait on purpose.
CFTPTimeouts ShortTimeouts();

// The settings of user "joe" with password "s3cret" on a server at
// 127.0.0.1:`port`, in `directory`.
CFTPConnectionSettings LoopbackSettings(uint16_t port, const CString& directory = L"");

// A temporary folder removed with its contents.
class CTestFolder
{
public:
    CTestFolder();
    ~CTestFolder();
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// One accepted connection of the fake server, seen from the server side.
class CFakeConnection
{
public:
    explicit CFakeConnection(int fd) : m_fd(fd) {}
    CFakeConnection(CFakeConnection&& other) noexcept;
    CFakeConnection& operator=(CFakeConnection&&) = delete;
    ~CFakeConnection();

    // Sends the bytes in one call, so the client reads them as one burst.
    void Send(const std::string& bytes);
    // Reads one line without its CR LF; empty when the client closed.
    std::string ReadLine(int timeoutMs = 10000);
    // Reads until the client closes; the bytes read.
    std::string ReadToEnd(int timeoutMs = 10000);
    // Reads up to `bytes` bytes, fewer only when the client closes first.
    std::string Read(size_t bytes, int timeoutMs = 10000);
    // Waits until `bytes` bytes have arrived that were not read yet.
    void WaitForUnread(size_t bytes, int timeoutMs = 10000);
    // Waits up to `timeoutMs` for bytes or the client's end; true when
    // either came.
    bool WaitForInput(int timeoutMs);
    // Ends the server's sending direction; it reads on.
    void ShutdownSend();
    // Ends the connection with a reset.
    void Reset();
    int GetDescriptor() const { return m_fd; }
    void Close();

private:
    int m_fd;
    std::string m_pending;
};

// A listening socket on 127.0.0.1 with a port the system picks.
class CFakeListener
{
public:
    // `receiveBuffer` (bytes, 0: the system's) bounds what the accepted
    // connections take in before the server reads: what is beyond stays
    // with the client, unacknowledged.
    explicit CFakeListener(int receiveBuffer = 0);
    ~CFakeListener();
    uint16_t GetPort() const { return m_port; }
    // The PASV reply that points to this listener.
    std::string PasvReply(const std::string& host = "127,0,0,1") const;
    // Waits up to timeoutMs for a connection; throws std::runtime_error on time-out.
    CFakeConnection Accept(int timeoutMs = 10000);

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// A fake server that accepts one control connection and runs a script on it
// on a thread of its own. The commands the script read are kept.
class CFakeServer
{
public:
    using Script = std::function<void(CFakeConnection&, CFakeServer&)>;
    explicit CFakeServer(Script script);
    ~CFakeServer();
    uint16_t GetPort() const { return m_listener.GetPort(); }

    // For scripts: reads a command and records it; empty when the client closed.
    std::string Expect(CFakeConnection& connection);
    // The commands the script has read so far.
    std::vector<std::string> Commands();
    // Waits until the script has ended.
    void Wait();
    // A failure inside the script (an exception's text), empty when none.
    std::string ScriptError();

private:
    CFakeListener m_listener;
    std::mutex m_lock;
    std::vector<std::string> m_commands;
    std::string m_error;
    std::thread m_thread;
};

// The real FTP server (pyftpdlib) serving `root` on loopback.
class CPyFtpServer
{
public:
    struct COneTimePassword
    {
        std::string user;
        std::string challenge;
        std::string response;
    };

    // `loginFolder` (a path below `root` such as "/home/joe") is where a
    // client starts after its login; empty for the root.
    CPyFtpServer(const std::filesystem::path& root, const std::string& user, const std::string& password,
                 const COneTimePassword* otp = nullptr, const std::string& loginFolder = "");
    ~CPyFtpServer();
    uint16_t GetPort() const { return m_port; }

    // The command lines the server received so far (PASS masked), with
    // "<disconnect>" where a client went.
    std::vector<std::string> Commands() const;
    // Waits until `count` clients have gone; false after timeoutMs.
    bool WaitForDisconnects(size_t count, int timeoutMs = 20000) const;

private:
    CTestFolder m_logFolder;
    std::filesystem::path m_commandLog;
    int m_pid = -1;
    int m_stdin = -1;
    uint16_t m_port = 0;
};

// One message as a window received it.
struct CNotifyRecord
{
    CNotifyRecord(unsigned m = 0, const CString& a = {}, const CString& b = {}, unsigned n = 0)
        : message(m), first(a), second(b), bytes(n)
    {
    }
    unsigned message = 0;
    CString first;   // the local path (0x809 to 0x80B) or the task name (0x808)
    CString second;  // the task name (0x809, 0x80B, 0x80C)
    unsigned bytes = 0;
    std::shared_ptr<CTaskResult> result;
    std::shared_ptr<CFTPDirectoryListing> listing;
};

// Records every message it receives, in order.
class CRecordingNotifyWindow : public CFTPNotifyWindow
{
public:
    std::vector<CNotifyRecord> Records();
    // The bytes of the progress messages.
    std::vector<unsigned> Progress();
    // The messages in short: "808 <task>", "809 <path>", "80A <bytes>",
    // "80B <path>", done messages "<number> status <s>".
    std::vector<std::string> Summary();
    // Waits until a message with that number came; its record. Fails the
    // test (and gives an empty record) after timeoutMs.
    CNotifyRecord WaitFor(unsigned message, int timeoutMs = 60000);

protected:
    void OnTestConnectionStarted() override { Add({WM_FTP_TESTCONNECTION_STARTED}); }
    void OnTestConnectionDone(std::unique_ptr<CTaskResult> r) override { AddDone(WM_FTP_TESTCONNECTION_DONE, std::move(r)); }
    void OnListStarted() override { Add({WM_FTP_LIST_STARTED}); }
    void OnListDone(std::unique_ptr<CTaskResult> r, std::unique_ptr<CFTPDirectoryListing> listing) override;
    void OnCreateDirStarted() override { Add({WM_FTP_CREATEDIR_STARTED}); }
    void OnCreateDirDone(std::unique_ptr<CTaskResult> r) override { AddDone(WM_FTP_CREATEDIR_DONE, std::move(r)); }
    void OnRenameDirStarted() override { Add({WM_FTP_RENAMEDIR_STARTED}); }
    void OnRenameDirDone(std::unique_ptr<CTaskResult> r) override { AddDone(WM_FTP_RENAMEDIR_DONE, std::move(r)); }
    void OnUploadStarted(CString taskName) override { Add({WM_FTP_UPLOAD_STARTED, taskName}); }
    void OnFileStarted(CString path, CString taskName) override { Add({WM_FTP_FILE_STARTED, path, taskName}); }
    void OnFileProgress(CString path, unsigned bytes) override { Add({WM_FTP_FILE_PROGRESS, path, {}, bytes}); }
    void OnFileDone(CString path, CString taskName) override { Add({WM_FTP_FILE_DONE, path, taskName}); }
    void OnUploadDone(std::unique_ptr<CTaskResult> r, CString taskName) override;

private:
    void Add(CNotifyRecord record);
    void AddDone(unsigned message, std::unique_ptr<CTaskResult> result);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<CNotifyRecord> m_records;
};

// What a task holds while it runs commands: a control connection to a
// server on loopback, its abort event, the user's cancel and its transcript.
struct CSession
{
    explicit CSession(uint16_t port) { OpenConnection(stream, L"127.0.0.1", port, abort, cancel); }
    CEventHandle abort = CEventHandle::Create();
    CEventHandle cancel = CEventHandle::Create();
    CSocketStream stream;
    std::vector<CString> transcript;
};

// The error number `action` throws; 0 when it throws none.
template <typename Action> int ThrownError(Action action)
{
    try
    {
        action();
    }
    catch (int error)
    {
        return error;
    }
    return 0;
}

// The code of the refusal (FTPReply) `action` throws; 0 when it throws none.
template <typename Action> int RefusalCode(Action action)
{
    try
    {
        action();
    }
    catch (const FTPReply& refusal)
    {
        return refusal.code;
    }
    return 0;
}
