/*
 * Turns local calendar times into day counts and back, and writes them as text in the user's time
 * locale. A tm becomes a DateTimeValue, DateToSystemTime splits that into calendar fields, and
 * FormatTimeValue passes the fields to strftime through a TimeLocale made for the call. The two
 * civil-calendar functions carry the two directions and must stay inverses of each other. An
 * invalid value ends in a registered string instead of a date. CurrentLocalTimeText stands apart:
 * it goes from the clock straight to strftime without a TimeLocale.
 */
#include "DateText.h"

#include "framework/StringTable.h"

#include <clocale>
#include <cmath>
#include <langinfo.h>
#include <locale.h>

namespace {

constexpr unsigned kInvalidDateText = 6228;
const platform::framework::StringRow kStrings[] = {{kInvalidDateText, "Invalid date"}};
const bool g_stringsRegistered = platform::framework::RegisterStrings(kStrings);

// Days from 1 January 1970 to a civil date (proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, so a leap day comes last and cannot shift the months before
    // it; January and February belong to the year before.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are moved down by 399 first to land in the
    // right 400-year era.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March,
    // 31 for April, 61 for May.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 moves day 0 from 1 March of year 0 to 1 January 1970:
    // that date gives 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// The inverse of daysFromCivil, with the same March-based years and eras. Day 0 gives era 4, day
// of era 135080, year of era 369 and day of year 306, hence 1 January 1970.
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365, so that the last day of a leap year does not
    // count as a year of its own.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
}

// Equals -25569. It is subtracted to get a date-time value from a 1970-based day and added to go
// back.
const std::int64_t kEpochOffset = daysFromCivil(1899, 12, 30);  // day 0 of a date-time value

// The locale's time format without its seconds.
std::string withoutSeconds(std::string format)
{
    // The short forms hide their seconds, so they are spelled out first. Neither long form
    // contains a short one, which is what ends the loop below.
    const std::pair<const char*, const char*> expansions[] = {{"%T", "%H:%M:%S"}, {"%r", "%I:%M:%S %p"}};
    for (const auto& [shortForm, longForm] : expansions) {
        for (std::size_t at = format.find(shortForm); at != std::string::npos; at = format.find(shortForm)) {
            format.replace(at, 2, longForm);
        }
    }
    const std::size_t seconds = format.find("%S");
    if (seconds != std::string::npos) {
        // The separator before the seconds goes with them: "%H:%M:%S" becomes "%H:%M", and
        // "%I:%M:%S %p" becomes "%I:%M %p".
        const std::size_t start = seconds > 0 && (format[seconds - 1] == ':' || format[seconds - 1] == '.') ? seconds - 1 : seconds;
        format.erase(start, seconds + 2 - start);
    }
    return format;
}

// Owns a locale object that holds the user's time settings, so formatting never changes the locale
// of the whole program. Copying is barred because the destructor frees the handle.
class TimeLocale {
public:
    TimeLocale()
    {
        // The empty name selects the locale from the environment. If that one is not installed,
        // the C locale serves instead.
        m_locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        if (!m_locale) {
            m_locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
        }
    }
    ~TimeLocale()
    {
        if (m_locale) {
            freelocale(m_locale);
        }
    }
    TimeLocale(const TimeLocale&) = delete;
    TimeLocale& operator=(const TimeLocale&) = delete;

    std::string info(nl_item item) const { return m_locale ? nl_langinfo_l(item, m_locale) : ""; }

    // False when the system refuses the format.
    bool format(const std::string& pattern, const std::tm& time, std::string& out) const
    {
        char buffer[255];
        if (!m_locale || pattern.empty()) {
            return false;
        }
        const std::size_t length = strftime_l(buffer, sizeof buffer, pattern.c_str(), &time, m_locale);
        // strftime_l gives 0 both when the text does not fit and when it is empty, so either case
        // counts as a failure.
        if (length == 0) {
            return false;
        }
        out.assign(buffer, length);
        return true;
    }

private:
    locale_t m_locale = static_cast<locale_t>(0);
};

}  // namespace

DateTimeValue DateTimeValue::fromLocalTime(const std::tm& local)
{
    DateTimeValue value;
    // tm counts years from 1900 and months from 0.
    const std::int64_t days = daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                            static_cast<unsigned>(local.tm_mday)) - kEpochOffset;
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    // Before day 0 the fraction still counts forward from midnight.
    value.days = days >= 0 ? static_cast<double>(days) + seconds / 86400.0 : static_cast<double>(days) - seconds / 86400.0;
    value.valid = true;
    return value;
}

void DateToSystemTime(const DateTimeValue& value, SystemTime& out)
{
    out = SystemTime{};
    if (!value.valid || !std::isfinite(value.days)) {
        return;
    }
    auto day = static_cast<std::int64_t>(value.days);
    auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(value.days - static_cast<double>(day)) * 86400.0));
    // Rounding to whole seconds can reach a full day: 1.999999 has 86399.91 seconds, rounded to
    // 86400, and becomes day 2 at midnight.
    if (seconds >= 86400) {
        seconds -= 86400;
        day += value.days >= 0 ? 1 : -1;
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned dayOfMonth = 0;
    civilFromDays(day + kEpochOffset, year, month, dayOfMonth);
    out.wYear = static_cast<std::uint16_t>(year);
    out.wMonth = static_cast<std::uint16_t>(month);
    out.wDay = static_cast<std::uint16_t>(dayOfMonth);
    // The remainder lies between -6 and 6, so adding 11 (Thursday's 4 plus 7) keeps the sum
    // positive. Day 0 gives 4, and the day before gives 3.
    out.wDayOfWeek = static_cast<std::uint16_t>(((day + kEpochOffset) % 7 + 11) % 7);  // 1 January 1970 was a Thursday
    out.wHour = static_cast<std::uint16_t>(seconds / 3600);
    out.wMinute = static_cast<std::uint16_t>(seconds / 60 % 60);
    out.wSecond = static_cast<std::uint16_t>(seconds % 60);
}

std::string FormatTimeValue(const DateTimeValue& value, int dateStyle, int timeStyle, bool timeFirst)
{
    if (!value.valid) {
        std::string text;
        platform::framework::LoadStringResource(kInvalidDateText, text);
        return text;
    }
    SystemTime parts;
    DateToSystemTime(value, parts);
    std::tm time{};
    time.tm_year = parts.wYear - 1900;
    time.tm_mon = parts.wMonth - 1;
    time.tm_mday = parts.wDay;
    time.tm_wday = parts.wDayOfWeek;
    time.tm_hour = parts.wHour;
    time.tm_min = parts.wMinute;
    time.tm_sec = parts.wSecond;
    // The value carries no time zone, so daylight saving is marked as unknown.
    time.tm_isdst = -1;

    const TimeLocale locale;
    std::string date;
    std::string clock;
    if (dateStyle != 0) {
        // The long style has a fixed order of parts; only the day and month names come from the
        // locale.
        const std::string pattern = dateStyle == 2 ? std::string("%A, %d %B %Y") : locale.info(D_FMT);
        if (!locale.format(pattern, time, date)) {
            return {};
        }
    }
    if (timeStyle != 0) {
        const std::string pattern = timeStyle == 1 ? withoutSeconds(locale.info(T_FMT)) : locale.info(T_FMT);
        if (!locale.format(pattern, time, clock)) {
            return {};
        }
    }
    // With one part switched off the other stands alone, without the joining blank; with both off
    // the result is empty.
    if (date.empty() || clock.empty()) {
        return date + clock;
    }
    return timeFirst ? clock + " " + date : date + " " + clock;
}

std::string FormatDateTimeText(std::time_t seconds, int dateStyle, int timeStyle, bool timeFirst)
{
    std::tm local{};
    if (!localtime_r(&seconds, &local)) {
        // A time that localtime_r cannot convert takes the path of an invalid value and gives the
        // "Invalid date" text.
        return FormatTimeValue(DateTimeValue{}, dateStyle, timeStyle, timeFirst);
    }
    return FormatTimeValue(DateTimeValue::fromLocalTime(local), dateStyle, timeStyle, timeFirst);
}

std::string CurrentLocalTimeText(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}
