#include "core/Utf16Order.h"

#include <algorithm>

namespace {

// The first UTF-16 unit of a code point.
unsigned FirstUnit(wchar_t c)
{
    const auto cp = static_cast<unsigned>(c);
    return cp < 0x10000 ? cp : 0xD800 + ((cp - 0x10000) >> 10);
}

} // namespace

int CompareUtf16Ordinal(std::wstring_view a, std::wstring_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        if (a[i] == b[i]) continue;
        const unsigned x = FirstUnit(a[i]);
        const unsigned y = FirstUnit(b[i]);
        if (x != y) return x < y ? -1 : 1;
        // Same high surrogate: the low surrogates order as the code points do.
        return static_cast<unsigned>(a[i]) < static_cast<unsigned>(b[i]) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
