#pragma once
// Test fixtures for the FTP engine: shortened time-outs, a scripted fake
// server on loopback (for faults a real server does not make), the real
// pyftpdlib server run as a child process, and a recording notify window.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ftpengine/FTPReply.h"
#include "ftpengine/FTPTimeouts.h"
#include "ftpengine/NotifyWindow.h"
#include "ftpengine/SocketStream.h"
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
    // Ends the connection with a reset.
    void Reset();
    void Close();

private:
    int m_fd;
    std::string m_pending;
};

// A listening socket on 127.0.0.1 with a port the system picks.
class CFakeListener
{
public:
    CFakeListener();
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

    CPyFtpServer(const std::filesystem::path& root, const std::string& user, const std::string& password,
                 const COneTimePassword* otp = nullptr);
    ~CPyFtpServer();
    uint16_t GetPort() const { return m_port; }

private:
    int m_pid = -1;
    int m_stdin = -1;
    uint16_t m_port = 0;
};

// Records the progress messages of an upload.
class CRecordingNotifyWindow : public CFTPNotifyWindow
{
public:
    bool IsWindow() const override { return m_exists; }
    void PostFileProgress(const CString& localPath, unsigned bytes) override;

    std::vector<unsigned> Progress();
    std::atomic<bool> m_exists{true};

private:
    std::mutex m_lock;
    std::vector<unsigned> m_progress;
};

// What a task holds while it runs commands: a control connection to a
// server on loopback, its abort event and its transcript.
struct CSession
{
    explicit CSession(uint16_t port) { OpenConnection(stream, L"127.0.0.1", port, abort); }
    CEventHandle abort = CEventHandle::Create();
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
