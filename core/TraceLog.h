#pragma once
// The process-wide diagnostic trace, written from every thread. Off unless
// the key "Software\Skyferry\Trace" exists in the current user's key store;
// then each line goes to standard error as "<ms>\t<text>" and, when the
// key's value "File" names a file, the bare text goes there as UTF-16LE.

#include <mutex>

#include "core/String.h"

class CTraceLog
{
public:
    explicit CTraceLog(const CString& basePath);
    ~CTraceLog();
    CTraceLog(const CTraceLog&) = delete;
    CTraceLog& operator=(const CTraceLog&) = delete;

    bool IsEnabled();
    bool OpenFile();
    void Trace(const wchar_t* text);
    void Trace(const CString& text) { Trace(text.GetString()); }

    // The process-wide instance (base path "Software\Skyferry").
    static CTraceLog& Instance();

private:
    CString m_switchKeyPath;
    CString m_logFilePath;
    int m_logFile = -1;
    bool m_keyOpen = false;
    std::mutex m_openLock;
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
