#pragma once
// Dates and times as text in the user's locale, as the desktop shows them.
// The locale is the first of LC_ALL, LC_TIME and LANG that is set and not
// "C" or "POSIX"; with none (a build machine) the texts are English. The
// formats are the locale's own (ICU's data), never tables of ours, and the
// environment is read at every call, so a test may change it in between.
//
// Every time here is a calendar time as it stands (already local): no time
// zone is applied to it.

#include <cstdint>

#include "core/DateTime.h"
#include "core/String.h"

enum class ELocaleDateStyle
{
    LongDate,  // "May 3, 2007", "3. Mai 2007"
    ShortDate, // "5/3/07", "03.05.07"
    YearMonth, // the locale's pattern for the skeleton "yMMMM": "May 2007", "Mai 2007"
    Time,      // with seconds: "2:05:09 PM", "14:05:09"
};

// The ICU locale name used for the texts ("de_DE", "en" when none is set).
CString GetUserDateLocaleName();

// The time in that style; empty when the time cannot be formatted (a field
// out of range, a failure of the library).
CString FormatLocaleDate(const SYSTEMTIME& time, ELocaleDateStyle style);

// A file's time as the folder view stamps it on the thumbnail: the short
// date, then a blank and the time unless it is midnight exactly. The time is
// seconds since 1970-01-01 UTC and is shown in the local time zone. Empty
// when it cannot be converted.
CString FormatFileDate(std::int64_t unixSeconds);

// When the file was made: its birth time where the file system records one,
// else its last modification. False when the file cannot be read.
bool GetFileCreationTime(const CString& path, std::int64_t& unixSeconds);
