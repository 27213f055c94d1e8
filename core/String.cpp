/*
 * Implements the CString wide-string type over a std::wstring, with one code point per wchar_t.
 * Conversions to and from UTF-8 and UTF-16 replace malformed or out-of-range input with U+FFFD and
 * never fail. Case folding uses fixed tables for ASCII, Latin-1, Latin Extended-A, Greek and
 * Cyrillic, with no locale. Index arguments are clamped or rejected instead of throwing, and "not
 * found" is -1.
 */
#include "core/String.h"

#include <algorithm>
#include <cwchar>
#include <ostream>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Decodes one UTF-8 sequence; malformed or overlong input gives U+FFFD and
// consumes one byte, so every byte string decodes without a crash.
char32_t DecodeUtf8(std::string_view s, size_t& i)
{
    // A byte below 0x80 is one ASCII character and is returned as it is.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) { ++i; return b0; }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // min is the smallest code point that needs this length. For example, C0 80 decodes to 0,
    // which is below 0x80, so it is rejected as overlong.
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else { ++i; return kReplacement; }
    // A truncated sequence consumes only its lead byte. Each continuation byte after it then fails
    // the lead tests and also becomes U+FFFD.
    if (i + static_cast<size_t>(len) > s.size()) { ++i; return kReplacement; }
    for (int k = 1; k < len; ++k)
    {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) { ++i; return kReplacement; }
        // Six payload bits per continuation byte: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || IsSurrogate(cp)) { ++i; return kReplacement; }
    i += static_cast<size_t>(len);
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    // A wchar_t holding a surrogate or a value above 0x10FFFF is written as EF BF BD (U+FFFD).
    if (cp > 0x10FFFF || IsSurrogate(cp)) cp = kReplacement;
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// wcschr also finds the terminating 0, so ch == 0 has to be excluded. Without that, a null
// character would count as a member of every set.
bool Contains(const wchar_t* chars, wchar_t ch) { return chars && std::wcschr(chars, ch) != nullptr && ch != 0; }

bool IsTrimSpace(wchar_t ch)
{
    // Tab through carriage return, space, no-break space, ideographic space, and the line and
    // paragraph separators.
    return ch == L' ' || (ch >= 9 && ch <= 13) || ch == 0xA0 || ch == 0x3000 || ch == 0x2028 || ch == 0x2029;
}

} // namespace

wchar_t ToLowerChar(wchar_t ch)
{
    const auto c = static_cast<char32_t>(ch);
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<wchar_t>(c + 32) : ch;
    // Latin-1 capitals C0-DE shift by 32. D7, the multiplication sign in that range, is skipped.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<wchar_t>(c + 32);
    // In Latin Extended-A the capitals and small letters alternate, so the capital is followed by
    // its small letter: 0x100 gives 0x101. The parity of capitals flips at 0x139 and again at
    // 0x179.
    if (c >= 0x100 && c <= 0x137 && c % 2 == 0) return static_cast<wchar_t>(c + 1);
    if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return static_cast<wchar_t>(c + 1);
    if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return static_cast<wchar_t>(c + 1);
    // 0x178 pairs with 0xFF in Latin-1, not with its neighbour.
    if (c == 0x178) return static_cast<wchar_t>(0xFF);
    if (c >= 0x179 && c <= 0x17E && c % 2 == 1) return static_cast<wchar_t>(c + 1);
    // 0x3A2 is skipped because it is unassigned.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<wchar_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<wchar_t>(c + 32);
    // The Cyrillic capitals 0x400-0x40F have their small letters 80 higher: 0x401 gives 0x451.
    if (c >= 0x400 && c <= 0x40F) return static_cast<wchar_t>(c + 80);
    return ch;
}

wchar_t ToUpperChar(wchar_t ch)
{
    const auto c = static_cast<char32_t>(ch);
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<wchar_t>(c - 32) : ch;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 32);
    if (c == 0xFF) return static_cast<wchar_t>(0x178);
    if (c >= 0x101 && c <= 0x138 && c % 2 == 1 && c != 0x131 && c != 0x138) return static_cast<wchar_t>(c - 1);
    if (c >= 0x13A && c <= 0x148 && c % 2 == 0) return static_cast<wchar_t>(c - 1);
    if (c >= 0x14B && c <= 0x177 && c % 2 == 1) return static_cast<wchar_t>(c - 1);
    if (c >= 0x17A && c <= 0x17E && c % 2 == 0) return static_cast<wchar_t>(c - 1);
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return static_cast<wchar_t>(c - 32);
    if (c >= 0x430 && c <= 0x44F) return static_cast<wchar_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F) return static_cast<wchar_t>(c - 80);
    return ch;
}

int CompareNoCase(std::wstring_view a, std::wstring_view b)
{
    // Lowered code units are compared by number, not by any locale's collation. When one text is a
    // prefix of the other, the shorter sorts first: "ab" before "abc".
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        const wchar_t x = ToLowerChar(a[i]);
        const wchar_t y = ToLowerChar(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    // Texts of different lengths are unequal, so the size test skips the character loop.
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

CString::CString(const wchar_t* text, int length)
{
    // A null pointer or a length of zero or less gives an empty text.
    if (text && length > 0) m_s.assign(text, static_cast<size_t>(length));
}

CString::CString(wchar_t ch, int repeat)
{
    if (repeat > 0) m_s.assign(static_cast<size_t>(repeat), ch);
}

CString::CString(const char* utf8) : CString(FromUtf8(utf8 ? std::string_view(utf8) : std::string_view())) {}

CString::CString(const std::string& utf8) : CString(FromUtf8(utf8)) {}

CString CString::FromUtf8(std::string_view utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) out += static_cast<wchar_t>(DecodeUtf8(utf8, i));
    return CString(std::move(out));
}

CString CString::FromUtf16(std::u16string_view utf16)
{
    std::wstring out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i)
    {
        // A high surrogate followed by a low one combines into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Unpaired halves become U+FFFD.
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        else if (IsSurrogate(c))
        {
            c = kReplacement;
        }
        out += static_cast<wchar_t>(c);
    }
    return CString(std::move(out));
}

std::string CString::ToUtf8() const
{
    std::string out;
    out.reserve(m_s.size());
    for (wchar_t ch : m_s) AppendUtf8(out, static_cast<char32_t>(ch));
    return out;
}

std::u16string CString::ToUtf16() const
{
    std::u16string out;
    out.reserve(m_s.size());
    for (wchar_t ch : m_s)
    {
        auto c = static_cast<char32_t>(ch);
        if (c > 0x10FFFF || IsSurrogate(c)) c = kReplacement;
        // The reverse of FromUtf16: 0x1F600 - 0x10000 = 0xF600, giving D800 + 0x3D = D83D and DC00
        // + 0x200 = DE00.
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
        {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

CString CString::Left(int count) const
{
    if (count <= 0) return CString();
    // substr limits the count to the length, so Left(100) of a short text returns the whole text.
    return CString(m_s.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    if (count <= 0) return CString();
    // A count at or past the length returns a copy of the whole text. This is needed because the
    // subtraction below would underflow.
    if (count >= GetLength()) return *this;
    return CString(m_s.substr(m_s.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    // A negative start is treated as 0. A count past the end is limited by substr.
    if (first < 0) first = 0;
    if (first >= GetLength() || count <= 0) return CString();
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(wchar_t ch, int start) const
{
    // A start at or past the end gives -1 without searching.
    if (start < 0 || start >= GetLength()) return -1;
    const auto pos = m_s.find(ch, static_cast<size_t>(start));
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const wchar_t* sub, int start) const
{
    // Unlike the character search, a start equal to the length is accepted, so an empty sub there
    // is found at the length.
    if (!sub || start < 0 || start > GetLength()) return -1;
    const auto pos = m_s.find(sub, static_cast<size_t>(start));
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(wchar_t ch) const
{
    const auto pos = m_s.rfind(ch);
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const wchar_t* chars) const
{
    if (!chars) return -1;
    const auto pos = m_s.find_first_of(chars);
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

CString& CString::MakeLower()
{
    for (auto& ch : m_s) ch = ToLowerChar(ch);
    return *this;
}

CString& CString::MakeUpper()
{
    for (auto& ch : m_s) ch = ToUpperChar(ch);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

// Trims the right side first, then the left.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_s.size() && IsTrimSpace(m_s[i])) ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_s.empty() && IsTrimSpace(m_s.back())) m_s.pop_back();
    return *this;
}

CString& CString::Trim(const wchar_t* chars) { return TrimRight(chars).TrimLeft(chars); }

CString& CString::TrimLeft(const wchar_t* chars)
{
    size_t i = 0;
    while (i < m_s.size() && Contains(chars, m_s[i])) ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight(const wchar_t* chars)
{
    while (!m_s.empty() && Contains(chars, m_s.back())) m_s.pop_back();
    return *this;
}

CString& CString::Trim(wchar_t ch) { return TrimRight(ch).TrimLeft(ch); }

CString& CString::TrimLeft(wchar_t ch)
{
    const wchar_t chars[2] = {ch, 0};
    return TrimLeft(chars);
}

CString& CString::TrimRight(wchar_t ch)
{
    const wchar_t chars[2] = {ch, 0};
    return TrimRight(chars);
}

int CString::Replace(wchar_t from, wchar_t to)
{
    int n = 0;
    for (auto& ch : m_s)
        if (ch == from) { ch = to; ++n; }
    return n;
}

int CString::Replace(const wchar_t* from, const wchar_t* to)
{
    // An empty pattern returns 0. Searching for it would match at every position and never end.
    if (!from || !*from) return 0;
    const std::wstring_view f(from);
    const std::wstring_view t(to ? to : L"");
    int n = 0;
    size_t pos = 0;
    while ((pos = m_s.find(f, pos)) != std::wstring::npos)
    {
        m_s.replace(pos, f.size(), t);
        // Skipping past the inserted text keeps it from being searched again: Replace(L"a", L"aa")
        // on "a" gives "aa" and returns 1.
        pos += t.size();
        ++n;
    }
    return n;
}

int CString::Remove(wchar_t ch)
{
    const auto before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, wchar_t ch)
{
    // An index outside 0 to the length is moved to the nearer end.
    index = std::clamp(index, 0, GetLength());
    m_s.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const wchar_t* text)
{
    index = std::clamp(index, 0, GetLength());
    m_s.insert(static_cast<size_t>(index), text ? text : L"");
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index < 0) index = 0;
    // erase limits count to the end of the text, so a large count deletes everything after index.
    if (index < GetLength() && count > 0) m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

CString CString::Tokenize(const wchar_t* delimiters, int& start) const
{
    if (start < 0 || start >= GetLength() || !delimiters)
    {
        start = -1;
        return CString();
    }
    // Delimiters before the token are skipped. For "a,,b" with ",": start 0 gives "a" and start 2.
    // Then start 2 gives "b" and start 5. The next call sees start 5 at or past the end and
    // returns an empty text with start -1.
    size_t b = m_s.find_first_not_of(delimiters, static_cast<size_t>(start));
    if (b == std::wstring::npos)
    {
        start = -1;
        return CString();
    }
    size_t e = m_s.find_first_of(delimiters, b);
    if (e == std::wstring::npos) e = m_s.size();
    // start is set to one past the delimiter, or to length + 1 when the token runs to the end.
    start = static_cast<int>(e + 1);
    return CString(m_s.substr(b, e - b));
}

CString CString::SpanIncluding(const wchar_t* chars) const
{
    size_t i = 0;
    while (i < m_s.size() && Contains(chars, m_s[i])) ++i;
    // A null set contains nothing, so this returns an empty text.
    return CString(m_s.substr(0, i));
}

CString CString::SpanExcluding(const wchar_t* chars) const
{
    size_t i = 0;
    while (i < m_s.size() && !Contains(chars, m_s[i])) ++i;
    // With a null set no character is excluded, so the whole text is returned.
    return CString(m_s.substr(0, i));
}

int CString::Compare(const wchar_t* other) const
{
    const int r = m_s.compare(other ? other : L"");
    // The result of std::wstring::compare is reduced to -1, 0 or 1. A null pointer compares as an
    // empty text.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const wchar_t* other) const { return ::CompareNoCase(m_s, other ? other : L""); }

// Streams the text as UTF-8.
std::ostream& operator<<(std::ostream& out, const CString& s) { return out << s.ToUtf8(); }
