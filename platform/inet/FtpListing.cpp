/*
 * Turns the text of a Unix-style folder listing into entries. parseUnixListing() cuts the text
 * into lines and hands each to parseListLine(), which splits it into blank-separated fields and
 * searches them for size, month, day and time or year, since the columns before them vary. What
 * follows the date is the name. The small helpers each check one field strictly, because a field
 * that wrongly passes would shift the name.
 */
#include "FtpListing.h"

#include <array>
#include <ctime>

namespace platform::inet {

namespace {

// Half-open range of positions in the line; positions rather than texts, since the name is located
// from where the date ends.
struct Token {
    std::size_t begin;
    std::size_t end;
};

bool allDigits(std::string_view text)
{
    // An empty field is no number, so it cannot pass as 0.
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool readNumber(std::string_view text, std::uint64_t& value)
{
    if (!allDigits(text))
        return false;
    value = 0;
    for (char c : text) {
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying whether value * 10 + digit would exceed the range:
        // 18446744073709551615 is accepted, 18446744073709551616 refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

// Zero-based, as tm_mon needs it: "Mar" in any case gives 2. -1 means no month.
int monthIndex(std::string_view text)
{
    static constexpr std::array<std::string_view, 12> months{"jan", "feb", "mar", "apr", "may", "jun",
                                                             "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() != 3)
        return -1;
    for (std::size_t i = 0; i < months.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < 3; ++k) {
            char c = text[k];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            same = same && c == months[i][k];
        }
        if (same)
            return static_cast<int>(i);
    }
    return -1;
}

bool isDay(std::string_view text, int& day)
{
    std::uint64_t value = 0;
    if (text.size() > 2 || !readNumber(text, value) || value < 1 || value > 31)
        return false;
    day = static_cast<int>(value);
    return true;
}

// "HH:MM" or a four-digit year.
bool isTimeOrYear(std::string_view text, int& hour, int& minute, int& year)
{
    std::uint64_t a = 0, b = 0;
    if (text.size() == 4 && readNumber(text, a)) {
        year = static_cast<int>(a);
        hour = minute = 0;
        return true;
    }
    // One or two digits, the colon, then exactly two: "9:05" has its colon at 1 and 4 - 1 = 3
    // characters from there on. Year 0 tells the caller that the year is still to be found.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon != 3)
        return false;
    if (!readNumber(text.substr(0, colon), a) || !readNumber(text.substr(colon + 1), b) || a > 23 || b > 59)
        return false;
    hour = static_cast<int>(a);
    minute = static_cast<int>(b);
    year = 0;
    return true;
}

// timegm() reads the fields as UTC, so the result does not depend on the local time zone as it
// would with mktime().
std::int64_t utcSeconds(int year, int month, int day, int hour, int minute)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    return static_cast<std::int64_t>(timegm(&parts));
}

}  // namespace

bool parseListLine(std::string_view line, std::int64_t now, FtpEntry& entry)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (line.size() < 10 || std::string_view("-dlbcps").find(line[0]) == std::string_view::npos)
        return false;

    // The fields before the name, each a run of non-blank characters.
    std::vector<Token> tokens;
    // Twelve fields are enough to reach the date; the words of a long name need not be split.
    for (std::size_t i = 0; i < line.size() && tokens.size() < 12;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        const std::size_t begin = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        tokens.push_back({begin, i});
    }
    auto text = [&](std::size_t k) { return line.substr(tokens[k].begin, tokens[k].end - tokens[k].begin); };
    if (tokens.empty() || text(0).size() < 10)
        return false;

    // Owner and group columns vary between servers: find "size month day time-or-year".
    for (std::size_t m = 3; m + 2 < tokens.size(); ++m) {
        // In "-rw-r--r-- 1 ftp ftp 1024 Mar 04 10:15 a b.txt" the match comes at m = 5, with the
        // size in field 4. All four fields must fit, so a group called "may" is passed over
        // because the size 1024 after it is no day.
        const int month = monthIndex(text(m));
        int day = 0, hour = 0, minute = 0, year = 0;
        std::uint64_t size = 0;
        if (month < 0 || !isDay(text(m + 1), day) || !isTimeOrYear(text(m + 2), hour, minute, year) ||
            !readNumber(text(m - 1), size))
            continue;
        // Skips exactly one blank after the date, so blanks that begin the name or stand inside
        // it, as in "a b.txt", are kept.
        const std::size_t nameStart = tokens[m + 2].end + 1;
        if (nameStart >= line.size())
            return false;
        std::string_view name = line.substr(nameStart);

        FtpEntry parsed;
        parsed.size = size;
        switch (line[0]) {
        case 'd': parsed.kind = FtpEntryKind::Folder; break;
        case 'l': parsed.kind = FtpEntryKind::Link; break;
        default: parsed.kind = FtpEntryKind::File; break;
        }
        if (parsed.kind == FtpEntryKind::Link) {
            // "current -> v2" gives the name "current" and the target "v2"; without an arrow the
            // whole text stays the name.
            const std::size_t arrow = name.find(" -> ");
            if (arrow != std::string_view::npos) {
                parsed.linkTarget = std::string(name.substr(arrow + 4));
                name = name.substr(0, arrow);
            }
        }
        if (name.empty())
            return false;
        parsed.name = std::string(name);

        if (year != 0) {
            parsed.modified = utcSeconds(year, month, day, 0, 0);
        } else {
            std::tm today{};
            const std::time_t current = static_cast<std::time_t>(now);
            gmtime_r(&current, &today);
            parsed.modified = utcSeconds(today.tm_year + 1900, month, day, hour, minute);
            // The current year is tried first. With now at 10 January 2024, "Dec 31 10:15" would
            // lie almost a year ahead and so becomes 2023, while a time one hour ahead keeps its
            // year.
            if (parsed.modified > now + 86400)
                parsed.modified = utcSeconds(today.tm_year + 1900 - 1, month, day, hour, minute);
        }
        // Written only here, so the caller's entry is unchanged whenever the answer is false.
        entry = std::move(parsed);
        return true;
    }
    return false;
}

std::vector<FtpEntry> parseUnixListing(std::string_view text, std::int64_t now)
{
    std::vector<FtpEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        FtpEntry entry;
        if (parseListLine(text.substr(start, end - start), now, entry) && entry.name != "." && entry.name != "..")
            entries.push_back(std::move(entry));
        // After a last line without a line feed this is one past the size, which ends the loop as
        // well.
        start = end + 1;
    }
    return entries;
}

}  // namespace platform::inet
