#pragma once
// Ordinal order of texts by their UTF-16 code units, as the Windows program
// sorted its keys. It differs from the order of code points only where a
// character outside the BMP (a surrogate pair, D800-DFFF) meets one of
// E000-FFFF: in UTF-16 the pair sorts first.

#include <string_view>

#include "core/String.h"

int CompareUtf16Ordinal(std::wstring_view a, std::wstring_view b);

struct CUtf16OrdinalLess
{
    bool operator()(const CString& a, const CString& b) const { return CompareUtf16Ordinal(a.str(), b.str()) < 0; }
};
