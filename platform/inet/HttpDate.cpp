/*
 * Converts between seconds since 1970 and the date text of HTTP headers. Reading has two stages:
 * the fixed 29-character form is checked and computed here, and text that does not fit it goes on
 * to libcurl's curl_getdate. Either stage writes the caller's value only on success, so a failed
 * read leaves it as it was. No state is kept between calls.
 */
#include "HttpDate.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace platform::inet {

std::string formatHttpDate(std::int64_t secondsSince1970)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t time = static_cast<std::time_t>(secondsSince1970);
    std::tm parts{};
    // A time that gmtime_r cannot express as a calendar date gives an empty string.
    if (!gmtime_r(&time, &parts))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[parts.tm_wday], parts.tm_mday,
                  months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

namespace {

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar; a day past the
// month's end runs on into the next month.
std::int64_t daysSince1970(int year, int month, int day)
{
    // Counting the year from March puts the leap day at its end, where it shifts no other month.
    // For 6 Nov 1994 the era is 4, the year of the era 394 and the day of the year 250, which
    // gives day 9075.
    year -= month <= 2;
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

// The preferred form written exactly ("Sun, 06 Nov 1994 08:49:37 GMT"), as nearly every
// server sends it, read without libcurl's general parser; false for anything else.
bool parsePreferredDate(std::string_view text, std::int64_t& secondsSince1970)
{
    static constexpr std::string_view days = "SunMonTueWedThuFriSat";
    static constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
        text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT")
        return false;
    // A hit must start at a multiple of 3, or a piece reaching across two names would pass: "unM"
    // is found at 1. The weekday is not compared with the date.
    const std::size_t day = days.find(text.substr(0, 3));
    const std::size_t month = months.find(text.substr(8, 3));
    if (day == std::string_view::npos || day % 3 != 0 || month == std::string_view::npos || month % 3 != 0)
        return false;
    // Takes digits only, no sign or blank; the length check above keeps every index inside the
    // text.
    auto number = [text](std::size_t at, std::size_t digits, int& value) {
        value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    int mday = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!number(5, 2, mday) || !number(12, 4, year) || !number(17, 2, hour) || !number(20, 2, minute) ||
        !number(23, 2, second))
        return false;
    // A refusal here is not final: second 60, for instance, is passed on to libcurl.
    if (mday < 1 || mday > 31 || year < 1970 || hour > 23 || minute > 59 || second > 59)
        return false;
    secondsSince1970 = daysSince1970(year, static_cast<int>(month / 3) + 1, mday) * 86400 + hour * 3600 +
                       minute * 60 + second;
    return true;
}

}  // namespace

bool parseHttpDate(std::string_view text, std::int64_t& secondsSince1970)
{
    if (parsePreferredDate(text, secondsSince1970))
        return true;
    // libcurl wants a terminated text; a date fits a small buffer on the stack.
    char buffer[128];
    std::string longer;
    const char* terminated = buffer;
    // Up to 127 characters fit together with the terminator; from 128 on the string takes over.
    if (text.size() < sizeof buffer) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
    } else {
        longer.assign(text);
        terminated = longer.c_str();
    }
    const time_t parsed = curl_getdate(terminated, nullptr);
    if (parsed < 0)
        return false;
    secondsSince1970 = static_cast<std::int64_t>(parsed);
    return true;
}

}  // namespace platform::inet
