/*
 * Reads the event log from start to end and returns its entries as rows of fields. Both readers
 * split each line with SplitEventLogEntry and reverse the collected rows at the end, which puts
 * the last line read first. A log that cannot be opened gives an empty list, the same as a log
 * without matching entries.
 */
#include "EventLogRows.h"

#include "EventLog.h"

#include <algorithm>
#include <string_view>

template <std::size_t N>
std::array<std::string, N> SplitEventLogEntry(const std::string& text)
{
    std::array<std::string, N> fields;
    std::string_view cursor(text);
    for (std::size_t i = 0; i + 1 < N; ++i) {
        // When the text runs out of fields early, the remaining ones stay empty.
        if (!SplitQuotedToken(cursor, ',', fields[i]))
            return fields;
    }
    // The last field is the rest; a quoted one loses its quotes.
    std::string last;
    // The split works on a copy of the cursor, because quotes are removed only when the quoted
    // part is the whole remainder. Otherwise the text from cursor on is taken unchanged.
    std::string_view rest = cursor;
    if (!rest.empty() && rest.front() == '"' && SplitQuotedToken(rest, ',', last) && rest.empty())
        fields[N - 1] = last;
    else
        fields[N - 1] = std::string(cursor);
    return fields;
}

// The template body is visible only in this file, so each field count used elsewhere must be
// instantiated here.
template std::array<std::string, 4> SplitEventLogEntry<4>(const std::string&);

std::vector<std::array<std::string, 2>> ReadEventHistoryRows(std::uint32_t eventId)
{
    std::vector<std::array<std::string, 2>> rows;
    EventLogStream log = OpenEventLog(EventLogMode::Read);
    if (!log)
        return rows;
    std::string text;
    // The assignment sits inside the condition so that the id is at hand for the comparison; the
    // end marker is tested before text is used.
    for (std::int64_t id; (id = ReadEventLogLine(log.get(), text, true)) != kEventLogEnd;) {
        if (id == eventId) {
            const auto fields = SplitEventLogEntry<4>(text);
            rows.push_back({fields[0], fields[1]});
        }
    }
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::vector<std::array<std::string, 4>> ReadEventLogRows()
{
    std::vector<std::array<std::string, 4>> rows;
    EventLogStream log = OpenEventLog(EventLogMode::Read);
    if (!log)
        return rows;
    std::string text;
    while (ReadEventLogLine(log.get(), text, false) != kEventLogEnd)
        rows.push_back(SplitEventLogEntry<4>(text));
    std::reverse(rows.begin(), rows.end());
    return rows;
}
