#pragma once
// The two shapes of the FTP engine's trace lines.

#include "core/String.h"

// "text"number: the text between double quotes, the number in decimal after them.
void TraceQuoted(const wchar_t* text, long long number);
// _T("text")
void TraceLiteral(const wchar_t* text);
