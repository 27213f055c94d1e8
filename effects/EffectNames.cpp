/*
 * Helpers whose results become parts of effect cache names.
 */
#include "effects/EffectNames.h"

CResultName SplitResultName(const CString& name)
{
    const int dot = name.ReverseFind(L'.');
    // A dot before the last slash belongs to a folder, so "a.b/c" gives the whole name as base and
    // an empty ext.
    if (dot < 0 || dot < name.ReverseFind(L'/')) return {name, CString()};
    return {name.Left(dot), name.Mid(dot)};
}

uint32_t SumUtf16Units(const CString& text)
{
    uint32_t sum = 0;
    for (const char16_t unit : text.ToUtf16()) sum += unit;
    return sum;
}

CString ToSignedDecimal(uint32_t n) { return CString(std::to_wstring(static_cast<int32_t>(n))); }
