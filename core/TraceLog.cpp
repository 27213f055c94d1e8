#include "core/TraceLog.h"

// Placeholder until the key store exists: the trace stays off.
CTraceLog::CTraceLog(const CString& basePath) : m_switchKeyPath(basePath + L"\\Trace") {}
CTraceLog::~CTraceLog() = default;
bool CTraceLog::IsEnabled() { return false; }
bool CTraceLog::OpenFile() { return false; }
void CTraceLog::Trace(const wchar_t*) {}

CTraceLog& CTraceLog::Instance()
{
    static CTraceLog log(L"Software\\Skyferry");
    return log;
}

void Trace(const CString& text) { CTraceLog::Instance().Trace(text); }

CTraceScope::CTraceScope(const CString& name) : m_name(name) { Trace(m_name + L" entering"); }
CTraceScope::~CTraceScope() { Trace(m_name + L" exiting"); }
