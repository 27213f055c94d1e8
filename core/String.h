#pragma once
// Wide text of the model, the user interface and the FTP engine.
//
// Every boundary (files, pages, sockets, XML) speaks UTF-8; use FromUtf8 /
// ToUtf8 there. Where a count must match UTF-16 code units (web-safe file
// names, stamp tags, key order, the trace file) use ToUtf16 / FromUtf16.
// Nothing here depends on the C locale.

#include <compare>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

class CString
{
public:
    CString() = default;
    CString(const wchar_t* text) : m_s(text ? text : L"") {}
    CString(const wchar_t* text, int length);
    CString(std::wstring text) : m_s(std::move(text)) {}
    CString(std::wstring_view text) : m_s(text) {}
    CString(wchar_t ch, int repeat = 1);
    // Narrow text is UTF-8 everywhere in this program.
    CString(const char* utf8);
    CString(const std::string& utf8);

    static CString FromUtf8(std::string_view utf8);
    static CString FromUtf16(std::u16string_view utf16);
    std::string ToUtf8() const;
    std::u16string ToUtf16() const;

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    const wchar_t* GetString() const { return m_s.c_str(); }
    operator const wchar_t*() const { return m_s.c_str(); }
    const std::wstring& str() const { return m_s; }
    std::wstring& str() { return m_s; }

    wchar_t GetAt(int index) const { return m_s.at(static_cast<size_t>(index)); }
    void SetAt(int index, wchar_t ch) { m_s.at(static_cast<size_t>(index)) = ch; }
    wchar_t operator[](int index) const { return GetAt(index); }

    // Out-of-range arguments are clamped as the ATL class does, never thrown.
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(const wchar_t* chars) const;

    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(const wchar_t* chars);
    CString& TrimLeft(const wchar_t* chars);
    CString& TrimRight(const wchar_t* chars);
    CString& Trim(wchar_t ch);
    CString& TrimLeft(wchar_t ch);
    CString& TrimRight(wchar_t ch);
    int Replace(wchar_t from, wchar_t to);
    // An empty search text replaces nothing.
    int Replace(const wchar_t* from, const wchar_t* to);
    int Remove(wchar_t ch);
    int Insert(int index, wchar_t ch);
    int Insert(int index, const wchar_t* text);
    int Delete(int index, int count = 1);
    CString Tokenize(const wchar_t* delimiters, int& start) const;
    CString SpanIncluding(const wchar_t* chars) const;
    CString SpanExcluding(const wchar_t* chars) const;

    int Compare(const wchar_t* other) const;
    int CompareNoCase(const wchar_t* other) const;

    // printf-style formatting with the Windows reading of the directives
    // (%s is wide, %hs narrow); see FormattedString.h.
    template <typename... Args> void Format(const wchar_t* format, const Args&... args);
    template <typename... Args> void AppendFormat(const wchar_t* format, const Args&... args);

    CString& operator+=(const CString& other) { m_s += other.m_s; return *this; }
    CString& operator+=(const wchar_t* other) { m_s += (other ? other : L""); return *this; }
    CString& operator+=(wchar_t ch) { m_s += ch; return *this; }
    void Append(const wchar_t* text, int length) { m_s.append(text, static_cast<size_t>(length)); }
    void AppendChar(wchar_t ch) { m_s += ch; }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const wchar_t* b) { return CString(a.m_s + (b ? b : L"")); }
    friend CString operator+(const wchar_t* a, const CString& b) { return CString((a ? a : L"") + b.m_s); }
    friend CString operator+(const CString& a, wchar_t b) { return CString(a.m_s + b); }
    friend CString operator+(wchar_t a, const CString& b) { return CString(a + b.m_s); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const wchar_t* b) { return a.m_s == (b ? b : L""); }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.m_s <=> b.m_s; }

private:
    std::wstring m_s;
};

// Writes UTF-8 (test output, trace lines).
std::ostream& operator<<(std::ostream& out, const CString& s);

// Locale-independent case mapping (ASCII, Latin-1, Latin Extended-A, Greek,
// Cyrillic): the program must behave the same with or without LANG.
wchar_t ToLowerChar(wchar_t ch);
wchar_t ToUpperChar(wchar_t ch);
int CompareNoCase(std::wstring_view a, std::wstring_view b);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);

// Orders names ignoring case, for maps keyed by variable or value names.
struct CStringLessNoCase
{
    bool operator()(const CString& a, const CString& b) const { return CompareNoCase(a.str(), b.str()) < 0; }
};

template <> struct std::hash<CString>
{
    size_t operator()(const CString& s) const noexcept { return std::hash<std::wstring>()(s.str()); }
};

#include "core/FormattedString.h"

template <typename... Args> void CString::Format(const wchar_t* format, const Args&... args)
{
    *this = FormatText(format, {FormatArg(args)...});
}

template <typename... Args> void CString::AppendFormat(const wchar_t* format, const Args&... args)
{
    *this += FormatText(format, {FormatArg(args)...});
}
