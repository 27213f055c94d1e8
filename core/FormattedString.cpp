/*
 * Formats printf-style directives into wide text with the Windows meaning of each directive,
 * without ever calling swprintf. FormatText reads the format in one pass: it parses the flags,
 * width, precision and length of each directive into a Spec, and it takes the next FormatArg in
 * order. It then converts that argument through one of the As accessors and hands the result to
 * Pad. Each FormatArg keeps its own kind, so the accessors decide how a number, a text or a
 * character is read for a given directive. Doubles are the only values that go through snprintf,
 * with a format that FormatDouble builds itself.
 */
#include "core/FormattedString.h"

#include <charconv>
#include <cstdio>
#include <cmath>

// The CString is stored as a wide text, the same as a std::wstring argument.
FormatArg::FormatArg(const CString& s) : m_kind(Kind::Wide), m_wide(s.str()) {}

// A double is truncated toward zero. Both text kinds leave m_int at 0, so they read as 0 here.
int64_t FormatArg::AsSigned() const
{
    switch (m_kind)
    {
    case Kind::Unsigned:
    case Kind::Pointer: return static_cast<int64_t>(m_uint);
    case Kind::Double: return static_cast<int64_t>(m_double);
    default: return m_int;
    }
}

// A negative signed value is reinterpreted in two's complement, so -1 becomes 2^64-1. Truncate
// later cuts it to the directive's length, which gives 4294967295 for a plain %u.
uint64_t FormatArg::AsUnsigned() const
{
    switch (m_kind)
    {
    case Kind::Unsigned:
    case Kind::Pointer: return m_uint;
    case Kind::Double: return static_cast<uint64_t>(m_double);
    default: return static_cast<uint64_t>(m_int);
    }
}

double FormatArg::AsDouble() const
{
    switch (m_kind)
    {
    case Kind::Double: return m_double;
    case Kind::Unsigned:
    case Kind::Pointer: return static_cast<double>(m_uint);
    default: return static_cast<double>(m_int);
    }
}

// A narrow text is decoded as UTF-8. A character becomes one code unit. Numbers and pointers give
// an empty text, so %s with a number prints only its padding.
std::wstring FormatArg::AsWide() const
{
    switch (m_kind)
    {
    case Kind::Wide: return m_wide;
    case Kind::Narrow: return CString::FromUtf8(m_narrow).str();
    case Kind::WideChar:
    case Kind::NarrowChar: return std::wstring(1, static_cast<wchar_t>(m_int));
    default: return L"";
    }
}

namespace {

// One parsed directive. precision -1 means that no precision was given.
struct Spec
{
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int width = 0;
    int precision = -1;
    int lengthBits = 32; // 8 for hh, 16 for h, 64 for l/ll/I64/z
    bool narrow = false;  // h on s or c
    bool wideExplicit = false;
};

// Adds no fill when the body already reaches the width. With the 0 flag on a numeric body, the
// zeros go after the sign or prefix: "-42" at width 6 becomes "-00042", and "0x1f" at width 8
// becomes "0x00001f". Otherwise the fill is spaces, placed after the body for "-" and before it in
// every other case.
void Pad(std::wstring& out, const std::wstring& body, const Spec& spec, bool numeric)
{
    const int len = static_cast<int>(body.size());
    if (len >= spec.width) { out += body; return; }
    const size_t fill = static_cast<size_t>(spec.width - len);
    if (spec.left) { out += body; out.append(fill, L' '); return; }
    if (spec.zero && numeric)
    {
        // Zeros go after the sign or the 0x prefix.
        size_t prefix = 0;
        if (!body.empty() && (body[0] == L'-' || body[0] == L'+' || body[0] == L' ')) prefix = 1;
        if (body.size() >= prefix + 2 && body[prefix] == L'0' && (body[prefix + 1] == L'x' || body[prefix + 1] == L'X'))
            prefix += 2;
        out.append(body, 0, prefix);
        out.append(fill, L'0');
        out.append(body, prefix, std::wstring::npos);
        return;
    }
    out.append(fill, L' ');
    out += body;
}

std::wstring Digits(uint64_t v, int base, bool upper)
{
    // 72 characters hold the 64 digits of the largest value in base 2. Only lowercase letters are
    // raised, for X and %p.
    char buf[72];
    auto res = std::to_chars(buf, buf + sizeof(buf), v, base);
    std::wstring s;
    for (char* p = buf; p < res.ptr; ++p)
    {
        char c = *p;
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        s += static_cast<wchar_t>(c);
    }
    return s;
}

// Keeps the low bits, so 2^64-1 at 32 bits gives 0xFFFFFFFF. A bit count of 64 or more returns the
// value untouched.
uint64_t Truncate(uint64_t v, int bits)
{
    if (bits >= 64) return v;
    return v & ((uint64_t{1} << bits) - 1);
}

// Wraps the value to the directive's length: 300 with hh gives 44, and -1 with h stays -1. Every
// count other than 8, 16 and 32 keeps the full value.
int64_t TruncateSigned(int64_t v, int bits)
{
    switch (bits)
    {
    case 8: return static_cast<int8_t>(v);
    case 16: return static_cast<int16_t>(v);
    case 32: return static_cast<int32_t>(v);
    default: return v;
    }
}

std::wstring FormatDouble(double v, const Spec& spec, char conv)
{
    // snprintf with a double is locale-dependent only in the decimal point,
    // and the program never calls setlocale for LC_NUMERIC, so "." stays.
    char fmt[16] = "%";
    int n = 1;
    if (spec.alt) fmt[n++] = '#';
    if (spec.plus) fmt[n++] = '+';
    else if (spec.space) fmt[n++] = ' ';
    fmt[n++] = '.';
    fmt[n++] = '*';
    fmt[n++] = conv;
    fmt[n] = 0;
    char buf[512];
    // The precision is 6 when none was given, and it is capped at 100.
    const int precision = spec.precision < 0 ? 6 : std::min(spec.precision, 100);
    // A finite value of magnitude 1e300 or more is printed with plain %g, so its flags and
    // precision are dropped. NaN and the infinities use the built format.
    if (!std::isfinite(v) || std::fabs(v) < 1e300)
        std::snprintf(buf, sizeof(buf), fmt, precision, v);
    else
        std::snprintf(buf, sizeof(buf), "%g", v);
    std::wstring s;
    for (const char* p = buf; *p; ++p) s += static_cast<wchar_t>(*p == ',' ? '.' : *p);
    return s;
}

} // namespace

std::wstring FormatText(std::wstring_view format, std::initializer_list<FormatArg> args)
{
    std::wstring out;
    out.reserve(format.size() + 32);
    auto next = args.begin();
    const auto end = args.end();
    // Returns null once the arguments run out. Each directive that gets null appends nothing.
    auto take = [&]() -> const FormatArg* { return next == end ? nullptr : &*next++; };

    for (size_t i = 0; i < format.size(); ++i)
    {
        const wchar_t ch = format[i];
        if (ch != L'%') { out += ch; continue; }
        // A "%" at the very end of the format is kept as it stands.
        if (i + 1 >= format.size()) { out += ch; break; }
        if (format[i + 1] == L'%') { out += L'%'; ++i; continue; }

        const size_t start = i;
        Spec spec;
        size_t j = i + 1;
        for (; j < format.size(); ++j)
        {
            const wchar_t f = format[j];
            if (f == L'-') spec.left = true;
            else if (f == L'+') spec.plus = true;
            else if (f == L' ') spec.space = true;
            else if (f == L'0') spec.zero = true;
            else if (f == L'#') spec.alt = true;
            else break;
        }
        // A negative width taken from an argument turns on left alignment with its magnitude, so
        // "%*d" with -5 and 3 gives "3    ". Every width is capped at 4096.
        if (j < format.size() && format[j] == L'*')
        {
            const FormatArg* a = take();
            const int64_t w = a ? a->AsSigned() : 0;
            if (w < 0) { spec.left = true; spec.width = static_cast<int>(std::min<int64_t>(-w, 4096)); }
            else spec.width = static_cast<int>(std::min<int64_t>(w, 4096));
            ++j;
        }
        else
        {
            while (j < format.size() && format[j] >= L'0' && format[j] <= L'9')
                spec.width = std::min(spec.width * 10 + (format[j++] - L'0'), 4096);
        }
        if (j < format.size() && format[j] == L'.')
        {
            ++j;
            spec.precision = 0;
            if (j < format.size() && format[j] == L'*')
            {
                const FormatArg* a = take();
                const int64_t p = a ? a->AsSigned() : 0;
                // A negative precision taken from an argument counts as if no precision had been
                // given.
                spec.precision = p < 0 ? -1 : static_cast<int>(std::min<int64_t>(p, 4096));
                ++j;
            }
            else
            {
                while (j < format.size() && format[j] >= L'0' && format[j] <= L'9')
                    spec.precision = std::min(spec.precision * 10 + (format[j++] - L'0'), 4096);
            }
        }
        // Length modifiers.
        if (j < format.size())
        {
            const std::wstring_view rest = format.substr(j);
            // I64 is tested before I, hh before h, and ll before l, because each longer form
            // starts with the shorter one. A bare I, z, j or t selects 64 bits.
            if (rest.starts_with(L"I64")) { spec.lengthBits = 64; j += 3; }
            else if (rest.starts_with(L"I32")) { spec.lengthBits = 32; j += 3; }
            else if (rest.starts_with(L"hh")) { spec.lengthBits = 8; spec.narrow = true; j += 2; }
            else if (rest.starts_with(L"ll")) { spec.lengthBits = 64; spec.wideExplicit = true; j += 2; }
            else if (rest[0] == L'h') { spec.lengthBits = 16; spec.narrow = true; ++j; }
            else if (rest[0] == L'l' || rest[0] == L'w') { spec.lengthBits = 64; spec.wideExplicit = true; ++j; }
            else if (rest[0] == L'z' || rest[0] == L'I' || rest[0] == L'j' || rest[0] == L't') { spec.lengthBits = 64; ++j; }
        }
        // When the format ends inside a directive, the whole tail from its "%" is appended
        // literally. Any arguments already taken for a "*" stay consumed.
        if (j >= format.size())
        {
            out.append(format.substr(start));
            break;
        }
        const wchar_t conv = format[j];
        i = j;
        switch (conv)
        {
        case L'd':
        case L'i':
        {
            const FormatArg* a = take();
            if (!a) break;
            // Every length other than 64, 16 or 8 is read as 32 bits.
            const int64_t v = TruncateSigned(a->AsSigned(), spec.lengthBits == 64 ? 64 : (spec.lengthBits == 16 ? 16 : (spec.lengthBits == 8 ? 8 : 32)));
            // The magnitude is negated in unsigned arithmetic, so INT64_MIN gives
            // 9223372036854775808 without a signed overflow.
            const uint64_t mag = v < 0 ? (~static_cast<uint64_t>(v) + 1) : static_cast<uint64_t>(v);
            std::wstring digits = Digits(mag, 10, false);
            if (spec.precision >= 0)
            {
                // As in C, a precision of 0 with the value 0 prints no digits. A precision also
                // pads the digits with zeros: "%.3d" with 7 gives "007".
                if (spec.precision == 0 && mag == 0) digits.clear();
                if (static_cast<int>(digits.size()) < spec.precision) digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), L'0');
            }
            std::wstring body = v < 0 ? L"-" : (spec.plus ? L"+" : (spec.space ? L" " : L""));
            body += digits;
            Spec padSpec = spec;
            // When a precision is given, the 0 flag is ignored and the fill becomes spaces.
            if (spec.precision >= 0) padSpec.zero = false;
            Pad(out, body, padSpec, true);
            break;
        }
        case L'u':
        case L'x':
        case L'X':
        case L'o':
        {
            const FormatArg* a = take();
            if (!a) break;
            const int bits = spec.lengthBits == 64 ? 64 : spec.lengthBits;
            const uint64_t v = Truncate(a->AsUnsigned(), bits);
            const int base = conv == L'u' ? 10 : (conv == L'o' ? 8 : 16);
            std::wstring digits = Digits(v, base, conv == L'X');
            if (spec.precision >= 0)
            {
                if (spec.precision == 0 && v == 0) digits.clear();
                if (static_cast<int>(digits.size()) < spec.precision) digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), L'0');
            }
            std::wstring body;
            // The prefix is written only for a non-zero value. %u never gets one.
            if (spec.alt && v != 0)
            {
                if (conv == L'x') body = L"0x";
                else if (conv == L'X') body = L"0X";
                else if (conv == L'o') body = L"0";
            }
            body += digits;
            Spec padSpec = spec;
            if (spec.precision >= 0) padSpec.zero = false;
            Pad(out, body, padSpec, true);
            break;
        }
        case L'p':
        {
            const FormatArg* a = take();
            if (!a) break;
            // The digits are always 16 in uppercase, with no 0x prefix. Because the body is not
            // numeric, the 0 flag still pads with spaces, and the precision has no effect.
            std::wstring digits = Digits(a->AsUnsigned(), 16, true);
            if (digits.size() < 16) digits.insert(0, 16 - digits.size(), L'0');
            Pad(out, digits, spec, false);
            break;
        }
        case L'c':
        case L'C':
        {
            const FormatArg* a = take();
            if (!a) break;
            wchar_t c = static_cast<wchar_t>(a->AsUnsigned());
            // %hc takes a narrow character: a byte above 0x7F stands alone.
            if (spec.narrow) c = static_cast<wchar_t>(static_cast<unsigned char>(a->AsUnsigned()));
            Pad(out, std::wstring(1, c), spec, false);
            break;
        }
        case L's':
        case L'S':
        {
            const FormatArg* a = take();
            if (!a) break;
            // The argument's own kind, not an h or l modifier, decides how the text is decoded.
            // The precision cuts it to that many wchar_t units.
            std::wstring s = a->AsWide();
            if (spec.precision >= 0 && static_cast<int>(s.size()) > spec.precision) s.resize(static_cast<size_t>(spec.precision));
            Pad(out, s, spec, false);
            break;
        }
        case L'e':
        case L'E':
        case L'f':
        case L'F':
        case L'g':
        case L'G':
        {
            const FormatArg* a = take();
            if (!a) break;
            // The body counts as numeric, so the 0 flag fills after the sign: "%08.2f" with -1.5
            // gives "-0001.50".
            Pad(out, FormatDouble(a->AsDouble(), spec, static_cast<char>(conv)), spec, true);
            break;
        }
        default:
            // Not a directive we know: keep the text as it stands.
            out.append(format.substr(start, j - start + 1));
            break;
        }
    }
    return out;
}
