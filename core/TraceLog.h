#pragma once
// The process-wide diagnostic trace, written from every thread. Off unless
// the key "Software\Skyferry\Trace" exists in the current user's key store;
// then each line goes to standard error as "<ms>\t<text>" (ms: the
// monotonic clock in milliseconds, as a 32-bit count printed signed) plus
// "\r\n" unless the text ends with a line feed, and, when the key's string
// value "File" names a file, the bare text plus "\r\n" goes there as
// UTF-16LE without a byte-order mark. The file is created anew (emptied)
// when the trace first opens it, with mode 0600, never through a symbolic
// link. No failure of the trace is reported.

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "core/String.h"
#include "platform/RegKey.h"

class CTraceLog
{
public:
    // Switches on and opens the file when the key already exists.
    explicit CTraceLog(const CString& basePath);
    ~CTraceLog();
    CTraceLog(const CTraceLog&) = delete;
    CTraceLog& operator=(const CTraceLog&) = delete;

    // Whether the switch key is open; while it is not, every call tries to
    // open it, so creating the key switches the trace on from the next line.
    bool IsEnabled();
    // Whether the log file is open; while it is not, every call tries to
    // read "File" (a plain or expandable string of at most 259 characters,
    // not expanded) once and to create the file it names.
    bool OpenFile();
    void Trace(const wchar_t* text);
    void Trace(const CString& text) { Trace(text.GetString()); }

    // The switch and the file are read once and then kept, so that a line
    // does not cost a look into the key store. Refresh forgets both: the next
    // line reads them again, so a deleted key switches the trace off and a
    // changed "File" takes effect. Any thread; lines being written finish
    // first.
    void Refresh();

    // The process-wide instance (base path "Software\Skyferry").
    static CTraceLog& Instance();

private:
    CRegKey m_switchKey;       // guarded by m_openLock
    CString m_switchKeyPath;
    CString m_logFilePath;     // guarded by m_openLock
    std::atomic<int> m_logFile{-1};
    std::atomic<bool> m_keyOpen{false};
    std::mutex m_openLock;
    // Held shared while a line goes to the file, exclusively while Refresh
    // closes it; taken before m_openLock.
    std::shared_mutex m_fileLock;
};

// Shorthand for CTraceLog::Instance().Trace(text).
void Trace(const CString& text);

// Traces "<name> entering" now and "<name> exiting" when the scope ends.
class CTraceScope
{
public:
    explicit CTraceScope(const CString& name);
    ~CTraceScope();
    CTraceScope(const CTraceScope&) = delete;
    CTraceScope& operator=(const CTraceScope&) = delete;

private:
    CString m_name;
};
