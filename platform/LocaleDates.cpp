/*
 * Turns calendar fields and file times into text in the user's locale with ICU. The locale is read
 * from the environment on each call. ToUDate turns the given fields into a GMT moment, and the
 * format is also set to GMT, so the fields print unchanged whatever the machine's zone.
 * FormatFileDate first turns a Unix time into local fields, and GetFileCreationTime supplies such
 * Unix times from statx.
 */
#include "platform/LocaleDates.h"

// Standard headers
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>

// Third-party headers
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace
{

// LC_ALL wins over LC_TIME, which wins over LANG, and empty values are skipped: with only
// LANG="de_DE.UTF-8" set the answer is "de_DE"; a value of ".UTF-8" cuts to empty and gives "en".
std::string LocaleFromEnvironment()
{
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"})
    {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string locale(value);
        // "de_DE.UTF-8@euro": ICU wants the language and region only.
        const auto cut = locale.find_first_of(".@");
        if (cut != std::string::npos) locale.erase(cut);
        // The first variable that is set decides, as in the C library: a
        // "C" there means no locale even when LANG names one.
        if (locale.empty() || locale == "C" || locale == "POSIX") return "en";
        return locale;
    }
    return "en";
}

CString ToCString(const icu::UnicodeString& text)
{
    std::string utf8;
    text.toUTF8String(utf8);
    return CString::FromUtf8(utf8);
}

// The moment whose calendar fields in GMT are the given ones, so a format
// working in GMT shows the fields as they stand whatever the machine's zone.
bool ToUDate(const SYSTEMTIME& time, UDate& date)
{
    // Only coarse ranges are checked here: 31 April passes, and getTime then fails because the
    // calendar is not lenient.
    if (time.wMonth < 1 || time.wMonth > 12 || time.wDay < 1 || time.wDay > 31 || time.wHour > 23 ||
        time.wMinute > 59 || time.wSecond > 59)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(*icu::TimeZone::getGMT(), status);
    if (U_FAILURE(status)) return false;
    // clear() drops the current time the calendar was built with, so milliseconds and unset fields
    // are zero, not now.
    calendar.clear();
    calendar.setLenient(false);
    // ICU counts months from 0: wMonth 5 (May) is passed as 4.
    calendar.set(time.wYear, time.wMonth - 1, time.wDay, time.wHour, time.wMinute, time.wSecond);
    date = calendar.getTime(status);
    return U_SUCCESS(status);
}

std::unique_ptr<icu::DateFormat> MakeFormat(ELocaleDateStyle style, const icu::Locale& locale)
{
    switch (style)
    {
    case ELocaleDateStyle::LongDate:
        return std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, locale));
    case ELocaleDateStyle::ShortDate:
        return std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
    case ELocaleDateStyle::Time:
        return std::unique_ptr<icu::DateFormat>(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
    case ELocaleDateStyle::YearMonth:
    {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        // Any ICU failure here gives null, which FormatLocaleDate turns into an empty text.
        if (U_FAILURE(status)) return nullptr;
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"yMMMM"), status);
        if (U_FAILURE(status)) return nullptr;
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status)) return nullptr;
        return format;
    }
    }
    return nullptr;
}

} // namespace

CString GetUserDateLocaleName()
{
    return CString::FromUtf8(LocaleFromEnvironment());
}

CString FormatLocaleDate(const SYSTEMTIME& time, ELocaleDateStyle style)
{
    UDate date = 0;
    if (!ToUDate(time, date)) return CString();
    const icu::Locale locale(LocaleFromEnvironment().c_str());
    std::unique_ptr<icu::DateFormat> format = MakeFormat(style, locale);
    if (!format) return CString();
    // The moment was built in GMT, so formatting in the machine's zone would shift the fields by
    // its offset. For example, 14:05 would print as 16:05 in a zone two hours ahead.
    format->setTimeZone(*icu::TimeZone::getGMT());
    icu::UnicodeString text;
    format->format(date, text);
    return ToCString(text);
}

CString FormatFileDate(std::int64_t unixSeconds)
{
    DATE date = 0;
    SYSTEMTIME local;
    // Either conversion failing gives an empty text, as does a failed short date below.
    if (!UnixTimeToLocalDate(unixSeconds, date) || !VariantTimeToSystemTime(date, local)) return CString();
    CString text = FormatLocaleDate(local, ELocaleDateStyle::ShortDate);
    if (text.IsEmpty()) return text;
    // At exactly 00:00:00 only the date is shown; at 00:00:01 the time is appended after a blank.
    if (local.wHour != 0 || local.wMinute != 0 || local.wSecond != 0)
    {
        text += L' ';
        text += FormatLocaleDate(local, ELocaleDateStyle::Time);
    }
    return text;
}

bool GetFileCreationTime(const CString& path, std::int64_t& unixSeconds)
{
    // Both times are requested, but the file system may not fill in the birth time. A zero birth
    // time counts as unrecorded, so the modification time is used instead.
    struct statx info{};
    if (statx(AT_FDCWD, path.ToUtf8().c_str(), AT_STATX_SYNC_AS_STAT, STATX_BTIME | STATX_MTIME, &info) != 0)
        return false;
    // Not every file system keeps a birth time (tmpfs before Linux 5.x, NFS).
    if ((info.stx_mask & STATX_BTIME) != 0 && info.stx_btime.tv_sec != 0)
        unixSeconds = info.stx_btime.tv_sec;
    else if ((info.stx_mask & STATX_MTIME) != 0)
        unixSeconds = info.stx_mtime.tv_sec;
    else
        return false;
    return true;
}
