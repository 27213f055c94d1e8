/*
 * Checks locale-aware date formatting: which locale the environment selects, the text of each date
 * style in English and German, empty text for impossible dates, file dates that drop a midnight
 * time, and creation times taken from the birth time when the file system records one. Results go
 * through Plain so the special spaces ICU inserts compare as ordinary spaces.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>

#include "core/String.h"
#include "platform/LocaleDates.h"
#include "support/ScopedLocale.h"
#include "support/ScratchFolder.h"

namespace
{

// Builds a SYSTEMTIME from calendar fields without checking them, so tests can pass out-of-range
// values such as month 13.
SYSTEMTIME Time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    SYSTEMTIME t;
    t.wYear = static_cast<std::uint16_t>(year);
    t.wMonth = static_cast<std::uint16_t>(month);
    t.wDay = static_cast<std::uint16_t>(day);
    t.wHour = static_cast<std::uint16_t>(hour);
    t.wMinute = static_cast<std::uint16_t>(minute);
    t.wSecond = static_cast<std::uint16_t>(second);
    return t;
}

// ICU writes a narrow no-break space before "PM" in English times.
std::string Plain(const CString& text)
{
    std::string utf8 = text.ToUtf8();
    // Both the narrow and the ordinary no-break space become plain spaces; each find restarts from
    // the front until none is left.
    for (const std::string nbsp : {"\u202f", "\u00a0"})
        for (size_t at; (at = utf8.find(nbsp)) != std::string::npos;) utf8.replace(at, nbsp.size(), " ");
    return utf8;
}

struct StyleCase
{
    ELocaleDateStyle style;
    const char* english;
    const char* german;
};

// Expected text for 3 May 2007, 14:05:09, in each style; the German short date pads day and month
// to two digits.
const StyleCase kStyles[] = {
    {ELocaleDateStyle::LongDate, "May 3, 2007", "3. Mai 2007"},
    {ELocaleDateStyle::ShortDate, "5/3/07", "03.05.07"},
    {ELocaleDateStyle::YearMonth, "May 2007", "Mai 2007"},
    {ELocaleDateStyle::Time, "2:05:09 PM", "14:05:09"},
};

} // namespace

TEST(LocaleDates, NoLocaleMeansEnglish)
{
    // An empty name and the C, C.UTF-8 and POSIX locales all count as no locale and fall back to
    // English.
    for (const char* name : {"", "C", "C.UTF-8", "POSIX"})
    {
        CScopedLocale locale(name);
        EXPECT_EQ(GetUserDateLocaleName().ToUtf8(), "en") << name;
        for (const StyleCase& c : kStyles)
            EXPECT_EQ(Plain(FormatLocaleDate(Time(2007, 5, 3, 14, 5, 9), c.style)), c.english) << name;
    }
}

TEST(LocaleDates, GermanFormats)
{
    // Skips the test where the German locale is not installed.
    SKIP_WITHOUT_LOCALE("de_DE.UTF-8");
    CScopedLocale locale("de_DE.UTF-8");
    EXPECT_EQ(GetUserDateLocaleName().ToUtf8(), "de_DE");
    for (const StyleCase& c : kStyles)
        EXPECT_EQ(Plain(FormatLocaleDate(Time(2007, 5, 3, 14, 5, 9), c.style)), c.german);
}

TEST(LocaleDates, FirstSetVariableDecides)
{
    CScopedLocale none("");
    setenv("LANG", "de_DE.UTF-8", 1);
    // LC_TIME wins over LANG while it is set, and "C" counts as set, giving English.
    setenv("LC_TIME", "C", 1);
    EXPECT_EQ(GetUserDateLocaleName().ToUtf8(), "en");
    unsetenv("LC_TIME");
    EXPECT_EQ(GetUserDateLocaleName().ToUtf8(), "de_DE");
}

TEST(LocaleDates, FieldsOutOfRangeGiveNoText)
{
    CScopedLocale locale("");
    EXPECT_TRUE(FormatLocaleDate(Time(2007, 13, 1), ELocaleDateStyle::LongDate).IsEmpty());
    EXPECT_TRUE(FormatLocaleDate(Time(2007, 2, 30), ELocaleDateStyle::ShortDate).IsEmpty());
    EXPECT_TRUE(FormatLocaleDate(Time(2007, 5, 3, 24), ELocaleDateStyle::Time).IsEmpty());
}

TEST(LocaleDates, FileDateLeavesOutMidnight)
{
    CScopedLocale locale("");
    std::tm noon{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 3 May 2007; tm_isdst of -1 lets
    // mktime decide daylight saving.
    noon.tm_year = 107;
    noon.tm_mon = 4;
    noon.tm_mday = 3;
    noon.tm_hour = 14;
    noon.tm_min = 5;
    noon.tm_sec = 9;
    noon.tm_isdst = -1;
    std::tm midnight = noon;
    midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
    EXPECT_EQ(Plain(FormatFileDate(mktime(&noon))), "5/3/07 2:05:09 PM");
    EXPECT_EQ(Plain(FormatFileDate(mktime(&midnight))), "5/3/07");
}

TEST(LocaleDates, CreationTimeIsBirthElseModification)
{
    CScratchFolder folder;
    const std::string path = folder.Write("a.jpg", "x");
    const std::int64_t before = std::time(nullptr);
    // A modification time far in the past: a file system that records the
    // birth time reports today, one that does not reports the past.
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    std::int64_t created = 0;
    ASSERT_TRUE(GetFileCreationTime(CString(path), created));
    struct statx info{};
    ASSERT_EQ(statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info), 0);
    // statx tells whether this file system reports a birth time; if so the creation time is
    // recent, with five seconds of slack, otherwise it equals the modification time set above.
    if (info.stx_mask & STATX_BTIME)
        EXPECT_GE(created, before - 5);
    else
        EXPECT_EQ(created, 1000000000);
    EXPECT_FALSE(GetFileCreationTime(CString(folder / "missing.jpg"), created));
}
