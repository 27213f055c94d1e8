/*
 * Formats both trace shapes with CFormattedString and hands the result to Trace.
 */
#include "ftpengine/FTPTrace.h"

#include "core/TraceLog.h"

void TraceQuoted(const wchar_t* text, long long number)
{
    Trace(CFormattedString(L"\"%s\"%lld", text, number));
}

void TraceLiteral(const wchar_t* text) { Trace(CFormattedString(L"_T(\"%s\")", text)); }
