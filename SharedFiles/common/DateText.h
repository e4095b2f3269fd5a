#pragma once

// Dates and times as display texts in the user's locale (LC_TIME, LC_ALL or LANG).

#include <cstdint>
#include <ctime>
#include <string>

// A calendar date and time of day, as the stored formats hold it.
struct SystemTime {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;      // 1 to 12
    std::uint16_t wDayOfWeek = 0;  // 0 Sunday to 6 Saturday
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

// A date-time value: days since 30 December 1899, the fraction being the time of day.
struct DateTimeValue {
    double days = 0;
    bool valid = false;

    // The value of a local calendar time.
    static DateTimeValue fromLocalTime(const std::tm& local);
};

// Zeroes out, then fills it from value when value is valid.
void DateToSystemTime(const DateTimeValue& value, SystemTime& out);

// dateStyle: 0 none, 1 short, 2 long, other the locale's default (short); timeStyle: 0 none,
// 1 without seconds, other with seconds. Date and time are joined with one blank, the date
// first unless timeFirst. An invalid value gives the text of string 6228; a part the
// system cannot format gives an empty text.
std::string FormatTimeValue(const DateTimeValue& value, int dateStyle, int timeStyle, bool timeFirst);
// The same for seconds since 1 January 1970, taken in local time.
std::string FormatDateTimeText(std::time_t seconds, int dateStyle, int timeStyle, bool timeFirst);

// The current local time written by strftime with format in the program's C locale (not the
// user's), for stamps in file names and trace lines; empty when it exceeds 127 characters.
std::string CurrentLocalTimeText(const char* format);
