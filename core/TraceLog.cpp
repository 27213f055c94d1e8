/*
 * Keeps the switch key and the log file open once found: IsEnabled and OpenFile check an atomic,
 * then check again under m_openLock before opening. Trace writes each line to standard error,
 * then, holding m_fileLock shared, appends it to the file as UTF-16LE. Refresh takes m_fileLock
 * exclusively, then m_openLock, and forgets key, path and descriptor.
 */
#include "core/TraceLog.h"

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// OpenFile refuses a longer "File" value, counted after conversion to UTF-16.
constexpr int kMaxFileValueLength = 259; // UTF-16 units, without the terminating zero

std::uint32_t TickCount()
{
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Wraps every 2^32 ms (about 49.7 days); printed as a signed 32-bit number, a count above 2^31
    // shows as negative.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

// Failed writes are ignored: nothing depends on the trace.
void WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t wrote = write(fd, data, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
}

std::string Utf16LittleEndian(const wchar_t* text)
{
    const std::u16string units = CString(text).ToUtf16();
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        // Low byte first: the unit 0x00E9 gives the bytes E9 00.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

} // namespace

CTraceLog::CTraceLog(const CString& basePath) : m_switchKeyPath(basePath + L"\\Trace")
{
    if (IsEnabled()) OpenFile();
}

CTraceLog::~CTraceLog()
{
    // The exchange takes the descriptor and leaves -1 in one step, so it is closed at most once.
    const int fd = m_logFile.exchange(-1);
    if (fd >= 0) close(fd);
    m_switchKey.Close();
}

bool CTraceLog::IsEnabled()
{
    // The acquire load pairs with the release store below, so a thread that sees true also sees
    // the opened key.
    if (m_keyOpen.load(std::memory_order_acquire)) return true;
    std::lock_guard<std::mutex> guard(m_openLock);
    if (m_keyOpen.load(std::memory_order_relaxed)) return true;
    if (m_switchKey.Open(HKEY_CURRENT_USER, m_switchKeyPath, KEY_READ | KEY_WRITE) != ERROR_SUCCESS) return false;
    m_keyOpen.store(true, std::memory_order_release);
    return true;
}

bool CTraceLog::OpenFile()
{
    if (m_logFile.load(std::memory_order_acquire) >= 0) return true;
    std::lock_guard<std::mutex> guard(m_openLock);
    if (m_logFile.load(std::memory_order_relaxed) >= 0) return true;
    if (m_logFilePath.IsEmpty()) {
        CString path;
        if (m_switchKey.QueryStringValue(L"File", path) != ERROR_SUCCESS) return false;
        if (static_cast<int>(path.ToUtf16().size()) > kMaxFileValueLength) return false;
        m_logFilePath = path;
    }
    // An empty "File" leaves the path empty, so the next line queries the key again.
    if (m_logFilePath.IsEmpty()) return false;
    // The path comes from a file that others may edit: never follow a link
    // planted at it.
    const int fd = open(m_logFilePath.ToUtf8().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // An earlier log may have been readable by others; this one holds
    // whatever the program traces.
    struct stat st = {};
    // The 0600 given to open applies only to a newly created file; fchmod narrows a regular file
    // that already existed.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, 0600);
    m_logFile.store(fd, std::memory_order_release);
    return true;
}

void CTraceLog::Trace(const wchar_t* text)
{
    if (!IsEnabled()) return;
    if (!text) text = L"";
    const std::string line =
        CFormattedString(L"%d\t%s", static_cast<std::int32_t>(TickCount()), text).ToUtf8();
    WriteAll(STDERR_FILENO, line.data(), line.size());
    const size_t length = std::wcslen(text);
    // Only standard error gets this conditional ending; the file always gets a line end after the
    // text, even when the text already ends with a line feed.
    if (length == 0 || text[length - 1] != L'\n') WriteAll(STDERR_FILENO, "\r\n", 2);

    // Shared, so several threads write lines at once while Refresh waits for them before closing
    // the descriptor.
    std::shared_lock<std::shared_mutex> fileGuard(m_fileLock);
    if (!OpenFile()) return;
    const int fd = m_logFile.load(std::memory_order_acquire);
    const std::string bytes = Utf16LittleEndian(text);
    WriteAll(fd, bytes.data(), bytes.size());
    // The UTF-16LE form of "\r\n": each character followed by a zero byte.
    WriteAll(fd, "\r\0\n\0", 4);
}

void CTraceLog::Refresh()
{
    std::unique_lock<std::shared_mutex> fileGuard(m_fileLock);
    // Taken in the same order as in Trace, which calls OpenFile while holding m_fileLock shared.
    std::lock_guard<std::mutex> guard(m_openLock);
    m_keyOpen.store(false, std::memory_order_release);
    m_switchKey.Close();
    m_logFilePath.Empty();
    const int fd = m_logFile.exchange(-1);
    if (fd >= 0) close(fd);
}

CTraceLog& CTraceLog::Instance()
{
    static CTraceLog log(L"Software\\Skyferry");
    return log;
}

void Trace(const CString& text) { CTraceLog::Instance().Trace(text); }

CTraceScope::CTraceScope(const CString& name) : m_name(name) { Trace(m_name + L" entering"); }
CTraceScope::~CTraceScope() { Trace(m_name + L" exiting"); }

namespace {

// Built before main, so that a log file named in the store is emptied at
// every start of the program even before the first line is traced.
[[maybe_unused]] const CTraceLog& g_startupTrace = CTraceLog::Instance();

} // namespace
