/*
 * Turns the "$(...)" groups of a text into dates counted from a given time. ExpandDateMacros cuts
 * the text into groups and plain parts, ExpandMacroText works on one such piece, and expandDate
 * splits the inner text at its signs, shifts the local date by each offset and fills in the
 * pattern last. Offsets may push month and day out of range; normalise brings them back before the
 * date is printed.
 */
#include "DateMacros.h"

#include "VarloRunTime.h"

#include <cstdio>
#include <ctime>

namespace {

struct Date {
    std::int64_t year;
    std::int64_t month;  // 1 to 12 once normalised
    std::int64_t day;
};

bool isLeap(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int monthLength(std::int64_t year, std::int64_t month)
{
    static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kLengths[month - 1];
}

void normaliseMonth(Date& date)
{
    // Rounds towards earlier years, which plain division would not do: month 0 of 2024 gives -(12
    // / 12) = -1, so December 2023, and month 14 gives 13 / 12 = 1, so February 2025. The year
    // comes first because it needs the old month.
    date.year += (date.month - 1 >= 0 ? (date.month - 1) / 12 : -((12 - date.month) / 12));
    date.month = ((date.month - 1) % 12 + 12) % 12 + 1;
}

void normalise(Date& date)
{
    normaliseMonth(date);
    // Every 400 years from any month hold the same number of days.
    constexpr std::int64_t kCycleDays = 146097;
    // Takes out whole cycles so the loops below stay short: day 300000 becomes day 7806 and the
    // year grows by 800.
    if (date.day > kCycleDays || date.day < -kCycleDays) {
        const std::int64_t cycles = date.day / kCycleDays;
        date.day -= cycles * kCycleDays;
        date.year += cycles * 400;
    }
    // Steps back before adding, since the length needed is that of the earlier month: day 0 of
    // March 2024 becomes 29 February.
    while (date.day < 1) {
        --date.month;
        normaliseMonth(date);
        date.day += monthLength(date.year, date.month);
    }
    while (date.day > monthLength(date.year, date.month)) {
        date.day -= monthLength(date.year, date.month);
        ++date.month;
        normaliseMonth(date);
    }
}

std::string digits(std::int64_t value, int width)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
    return text;
}

// One offset term: the sign, an optional count and the unit letter.
void applyOffset(std::string_view term, Date& date)
{
    const int sign = term[0] == '-' ? -1 : 1;
    std::size_t i = 1;
    std::int64_t count = 0;
    bool hasCount = false;
    // The count saturates far beyond any calendar a group can mean.
    for (; i < term.size() && term[i] >= '0' && term[i] <= '9'; ++i) {
        hasCount = true;
        if (count < 100000000)
            count = count * 10 + (term[i] - '0');
    }
    if (!hasCount)
        count = 1;
    // Characters after the unit letter are ignored, and without a known unit the date stays as it
    // is. In "yyyy-mm-dd" the terms "-mm" and "-dd" are therefore offsets of one month and one
    // day, and only the year is printed.
    const char unit = i < term.size() ? term[i] : '\0';
    if (unit == 'd')
        date.day += sign * count;
    else if (unit == 'w')
        date.day += sign * count * 7;
    else if (unit == 'm')
        date.month += sign * count;
    else
        return;
    // Each term starts from a real date: from 31 January 2024, "+1m+1m" passes through 2 March to
    // 2 April, while "+2m" gives 31 March.
    normalise(date);
}

// The inner text of one group as a date.
std::string expandDate(std::string_view inner, std::int64_t now)
{
    const std::time_t value = static_cast<std::time_t>(now);
    std::tm local{};
    if (!localtime_r(&value, &local))
        return {};
    Date date{local.tm_year + 1900LL, local.tm_mon + 1LL, local.tm_mday};
    std::string pattern;
    std::size_t start = 0;
    while (start < inner.size()) {
        std::size_t end = inner.find_first_of("+-", start + 1);
        if (end == std::string_view::npos)
            end = inner.size();
        const std::string_view term = inner.substr(start, end - start);
        if (term[0] == '+' || term[0] == '-')
            applyOffset(term, date);
        else
            pattern += term;
        RuntimeTrace(crGeneral1, "Interval >>%.*s<< (%s)\n", static_cast<int>(term.size()), term.data(), pattern.c_str());
        start = end;
    }
    normalise(date);
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const std::string_view rest = std::string_view(pattern).substr(i);
        // The longer name is tested first; otherwise "yyyy" would print the two-digit year twice,
        // 2424 for 2024.
        if (rest.starts_with("yyyy")) {
            out += digits(date.year, 4);
            i += 4;
        } else if (rest.starts_with("yy")) {
            out += digits((date.year % 100 + 100) % 100, 2);
            i += 2;
        } else if (rest.starts_with("mm")) {
            out += digits(date.month, 2);
            i += 2;
        } else if (rest.starts_with("dd")) {
            out += digits(date.day, 2);
            i += 2;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

}  // namespace

void ExpandMacroText(std::string& text, std::int64_t now)
{
    const std::size_t backslash = text.rfind('\\');
    if (backslash != std::string::npos) {
        std::string tail;
        for (std::size_t i = backslash + 1; i < text.size(); ++i) {
            if (text[i] != ' ' && text[i] != '\t')
                tail += text[i];
        }
        text.resize(backslash + 1);
        text += tail;
    }
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t group = text.find("$(", pos);
        if (group == std::string::npos) {
            out.append(text, pos);
            break;
        }
        out.append(text, pos, group - pos);
        // The group runs to the parenthesis that balances its own.
        int depth = 1;
        std::size_t end = group + 2;
        for (; end < text.size() && depth > 0; ++end) {
            if (text[end] == '(')
                ++depth;
            else if (text[end] == ')')
                --depth;
        }
        // In "$(a(b)c)d" the loop stops with end at 8, one past the closing parenthesis, so the
        // inner text is "a(b)c"; an unclosed group takes the rest.
        const std::size_t innerEnd = depth == 0 ? end - 1 : text.size();
        out += expandDate(std::string_view(text).substr(group + 2, innerEnd - group - 2), now);
        pos = end;
    }
    text = std::move(out);
}

std::string ExpandDateMacros(std::string_view text, std::int64_t now)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t group = text.find("$(", pos);
        if (group == std::string_view::npos) {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, group - pos);
        // Ends at the first ")", unlike ExpandMacroText: "$(a(b)c)" is cut after "b)", and "c)" is
        // copied as plain text.
        const std::size_t close = text.find(')', group + 2);
        const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
        std::string piece(text.substr(group, end - group));
        ExpandMacroText(piece, now);
        out += piece;
        pos = end;
    }
    return out;
}
