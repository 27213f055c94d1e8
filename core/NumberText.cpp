/*
 * Reads numbers from text and writes them back as text. ParseInt32 accepts only a sign and ASCII
 * digits, and it reports a failure instead of wrapping. Both double parsers share ScanNumber,
 * which copies the longest number-shaped prefix into ASCII for from_chars, and ConvertPrefix,
 * which turns a range error into an infinity or a zero. FormatDoubleText writes the shortest
 * round-trip digits, in fixed or three-digit exponent form. ToBase32 and FormatDoubleShort are
 * separate helpers.
 */
#include "core/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Only the six C whitespace characters count as blanks. Other Unicode spaces do not.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; }
bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

std::wstring_view TrimBlanks(std::wstring_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The longest prefix of text that has the shape of a decimal number, copied
// as ASCII with "." as the point; empty when there is none. The sign is
// returned apart, because from_chars does not take "+".
struct NumberPrefix
{
    bool negative = false;
    std::string body;        // digits, point, exponent: what from_chars reads
    int magnitudeExponent = 0; // rough decimal exponent, to tell overflow from underflow
};

// used receives the number of characters consumed, which is 0 when the text does not start with a
// number.
NumberPrefix ScanNumber(std::wstring_view text, size_t& used)
{
    NumberPrefix n;
    size_t i = 0;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) n.negative = text[i++] == L'-';
    int integerDigits = 0;
    bool seenNonZero = false;
    bool anyDigit = false;
    while (i < text.size() && IsAsciiDigit(text[i]))
    {
        if (text[i] != L'0') seenNonZero = true;
        // Leading zeros are not counted, so "007.5" counts 1 integer digit.
        if (seenNonZero) ++integerDigits;
        n.body += static_cast<char>(text[i++]);
        anyDigit = true;
    }
    // A comma is accepted as the point. The point is taken only when a digit stands on at least
    // one side of it, so "." alone is not a number, while "5." reads as 5.
    if (i < text.size() && (text[i] == L'.' || text[i] == L','))
    {
        size_t j = i + 1;
        std::string fraction;
        while (j < text.size() && IsAsciiDigit(text[j])) fraction += static_cast<char>(text[j++]);
        if (anyDigit || !fraction.empty())
        {
            n.body += '.';
            n.body += fraction;
            anyDigit = true;
            i = j;
        }
    }
    if (!anyDigit)
    {
        used = 0;
        return {};
    }
    // The exponent is taken only when a digit follows it. For "2e" or "2e+", the scan stops before
    // the "e".
    if (i < text.size() && (text[i] == L'e' || text[i] == L'E'))
    {
        size_t j = i + 1;
        std::string exponent = "e";
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == L'+' || text[j] == L'-'))
        {
            negativeExponent = text[j] == L'-';
            exponent += static_cast<char>(text[j++]);
        }
        long value = 0;
        const size_t firstDigit = j;
        while (j < text.size() && IsAsciiDigit(text[j]))
        {
            // The value stops growing once it reaches 100000. That is already far beyond the range
            // of a double, and it keeps the long from overflowing on a long run of digits.
            if (value < 100000) value = value * 10 + (text[j] - L'0');
            exponent += static_cast<char>(text[j++]);
        }
        if (j > firstDigit)
        {
            n.body += exponent;
            n.magnitudeExponent = static_cast<int>(negativeExponent ? -value : value);
            i = j;
        }
    }
    // "123.4e5" gives 3 + 5 = 8. The result is only a rough magnitude, because leading zeros of
    // the fraction are not counted.
    n.magnitudeExponent += integerDigits;
    used = i;
    return n;
}

// An out-of-range result becomes infinity when the rough exponent is positive and 0 otherwise:
// "1e400" gives 401 and so infinity, while "1e-400" gives -399 and so 0. The sign is applied
// afterward, so "-1e400" gives -inf and "-0" gives -0.0.
double ConvertPrefix(const NumberPrefix& n)
{
    double value = 0;
    const char* first = n.body.data();
    const char* last = first + n.body.size();
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range)
        value = n.magnitudeExponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (ec != std::errc() || end != last)
        value = 0;
    return n.negative ? -value : value;
}

// Shortest round-trip digits and decimal exponent of a finite, non-zero |value|.
void ShortestDigits(double value, std::string& digits, int& exponent)
{
    char buf[64];
    // Scientific form with no precision gives the shortest digits that round-trip: 1234.5 becomes
    // "1.2345e+03", which yields the digits "12345" and the exponent 3.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), std::fabs(value), std::chars_format::scientific);
    const std::string_view text(buf, static_cast<size_t>(end - buf));
    const size_t e = text.find('e');
    digits.clear();
    for (char c : text.substr(0, e))
        if (c != '.') digits += c;
    // A "+" is skipped because the integer from_chars rejects it. A "-" is kept.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
}

} // namespace

// Blanks are trimmed from both ends. One sign is allowed, and every remaining character must be an
// ASCII digit, so "", "-" and "1 2" give NotANumber. value is written only on Ok.
ENumberParse ParseInt32(std::wstring_view text, std::int32_t& value)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == L'+' || text.front() == L'-'))
    {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    if (text.empty()) return ENumberParse::NotANumber;
    std::int64_t magnitude = 0;
    bool overflow = false;
    for (wchar_t c : text)
    {
        if (!IsAsciiDigit(c)) return ENumberParse::NotANumber;
        if (!overflow) magnitude = magnitude * 10 + (c - L'0');
        // Accumulation stops past 2^31, so the int64 cannot overflow, but later characters are
        // still checked to be digits. The limit of max+1 lets "-2147483648" through, while
        // "2147483648" gives Overflow.
        if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) overflow = true;
    }
    const std::int64_t result = negative ? -magnitude : magnitude;
    if (overflow || result > std::numeric_limits<std::int32_t>::max() ||
        result < std::numeric_limits<std::int32_t>::min())
        return ENumberParse::Overflow;
    value = static_cast<std::int32_t>(result);
    return ENumberParse::Ok;
}

CString FormatDoubleText(double value)
{
    if (std::isnan(value)) return L"nan";
    if (std::isinf(value)) return value < 0 ? L"-inf" : L"inf";
    // The sign is read from the sign bit, so -0.0 prints as "-0.".
    std::string out = std::signbit(value) ? "-" : "";
    if (value == 0) return CString(out + "0.");
    std::string digits;
    int exponent = 0;
    ShortestDigits(value, digits, exponent);
    // Decimal exponents from -1 to 77 print in fixed form, with a trailing point when there is no
    // fraction: 100 gives "100.", 1234.5 gives "1234.5", and 0.25 gives "0.25". Other exponents
    // use one leading digit and a three-digit exponent: 0.001 gives "1.e-003".
    if (exponent >= -1 && exponent <= 77)
    {
        if (exponent == -1)
            out += "0." + digits;
        else
        {
            const size_t integerLength = static_cast<size_t>(exponent) + 1;
            if (digits.size() <= integerLength)
                out += digits + std::string(integerLength - digits.size(), '0') + ".";
            else
                out += digits.substr(0, integerLength) + "." + digits.substr(integerLength);
        }
    }
    else
    {
        char exponentText[8];
        const int magnitude = exponent < 0 ? -exponent : exponent;
        exponentText[0] = exponent < 0 ? '-' : '+';
        exponentText[1] = static_cast<char>('0' + magnitude / 100);
        exponentText[2] = static_cast<char>('0' + magnitude / 10 % 10);
        exponentText[3] = static_cast<char>('0' + magnitude % 10);
        out += digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::string(exponentText, 4);
    }
    return CString(out);
}

// Only leading blanks are skipped, and anything after the number is ignored: "12abc" gives 12,
// "abc" gives 0, "1,5" gives 1.5, and "1e400" gives infinity.
double ParseDoubleLenient(std::wstring_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    size_t used = 0;
    const NumberPrefix n = ScanNumber(text, used);
    return used ? ConvertPrefix(n) : 0.0;
}

// The trimmed text must be a number from end to end, and its value must be finite, so "1e400" and
// "2e" are refused. value is written only when true is returned.
bool ParseDoubleStrict(std::wstring_view text, double& value)
{
    text = TrimBlanks(text);
    size_t used = 0;
    const NumberPrefix n = ScanNumber(text, used);
    if (used == 0 || used != text.size()) return false;
    const double result = ConvertPrefix(n);
    if (!std::isfinite(result)) return false;
    value = result;
    return true;
}

// Uses the digits 0-9 and a-v, with no padding: 1000 gives "v8". The do-while loop makes 0 give
// "0".
CString ToBase32(std::uint32_t n)
{
    static constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuv";
    std::wstring digits;
    do
    {
        digits.insert(digits.begin(), kDigits[n % 32]);
        n /= 32;
    } while (n != 0);
    return CString(std::move(digits));
}

// The general form with 15 significant digits, as with %.15g: 0.1 gives "0.1", and 1e20 gives
// "1e+20".
CString FormatDoubleShort(double value)
{
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::general, 15);
    return CString::FromUtf8(std::string_view(buf, static_cast<size_t>(end - buf)));
}
