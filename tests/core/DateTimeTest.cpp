/*
 * Tests the conversions between DATE values, SYSTEMTIME fields, date text and Unix seconds read in
 * a local time zone. A DATE counts days from 1899-12-30, and its fraction is the time of day. Each
 * conversion is run both ways where it can be, and each failing call must leave its output
 * untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "core/DateTime.h"

namespace {

// One row of kKnown: a DATE and the calendar fields it must give, with dayOfWeek counted from 0
// for Sunday.
struct KnownDate
{
    DATE date;
    int year, month, day, hour, minute, second, dayOfWeek;
};

// Values as every spreadsheet and the Windows conversion agree on them.
const KnownDate kKnown[] = {
    {39448.5, 2008, 1, 1, 12, 0, 0, 2},
    {0.0, 1899, 12, 30, 0, 0, 0, 6},
    {1.0, 1899, 12, 31, 0, 0, 0, 0},
    {2.0, 1900, 1, 1, 0, 0, 0, 1},
    {60.0, 1900, 2, 28, 0, 0, 0, 3},
    {61.0, 1900, 3, 1, 0, 0, 0, 4}, // no 29 February 1900
    {36526.75, 2000, 1, 1, 18, 0, 0, 6},
    {-1.25, 1899, 12, 29, 6, 0, 0, 5},
    {-657434.0, 100, 1, 1, 0, 0, 0, 5},
    {2958465.0, 9999, 12, 31, 0, 0, 0, 5},
    {39507.0, 2008, 2, 29, 0, 0, 0, 5},
};

// Sets TZ for one scope and then restores it. tzset runs after each change so that the C library's
// local-time calls see the new zone at once.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The old value is copied into m_old before setenv runs, because setenv may overwrite the
        // text that getenv's pointer refers to.
        const char* old = std::getenv("TZ");
        if (old) m_old = old;
        m_had = old != nullptr;
        setenv("TZ", zone, 1);
        tzset();
    }
    // If TZ was not set before, it is removed rather than set to an empty string, so the zone goes
    // back to the system default.
    ~ScopedTimeZone()
    {
        if (m_had) setenv("TZ", m_old.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

} // namespace

TEST(DateTimeTest, KnownDatesConvertBothWays)
{
    for (const KnownDate& k : kKnown)
    {
        SYSTEMTIME t;
        // For a negative value, the whole part gives the day and the fraction still counts forward
        // from that day's midnight: -1.25 is 1899-12-29 plus 0.25 of a day, which is 06:00.
        ASSERT_TRUE(VariantTimeToSystemTime(k.date, t)) << k.date;
        EXPECT_EQ(t.wYear, k.year) << k.date;
        EXPECT_EQ(t.wMonth, k.month) << k.date;
        EXPECT_EQ(t.wDay, k.day) << k.date;
        EXPECT_EQ(t.wHour, k.hour) << k.date;
        EXPECT_EQ(t.wMinute, k.minute) << k.date;
        EXPECT_EQ(t.wSecond, k.second) << k.date;
        EXPECT_EQ(t.wDayOfWeek, k.dayOfWeek) << k.date;

        // 12345 is a marker, so the check proves that the call wrote a value and did not leave one
        // behind.
        DATE back = 12345;
        ASSERT_TRUE(SystemTimeToVariantTime(t, back)) << k.date;
        EXPECT_DOUBLE_EQ(back, k.date);
    }
}

TEST(DateTimeTest, TimeOfDayRoundsToTheNearestSecond)
{
    SYSTEMTIME t;
    // 0.4/86400 of a day is 0.4 seconds, which rounds down to :00. 0.6 seconds rounds up to :01.
    ASSERT_TRUE(VariantTimeToSystemTime(39448.5 + 0.4 / 86400, t));
    EXPECT_EQ(t.wSecond, 0);
    ASSERT_TRUE(VariantTimeToSystemTime(39448.5 + 0.6 / 86400, t));
    EXPECT_EQ(t.wSecond, 1);
    // The last half second of a day rounds into the next day.
    ASSERT_TRUE(VariantTimeToSystemTime(1.0 - 0.2 / 86400, t));
    EXPECT_EQ(t.wDay, 31);
    EXPECT_EQ(t.wHour, 0);
    // -1 - 86399.8/86400 lies on day -1 (1899-12-29) at 23:59:59.8, and the rounding carries it
    // into 1899-12-30.
    ASSERT_TRUE(VariantTimeToSystemTime(-1.0 - (86399.8 / 86400), t));
    EXPECT_EQ(t.wDay, 30) << "1899-12-29 23:59:59.8 rounds to 1899-12-30";
    EXPECT_EQ(t.wMonth, 12);
}

TEST(DateTimeTest, OutOfRangeIsRefused)
{
    SYSTEMTIME t;
    // 2958465 is 9999-12-31, so 2958466 and a value 0.1 s below it (which rounds up to the year
    // 10000) are refused. -657435 is one day before 0100-01-01.
    for (double d : {2958466.0, 2958466.0 - 0.1 / 86400, -657435.0, std::nan(""),
                     std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(VariantTimeToSystemTime(d, t)) << d;

    struct Case
    {
        int year, month, day, hour, minute, second;
        bool ok;
    };
    // The years allowed run from 100 to 9999. 1900-02-29 is refused even though DATE 60 falls near
    // it, because there is no 29 February in 1900.
    const Case cases[] = {
        {2007, 2, 29, 0, 0, 0, false}, {2008, 2, 29, 0, 0, 0, true}, {2008, 13, 1, 0, 0, 0, false},
        {2008, 0, 1, 0, 0, 0, false},  {2008, 4, 31, 0, 0, 0, false}, {2008, 1, 1, 24, 0, 0, false},
        {2008, 1, 1, 0, 60, 0, false}, {2008, 1, 1, 0, 0, 60, false}, {99, 1, 1, 0, 0, 0, false},
        {10000, 1, 1, 0, 0, 0, false}, {1900, 2, 29, 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SYSTEMTIME s;
        s.wYear = static_cast<std::uint16_t>(c.year);
        s.wMonth = static_cast<std::uint16_t>(c.month);
        s.wDay = static_cast<std::uint16_t>(c.day);
        s.wHour = static_cast<std::uint16_t>(c.hour);
        s.wMinute = static_cast<std::uint16_t>(c.minute);
        s.wSecond = static_cast<std::uint16_t>(c.second);
        DATE d = -5;
        EXPECT_EQ(SystemTimeToVariantTime(s, d), c.ok) << c.year << "-" << c.month << "-" << c.day;
        if (!c.ok)
        {
            EXPECT_EQ(d, -5);
        }
    }
}

TEST(DateTimeTest, TextShowsTheTimeOnlyWhenNotMidnight)
{
    struct Case
    {
        DATE date;
        const wchar_t* text;
    };
    const Case cases[] = {
        {39448.0, L"2008-01-01"},
        {39448.5, L"2008-01-01 12:00:00"},
        {-1.25, L"1899-12-29 06:00:00"},
        {-657434.0, L"0100-01-01"},
        {39448.0 + (13 * 3600 + 5 * 60 + 9) / 86400.0, L"2008-01-01 13:05:09"},
    };
    for (const Case& c : cases)
    {
        CString text;
        ASSERT_TRUE(FormatDateText(c.date, text));
        EXPECT_EQ(text, CString(c.text));
        DATE back = 0;
        ASSERT_TRUE(ParseDateText(text, back)) << text;
        EXPECT_NEAR(back, c.date, 1e-9);
    }
    CString untouched(L"x");
    // 3e6 lies past 9999-12-31, so formatting fails and the text keeps its "x".
    EXPECT_FALSE(FormatDateText(3e6, untouched));
    EXPECT_EQ(untouched, CString(L"x"));
}

TEST(DateTimeTest, DateTextReading)
{
    DATE d = 0;
    // Surrounding spaces are allowed, and a T may stand between the date and the time. The seconds
    // may be left out, but the hour alone may not.
    EXPECT_TRUE(ParseDateText(L" 2008-01-01T12:00 ", d));
    EXPECT_EQ(d, 39448.5);
    for (const wchar_t* bad : {L"2008-1-1", L"2008-02-30", L"2008-01-01 12", L"2008-01-01 12:00:00x", L"39448.5", L"",
                               L"2008/01/01", L"2008-01-01 25:00"})
        EXPECT_FALSE(ParseDateText(bad, d)) << CString(bad);
}

TEST(DateTimeTest, LocalTimeFollowsTheZoneRules)
{
    const std::int64_t noonUtc = 1199188800;   // 2008-01-01 12:00 UTC
    const std::int64_t summerUtc = 1214913600; // 2008-07-01 12:00 UTC
    struct Case
    {
        const char* zone;
        std::int64_t seconds;
        DATE local;
    };
    // In these POSIX zone strings, "CET-1" is one hour ahead of UTC and "EST5" is five hours
    // behind. The rules after the comma add one hour in summer: 39630.5 is 2008-07-01 noon, shown
    // at 14:00 in that zone.
    const Case cases[] = {
        {"UTC0", noonUtc, 39448.5},
        {"CET-1CEST,M3.5.0,M10.5.0/3", noonUtc, 39448.5 + 1.0 / 24},
        {"CET-1CEST,M3.5.0,M10.5.0/3", summerUtc, 39630.5 + 2.0 / 24},
        {"EST5EDT,M3.2.0,M11.1.0", noonUtc, 39448.5 - 5.0 / 24},
    };
    for (const Case& c : cases)
    {
        ScopedTimeZone zone(c.zone);
        DATE d = 0;
        ASSERT_TRUE(UnixTimeToLocalDate(c.seconds, d)) << c.zone;
        EXPECT_NEAR(d, c.local, 0.1 / 86400) << c.zone;
        std::int64_t back = 0;
        ASSERT_TRUE(LocalDateToUnixTime(d, back)) << c.zone;
        EXPECT_EQ(back, c.seconds) << c.zone;
    }
}

TEST(DateTimeTest, LocalTimeNowAgreesWithTheClock)
{
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    DATE expected = 0;
    ASSERT_TRUE(UnixTimeToLocalDate(std::time(nullptr), expected));
    const SYSTEMTIME now = GetLocalTime();
    DATE actual = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(now, actual));
    // The two readings of the clock are taken at different moments, so they may differ by a few
    // seconds.
    EXPECT_NEAR(actual, expected, 5.0 / 86400);
    EXPECT_LT(now.wMilliseconds, 1000);
}
