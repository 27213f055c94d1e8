/*
 * Converts between DATE values, calendar fields, Unix seconds and fixed-format text.
 * VariantTimeToSystemTime and SystemTimeToVariantTime do the calendar arithmetic with std::chrono
 * days counted from kDateZero. The Unix and text functions go through those two, so the range
 * checks live there. Local-time conversions rely on the C library's time zone rules through
 * localtime_r and mktime.
 */
#include "core/DateTime.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>

namespace {

using namespace std::chrono;

// Whole days from -657434 (0100-01-01) to 2958465 (9999-12-31); the last
// half second of 9999 would round into the year 10000.
constexpr double kMinDate = -657435.0;
constexpr double kMaxDate = 2958466.0 - 0.5 / 86400.0;
// Day 0 of a DATE; adding a DATE's whole days to it gives its calendar day.
constexpr sys_days kDateZero = sys_days(year(1899) / December / 30);

} // namespace

bool VariantTimeToSystemTime(DATE date, SYSTEMTIME& time)
{
    // Written negated so that NaN, for which both comparisons are false, is refused too.
    if (!(date > kMinDate && date < kMaxDate)) return false;
    // trunc goes toward zero and the fraction is taken unsigned, so -1.25 gives day -1 and second
    // 21600, which is 1899-12-29 06:00.
    const double wholeDays = std::trunc(date);
    std::int64_t day = static_cast<std::int64_t>(wholeDays);
    std::int64_t second = std::llround(std::fabs(date - wholeDays) * 86400.0);
    // Rounding may carry into the next calendar day, whichever the sign.
    if (second >= 86400)
    {
        // For 0.99999999 the seconds round to 86400, which becomes 00:00:00 of day 1.
        second -= 86400;
        ++day;
    }
    const sys_days calendarDay = kDateZero + days(day);
    const year_month_day ymd(calendarDay);
    time.wYear = static_cast<std::uint16_t>(static_cast<int>(ymd.year()));
    time.wMonth = static_cast<std::uint16_t>(static_cast<unsigned>(ymd.month()));
    time.wDay = static_cast<std::uint16_t>(static_cast<unsigned>(ymd.day()));
    // c_encoding counts Sunday as 0, as SYSTEMTIME does.
    time.wDayOfWeek = static_cast<std::uint16_t>(weekday(calendarDay).c_encoding());
    time.wHour = static_cast<std::uint16_t>(second / 3600);
    time.wMinute = static_cast<std::uint16_t>(second / 60 % 60);
    time.wSecond = static_cast<std::uint16_t>(second % 60);
    time.wMilliseconds = 0;
    return true;
}

bool SystemTimeToVariantTime(const SYSTEMTIME& time, DATE& date)
{
    // Month and day are left to ymd.ok(), which also refuses days past a month's end.
    if (time.wYear < 100 || time.wYear > 9999 || time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59)
        return false;
    const year_month_day ymd(year(time.wYear), month(time.wMonth), day(time.wDay));
    if (!ymd.ok()) return false;
    const double wholeDays = static_cast<double>((sys_days(ymd) - kDateZero).count());
    const double fraction = (time.wHour * 3600.0 + time.wMinute * 60.0 + time.wSecond) / 86400.0;
    // Mirrors the split in VariantTimeToSystemTime: 1899-12-29 06:00 has wholeDays -1 and fraction
    // 0.25, giving -1.25.
    date = wholeDays >= 0 ? wholeDays + fraction : wholeDays - fraction;
    return true;
}

namespace {

SYSTEMTIME FromTm(const std::tm& tm)
{
    // Members start at zero, so wMilliseconds stays 0 unless a caller sets it.
    SYSTEMTIME t;
    t.wYear = static_cast<std::uint16_t>(tm.tm_year + 1900);
    t.wMonth = static_cast<std::uint16_t>(tm.tm_mon + 1);
    t.wDay = static_cast<std::uint16_t>(tm.tm_mday);
    t.wDayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
    t.wHour = static_cast<std::uint16_t>(tm.tm_hour);
    t.wMinute = static_cast<std::uint16_t>(tm.tm_min);
    // A leap second shows as the last second of its minute.
    t.wSecond = static_cast<std::uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    return t;
}

} // namespace

SYSTEMTIME GetLocalTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm{};
    localtime_r(&now.tv_sec, &tm);
    SYSTEMTIME t = FromTm(tm);
    // Nanoseconds are truncated to 0-999 milliseconds.
    t.wMilliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
    return t;
}

bool UnixTimeToLocalDate(std::int64_t seconds, DATE& date)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // A null result means the conversion failed.
    if (!localtime_r(&t, &tm)) return false;
    return SystemTimeToVariantTime(FromTm(tm), date);
}

bool LocalDateToUnixTime(DATE date, std::int64_t& seconds)
{
    SYSTEMTIME t;
    if (!VariantTimeToSystemTime(date, t)) return false;
    std::tm tm{};
    tm.tm_year = t.wYear - 1900;
    tm.tm_mon = t.wMonth - 1;
    tm.tm_mday = t.wDay;
    tm.tm_hour = t.wHour;
    tm.tm_min = t.wMinute;
    tm.tm_sec = t.wSecond;
    tm.tm_isdst = -1; // let the zone rules say whether summer time applies
    errno = 0;
    const std::time_t result = mktime(&tm);
    // -1 is also the valid time one second before 1970 UTC, so only an errno set by mktime marks a
    // failure.
    if (result == static_cast<std::time_t>(-1) && errno != 0) return false;
    seconds = static_cast<std::int64_t>(result);
    return true;
}

bool FormatDateText(DATE date, CString& text)
{
    SYSTEMTIME t;
    if (!VariantTimeToSystemTime(date, t)) return false;
    // Midnight is written without a time, and ParseDateText reads it back as 00:00:00.
    if (t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0)
        text = CFormattedString(L"%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
    else
        text = CFormattedString(L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                                t.wSecond);
    return true;
}

namespace {

// Reads exactly `width` digits at pos.
bool ReadDigits(const std::wstring& s, size_t& pos, size_t width, unsigned& value)
{
    // A text that is too short fails before any digit is read; pos moves only when all the digits
    // are valid.
    if (pos + width > s.size()) return false;
    value = 0;
    for (size_t i = 0; i < width; ++i)
    {
        const wchar_t c = s[pos + i];
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    pos += width;
    return true;
}

bool Expect(const std::wstring& s, size_t& pos, wchar_t c)
{
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

} // namespace

bool ParseDateText(const CString& text, DATE& date)
{
    CString trimmed = text;
    trimmed.Trim();
    const std::wstring& s = trimmed.str();
    size_t pos = 0;
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    // Each field has a fixed width, so "2008-1-1" fails; hour, minute and second stay 0 for a date
    // alone.
    if (!ReadDigits(s, pos, 4, y) || !Expect(s, pos, L'-') || !ReadDigits(s, pos, 2, mo) || !Expect(s, pos, L'-') ||
        !ReadDigits(s, pos, 2, d))
        return false;
    if (pos < s.size())
    {
        if (s[pos] != L' ' && s[pos] != L'T') return false;
        ++pos;
        if (!ReadDigits(s, pos, 2, h) || !Expect(s, pos, L':') || !ReadDigits(s, pos, 2, mi)) return false;
        // Seconds are optional: "12:00" leaves sec at 0, while anything after the minutes must be
        // ":ss".
        if (pos < s.size() && (!Expect(s, pos, L':') || !ReadDigits(s, pos, 2, sec))) return false;
        // Text after the seconds is refused.
        if (pos != s.size()) return false;
    }
    SYSTEMTIME t;
    t.wYear = static_cast<std::uint16_t>(y);
    t.wMonth = static_cast<std::uint16_t>(mo);
    t.wDay = static_cast<std::uint16_t>(d);
    t.wHour = static_cast<std::uint16_t>(h);
    t.wMinute = static_cast<std::uint16_t>(mi);
    t.wSecond = static_cast<std::uint16_t>(sec);
    // Day and range checks happen here, so "2008-02-30" or the year "0099" returns false.
    return SystemTimeToVariantTime(t, date);
}
