#include "effects/EffectNames.h"

#include <algorithm>

CResultName SplitResultName(const CString& name)
{
    const int dot = name.ReverseFind(L'.');
    if (dot < 0 || dot < name.ReverseFind(L'/')) return {name, CString()};
    return {name.Left(dot), name.Mid(dot)};
}

CString ToBase32(uint32_t n)
{
    static constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuv";
    std::wstring digits;
    do
    {
        digits += kDigits[n % 32];
        n /= 32;
    } while (n != 0);
    std::reverse(digits.begin(), digits.end());
    return CString(std::move(digits));
}

uint32_t SumUtf16Units(const CString& text)
{
    uint32_t sum = 0;
    for (const char16_t unit : text.ToUtf16()) sum += unit;
    return sum;
}

CString ToSignedDecimal(uint32_t n) { return CString(std::to_wstring(static_cast<int32_t>(n))); }
