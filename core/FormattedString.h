#pragma once
// printf-style formatting with the Windows reading of the directives:
// %s and %ls take wide text, %hs narrow (UTF-8) text, %c / %lc a wide
// character, %hc a narrow one; d i u x X o with h, l, ll, I64 and z length
// modifiers; e f g for doubles; flags "-+ 0#", widths and precisions ("*"
// too). The formats never reach swprintf, which reads %s as narrow on Linux.
// A directive without a matching argument prints nothing; a surplus
// argument is ignored.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

class CString;

class FormatArg
{
public:
    enum class Kind { Signed, Unsigned, Double, Wide, Narrow, WideChar, NarrowChar, Pointer };

    FormatArg(const CString& s);
    FormatArg(const wchar_t* s) : m_kind(Kind::Wide), m_wide(s ? s : L"(null)") {}
    FormatArg(const std::wstring& s) : m_kind(Kind::Wide), m_wide(s) {}
    FormatArg(std::wstring_view s) : m_kind(Kind::Wide), m_wide(s) {}
    FormatArg(const char* s) : m_kind(Kind::Narrow), m_narrow(s ? s : "(null)") {}
    FormatArg(const std::string& s) : m_kind(Kind::Narrow), m_narrow(s) {}
    FormatArg(std::string_view s) : m_kind(Kind::Narrow), m_narrow(s) {}
    FormatArg(char c) : m_kind(Kind::NarrowChar), m_int(static_cast<unsigned char>(c)) {}
    FormatArg(wchar_t c) : m_kind(Kind::WideChar), m_int(static_cast<int64_t>(c)) {}
    FormatArg(bool b) : m_kind(Kind::Signed), m_int(b ? 1 : 0) {}
    FormatArg(double d) : m_kind(Kind::Double), m_double(d) {}
    FormatArg(float d) : m_kind(Kind::Double), m_double(d) {}
    FormatArg(const void* p) : m_kind(Kind::Pointer), m_uint(reinterpret_cast<uintptr_t>(p)) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
    FormatArg(T v) : m_kind(Kind::Signed), m_int(static_cast<int64_t>(v)) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_signed_v<T>, int> = 0>
    FormatArg(T v) : m_kind(Kind::Unsigned), m_uint(static_cast<uint64_t>(v)) {}
    template <typename T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}

    Kind kind() const { return m_kind; }
    int64_t AsSigned() const;
    uint64_t AsUnsigned() const;
    double AsDouble() const;
    std::wstring AsWide() const;

private:
    Kind m_kind;
    int64_t m_int = 0;
    uint64_t m_uint = 0;
    double m_double = 0;
    std::wstring m_wide;
    std::string m_narrow;
};

std::wstring FormatText(std::wstring_view format, std::initializer_list<FormatArg> args);

// The string table: id -> text. An unknown id gives an empty text.
CString LoadStringText(unsigned id);

#include "core/String.h"

// A CString built by formatting a format text (as a rule a string-table
// text, given by its id) with its arguments.
class CFormattedString : public CString
{
public:
    template <typename... Args>
    explicit CFormattedString(const wchar_t* format, const Args&... args)
        : CString(FormatText(format ? format : L"", {FormatArg(args)...}))
    {
    }
    template <typename... Args>
    explicit CFormattedString(const CString& format, const Args&... args)
        : CString(FormatText(format.str(), {FormatArg(args)...}))
    {
    }
    template <typename... Args>
    explicit CFormattedString(unsigned stringId, const Args&... args)
        : CString(FormatText(LoadStringText(stringId).str(), {FormatArg(args)...}))
    {
    }
};
