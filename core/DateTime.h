#pragma once
// Dates as the project file and the templates know them: a DATE counts days
// from 1899-12-30 00:00, its fraction being the time of day. Before that day
// the whole part still names the day and the fraction is the time added to
// it: -1.25 is 1899-12-29 06:00. The range is the years 100 to 9999.

#include <cstdint>

#include "core/String.h"

using DATE = double;

// A calendar date and time of day, fields as their names say (month 1-12,
// day 1-31, day of week 0 = Sunday).
struct SYSTEMTIME
{
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

// The date's calendar form, rounded to the nearest second (milliseconds 0);
// false for a date outside the range (or not a number).
bool VariantTimeToSystemTime(DATE date, SYSTEMTIME& time);

// The DATE of a calendar form (the day of week and the milliseconds are not
// read); false when a field is out of range (February 30, hour 24, year 99).
bool SystemTimeToVariantTime(const SYSTEMTIME& time, DATE& date);

// The local time now, with milliseconds.
SYSTEMTIME GetLocalTime();

// A file system time (seconds since 1970-01-01 UTC) as a local DATE; false
// when it cannot be converted.
bool UnixTimeToLocalDate(std::int64_t seconds, DATE& date);

// A local DATE as seconds since 1970-01-01 UTC (to the nearest second);
// false when it cannot be converted.
bool LocalDateToUnixTime(DATE date, std::int64_t& seconds);

// The date as text, the same in every locale: "2008-01-01" at midnight, else
// with the time "2008-01-01 12:00:00". False (text unchanged) outside the range.
bool FormatDateText(DATE date, CString& text);

// Reads the forms FormatDateText writes, also with "T" between date and time
// and without seconds ("2008-01-01 12:00"); blanks around are allowed.
bool ParseDateText(const CString& text, DATE& date);
