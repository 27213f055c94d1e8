/*
 * Provides the fixtures the FTP engine tests share: a global test environment that keeps a scoped
 * key store alive for the whole run, a scripted fake server on loopback, a python3 FTP server run
 * as a child process, and a notify window that records what it is told. CFakeListener hands out
 * CFakeConnection objects. Each connection keeps bytes that were read past a CR LF in m_pending,
 * and every read or wait method checks that buffer before the socket. CFakeServer accepts one
 * connection on its own thread and runs the script there; the commands it reads and any exception
 * text are guarded by m_lock, and the error is read only after a join. CPyFtpServer learns its
 * port from the child's first output line and reads the child's commands back from a log file.
 */
#include "BuildPaths.h"
#include "FtpTestSupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/ScopedKeyStore.h"

namespace {

// The engine traces through the key store's switch: point the store at an
// empty temporary one for the whole program, never at the user's own.
class CKeyStoreEnvironment : public testing::Environment
{
public:
    // The store is created in SetUp, after the environment is registered, and destroyed in
    // TearDown, so it exists only between the global set-up and tear-down and not while statics
    // are initialized.
    void SetUp() override { m_store.emplace(); }
    void TearDown() override { m_store.reset(); }

private:
    std::optional<CScopedKeyStore> m_store;
};

// Test registers the environment at static initialization; the test framework owns the object it
// is given, and the pointer itself is never read.
[[maybe_unused]] testing::Environment* const g_keyStoreEnvironment =
    testing::AddGlobalTestEnvironment(new CKeyStoreEnvironment);

// Restarts poll when a signal interrupts it, with a fresh timeoutMs each time. Returns true for
// any ready event, so a peer that has closed also counts, and the recv that follows then returns
// 0.
bool WaitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    int rc;
    do
    {
        rc = poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

} // namespace

// Two seconds for sending, receiving, connecting and stopping alike.
CFTPTimeouts ShortTimeouts()
{
    CFTPTimeouts t;
    t.sendMs = 2000;
    t.receiveMs = 2000;
    t.connectMs = 2000;
    t.stopMs = 2000;
    return t;
}

CFTPConnectionSettings LoopbackSettings(uint16_t port, const CString& directory)
{
    CFTPConnectionSettings settings;
    settings.SetServer(L"127.0.0.1");
    settings.SetPort(port);
    settings.SetUserName(L"joe");
    settings.SetPassword(L"s3cret");
    settings.SetDirectory(directory);
    return settings;
}

// Uses TMPDIR unless it is unset or empty, otherwise /tmp. mkdtemp fills in the XXXXXX inside the
// string's own buffer, and the finished name is copied only after it succeeds.
CTestFolder::CTestFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/orv-ftp-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

// The error_code overload keeps the destructor from throwing; a folder that cannot be removed
// stays behind.
CTestFolder::~CTestFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// The moved-from object gets -1, so its destructor's Close leaves the descriptor alone; unread
// buffered bytes move along with it.
CFakeConnection::CFakeConnection(CFakeConnection&& other) noexcept
    : m_fd(other.m_fd), m_pending(std::move(other.m_pending))
{
    other.m_fd = -1;
}

CFakeConnection::~CFakeConnection() { Close(); }

// Loops because send may write only part of the bytes. MSG_NOSIGNAL turns a write to a closed peer
// into an error return, which throws here, instead of a SIGPIPE that would end the process.
void CFakeConnection::Send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) throw std::runtime_error("fake server: send failed");
        sent += static_cast<size_t>(n);
    }
}

// Example: if m_pending holds "USER joe\r\nPASS x", the call returns "USER joe" and keeps "PASS x"
// for the next call. Chunks of up to 512 bytes are appended until a CR LF shows up. A close or an
// error gives an empty string and leaves any partial line buffered; a wait longer than timeoutMs
// throws.
std::string CFakeConnection::ReadLine(int timeoutMs)
{
    for (;;)
    {
        const size_t end = m_pending.find("\r\n");
        if (end != std::string::npos)
        {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 2);
            return line;
        }
        if (!WaitReadable(m_fd, timeoutMs)) throw std::runtime_error("fake server: no command line in time");
        char buffer[512];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) return std::string();
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}

std::string CFakeConnection::ReadToEnd(int timeoutMs)
{
    // Starts from the buffered bytes. The clear gives a known empty state, because a moved-from
    // string's contents are unspecified. Each wait has its own timeoutMs, so the whole read can
    // take longer than that in total.
    std::string all = std::move(m_pending);
    m_pending.clear();
    for (;;)
    {
        if (!WaitReadable(m_fd, timeoutMs)) throw std::runtime_error("fake server: data did not end in time");
        char buffer[4096];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) return all;
        all.append(buffer, static_cast<size_t>(n));
    }
}

// Takes buffered bytes first, then caps each recv at what is still missing, so nothing past
// `bytes` is consumed. Example: bytes 10 with 4 buffered takes the 4, then asks recv for at most
// 6.
std::string CFakeConnection::Read(size_t bytes, int timeoutMs)
{
    std::string all = m_pending.substr(0, std::min(bytes, m_pending.size()));
    m_pending.erase(0, all.size());
    while (all.size() < bytes)
    {
        if (!WaitReadable(m_fd, timeoutMs)) throw std::runtime_error("fake server: data did not come in time");
        char buffer[4096];
        const ssize_t n = recv(m_fd, buffer, std::min(sizeof buffer, bytes - all.size()), 0);
        if (n <= 0) break;
        all.append(buffer, static_cast<size_t>(n));
    }
    return all;
}

// Counts the bytes the kernel holds (FIONREAD) plus the buffered ones, without reading them, so a
// later Read or ReadLine still gets them. Polls every 5 ms against a single deadline; a failing
// ioctl just retries until the deadline passes.
void CFakeConnection::WaitForUnread(size_t bytes, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        int unread = 0;
        if (ioctl(m_fd, FIONREAD, &unread) == 0 && static_cast<size_t>(unread) + m_pending.size() >= bytes) return;
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("fake server: data did not come");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Buffered bytes count as input even when the socket itself has nothing new.
bool CFakeConnection::WaitForInput(int timeoutMs) { return !m_pending.empty() || WaitReadable(m_fd, timeoutMs); }

// The client sees its stream end while the server can still read from it.
void CFakeConnection::ShutdownSend() { shutdown(m_fd, SHUT_WR); }

// Linger on with a zero time makes the close send a reset instead of the normal end. An already
// closed connection is left as it is.
void CFakeConnection::Reset()
{
    if (m_fd < 0) return;
    const linger immediate{1, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    Close();
}

// Safe to call twice: the descriptor is set to -1 after the first close.
void CFakeConnection::Close()
{
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

// The zeroed address has port 0, so bind lets the system choose a port, which getsockname then
// reads back. A socket that could not be created leaves m_fd negative, and that ends up in the
// "cannot listen" throw. The backlog is 4.
CFakeListener::CFakeListener(int receiveBuffer)
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof sa;
    // Set before listening, so that the window the connections offer fits it.
    if (m_fd >= 0 && receiveBuffer > 0 &&
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0)
        throw std::runtime_error("fake server: cannot set the receive buffer");
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(m_fd, 4) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &size) != 0)
        throw std::runtime_error("fake server: cannot listen");
    m_port = ntohs(sa.sin_port);
}

CFakeListener::~CFakeListener()
{
    if (m_fd >= 0) close(m_fd);
}

// Splits the port into its high and low byte. Example: port 50000 gives 195 and 80, because 195 *
// 256 + 80 = 50000.
std::string CFakeListener::PasvReply(const std::string& host) const
{
    return "227 Entering Passive Mode (" + host + "," + std::to_string(m_port / 256) + "," +
           std::to_string(m_port % 256) + ").\r\n";
}

// SOCK_CLOEXEC keeps the accepted descriptor out of any program a child process starts with exec.
CFakeConnection CFakeListener::Accept(int timeoutMs)
{
    if (!WaitReadable(m_fd, timeoutMs)) throw std::runtime_error("fake server: nobody connected");
    const int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) throw std::runtime_error("fake server: accept failed");
    return CFakeConnection(fd);
}

// m_listener is declared before m_thread, so it is already listening when the thread starts. The
// thread accepts one connection and runs the script on it. Any std::exception, including the fake
// server's time-outs, is stored as text under the lock. The connection closes when the lambda's
// scope ends.
CFakeServer::CFakeServer(Script script)
{
    m_thread = std::thread([this, script = std::move(script)] {
        try
        {
            CFakeConnection connection = m_listener.Accept();
            script(connection, *this);
        }
        catch (const std::exception& e)
        {
            std::lock_guard lock(m_lock);
            m_error = e.what();
        }
    });
}

// Joins so that the thread never outlives the members it uses; destroying a std::thread that can
// still be joined would terminate the program.
CFakeServer::~CFakeServer()
{
    if (m_thread.joinable()) m_thread.join();
}

// An empty line means the client closed and is not recorded.
std::string CFakeServer::Expect(CFakeConnection& connection)
{
    std::string line = connection.ReadLine();
    std::lock_guard lock(m_lock);
    if (!line.empty()) m_commands.push_back(line);
    return line;
}

void CFakeServer::Wait()
{
    if (m_thread.joinable()) m_thread.join();
}

std::vector<std::string> CFakeServer::Commands()
{
    std::lock_guard lock(m_lock);
    return m_commands;
}

// Joins first, so the error that is returned is final.
std::string CFakeServer::ScriptError()
{
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard lock(m_lock);
    return m_error;
}

// in[0] becomes the child's stdin and out[1] its stdout. O_CLOEXEC closes the other pipe ends in
// the child at exec, and the dup2 copies do not carry that flag. argv holds pointers into args, so
// args must outlive the execve. The three one-time password values follow the password only when
// otp is given.
CPyFtpServer::CPyFtpServer(const std::filesystem::path& root, const std::string& user, const std::string& password,
                           const COneTimePassword* otp, const std::string& loginFolder)
{
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string script = std::string(ORV_TEST_DIR) + "/ftpengine/ftp_server.py";
    std::vector<std::string> args = {"/usr/bin/python3", script, root.string(), user, password};
    if (otp)
    {
        args.push_back(otp->user);
        args.push_back(otp->challenge);
        args.push_back(otp->response);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // m_logFolder is a member, so it already exists when the constructor body runs.
    m_commandLog = m_logFolder.Path() / "commands.log";
    // Made before the fork: the child of a threaded process may only exec.
    std::string logVariable = "FTP_COMMAND_LOG=" + m_commandLog.string();
    std::string loginVariable = "FTP_LOGIN_FOLDER=" + loginFolder;
    std::vector<char*> envp;
    // The child gets the parent's environment plus the log variable, and the login folder variable
    // only when one is given.
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(logVariable.data());
    if (!loginFolder.empty()) envp.push_back(loginVariable.data());
    envp.push_back(nullptr);
    m_pid = fork();
    // If execve fails, _exit(127) ends the child without running the parent's destructors or exit
    // handlers.
    if (m_pid == 0)
    {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes the child's pipe ends and keeps the write end of stdin open until the
    // destructor.
    close(in[0]);
    close(out[1]);
    m_stdin = in[1];
    if (m_pid < 0) throw std::runtime_error("fork failed");

    // The server prints its port once it listens.
    std::string line;
    char c;
    // Reads one byte at a time so that nothing past the first line is consumed; each byte may wait
    // up to 20 s. On a time-out or an early end the loop stops, and the check below throws with
    // whatever arrived. Example: "PORT 40123\n" gives 40123, since stoi stops at the newline.
    while (line.find('\n') == std::string::npos)
    {
        if (!WaitReadable(out[0], 20000) || read(out[0], &c, 1) != 1) break;
        line += c;
    }
    close(out[0]);
    if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("the FTP server did not start: " + line);
    m_port = static_cast<uint16_t>(std::stoi(line.substr(5)));
}

CPyFtpServer::~CPyFtpServer()
{
    // Closes stdin, sends SIGTERM, then waits for the child so that it is reaped.
    if (m_stdin >= 0) close(m_stdin);
    if (m_pid > 0)
    {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

// Reads the log file again on each call; a file that does not exist yet gives an empty list.
std::vector<std::string> CPyFtpServer::Commands() const
{
    std::ifstream in(m_commandLog);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Reads the log every 20 ms and counts the "<disconnect>" lines against a single deadline.
bool CPyFtpServer::WaitForDisconnects(size_t count, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const std::vector<std::string> lines = Commands();
        if (static_cast<size_t>(std::count(lines.begin(), lines.end(), "<disconnect>")) >= count) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// notify_all wakes every WaitFor that is blocked on m_changed.
void CRecordingNotifyWindow::Add(CNotifyRecord record)
{
    std::lock_guard lock(m_lock);
    m_records.push_back(std::move(record));
    m_changed.notify_all();
}

// The unique_ptr result moves into a shared_ptr field, which lets Records hand out copies.
void CRecordingNotifyWindow::AddDone(unsigned message, std::unique_ptr<CTaskResult> result)
{
    CNotifyRecord record{message};
    record.result = std::move(result);
    Add(std::move(record));
}

void CRecordingNotifyWindow::OnListDone(std::unique_ptr<CTaskResult> result,
                                        std::unique_ptr<CFTPDirectoryListing> listing)
{
    CNotifyRecord record{WM_FTP_LIST_DONE};
    record.result = std::move(result);
    record.listing = std::move(listing);
    Add(std::move(record));
}

void CRecordingNotifyWindow::OnUploadDone(std::unique_ptr<CTaskResult> result, CString taskName)
{
    CNotifyRecord record{WM_FTP_UPLOAD_DONE, {}, taskName};
    record.result = std::move(result);
    Add(std::move(record));
}

// Copies under the lock, so callers can walk the result while other threads keep adding records.
std::vector<CNotifyRecord> CRecordingNotifyWindow::Records()
{
    std::lock_guard lock(m_lock);
    return m_records;
}

std::vector<unsigned> CRecordingNotifyWindow::Progress()
{
    std::vector<unsigned> bytes;
    for (const CNotifyRecord& record : Records())
        if (record.message == WM_FTP_FILE_PROGRESS) bytes.push_back(record.bytes);
    return bytes;
}

// The message number is printed in upper-case hex, for example 0x80A as "80A". A result takes
// precedence over progress bytes, and progress bytes take precedence over the first string.
std::vector<std::string> CRecordingNotifyWindow::Summary()
{
    std::vector<std::string> lines;
    for (const CNotifyRecord& r : Records())
    {
        char number[8];
        snprintf(number, sizeof number, "%X", r.message);
        std::string line = number;
        if (r.result) line += " status " + std::to_string(r.result->GetStatus());
        else if (r.message == WM_FTP_FILE_PROGRESS) line += " " + std::to_string(r.bytes);
        else if (!r.first.IsEmpty()) line += " " + r.first.ToUtf8();
        lines.push_back(line);
    }
    return lines;
}

// The predicate runs under the lock, so a record that arrived before the call is found at once,
// and the first record with that message is the one returned. After a time-out the test gets a
// non-fatal failure and a default record with message 0.
CNotifyRecord CRecordingNotifyWindow::WaitFor(unsigned message, int timeoutMs)
{
    std::unique_lock lock(m_lock);
    const auto found = [&] {
        return std::find_if(m_records.begin(), m_records.end(), [&](const auto& r) { return r.message == message; });
    };
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return found() != m_records.end(); }))
    {
        ADD_FAILURE() << "no message " << std::hex << message << " in time";
        return {};
    }
    return *found();
}
