#pragma once
// Numbers as text, independent of any locale: the project file and the
// variable conversions must read and write the same text with or without
// LANG, and read files written where "," is the decimal point.

#include <cstdint>
#include <string_view>

#include "core/String.h"

enum class ENumberParse
{
    Ok,
    NotANumber,
    Overflow,
};

// The whole text as a signed 32-bit integer: blanks around it are allowed,
// then an optional sign and at least one decimal digit, nothing else. On
// failure value is left unchanged.
ENumberParse ParseInt32(std::wstring_view text, std::int32_t& value);

// The text the project file stores a double as: the shortest digits that
// read back as the same double; plain notation when the decimal exponent is
// -1 to 77 (0.1 <= |value| < 1e78, and 0), otherwise one digit, the point,
// the other digits, "e", a sign and three exponent digits. The point always
// stays: 2 gives "2.", 0.5 "0.5", 39448.5 "39448.5", 0.05 "5.e-002".
CString FormatDoubleText(double value);

// Reads a double the way the C runtime's text-to-double conversion does, in
// any locale: leading blanks skipped, the longest prefix that forms a number
// is used ("." or "," as the decimal point), and a text without one gives 0.
double ParseDoubleLenient(std::wstring_view text);

// The whole text (blanks around it allowed) as a double, "." or "," as the
// decimal point; false for anything else, including "inf" and "nan".
bool ParseDoubleStrict(std::wstring_view text, double& value);

// n in base 32 with the digits "0" to "9" and "a" to "v", without leading
// zeros ("0" for 0). Web-safe file names and effect output names both use
// it, and both are stored names, so the digits must never change.
CString ToBase32(std::uint32_t n);

// A double for display: up to 15 significant digits, trailing zeros of the
// fraction removed, "." as the point (0.1 + 0.2 gives "0.3", 1e20 "1e+20").
CString FormatDoubleShort(double value);
