#pragma once

// The event log "tslog.txt": one line per entry, the event id as eight lower-case
// hexadecimal digits, a comma and the entry text. A hidden line has '*' in place of its
// first digit. Entry texts are comma-separated fields (time, status, action, name); a field
// that holds a comma or a double quote is written in double quotes, its quotes doubled, and
// line breaks in fields become blanks, so every entry is one line. Each operation opens and
// closes the file itself; the file is private to the user (0600).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct EventLogCloser {
    void operator()(std::FILE* stream) const
    {
        if (stream)
            std::fclose(stream);
    }
};
using EventLogStream = std::unique_ptr<std::FILE, EventLogCloser>;

enum class EventLogMode { Read = 0, Append = 1, Write = 2, Update = 3 };

// What ReadEventLogLine returns at the end of the log, and for a hidden line read without
// skipping (a value no event id has).
inline constexpr std::int64_t kEventLogEnd = -1;
inline constexpr std::int64_t kHiddenEventLine = 0x100000000LL;

// Null when the file cannot be opened.
EventLogStream OpenEventLog(EventLogMode mode);
// Appends one entry in a single write; line breaks in text become blanks. Nothing is written
// or reported when the file cannot be opened.
void AppendEventLog(std::uint32_t eventId, std::string_view text);
// The next entry: its id, and its text without the line end. Lines that are too short to
// hold an id and a comma, or whose id is not hexadecimal, are skipped; hidden lines too when
// skipHidden is set. linePosition receives the file position of the returned line's start.
std::int64_t ReadEventLogLine(std::FILE* stream, std::string& text, bool skipHidden,
                              std::int64_t* linePosition = nullptr);
void DeleteEventLog();
// Marks every visible line of the event as hidden.
void HideEventHistory(std::uint32_t eventId);

// Position and absolute seek; a null stream reads as position 0 and ignores the seek.
std::int64_t EventLogPosition(std::FILE* stream);
void SeekEventLog(std::FILE* stream, std::int64_t position);

// The fields joined by commas in the form described above.
std::string JoinEventLogFields(const std::vector<std::string_view>& fields);

// Cuts the next field of a delimited line at cursor: a stretch between double quotes may
// hold the delimiter; a field that begins with a double quote is the text up to its closing
// quote, doubled quotes read as one. False, cursor unchanged, for an empty field (cursor at a
// delimiter or the end) and for an unclosed quote. Afterwards cursor stands past the field,
// its closing quote and every delimiter that follows.
bool SplitQuotedToken(std::string_view& cursor, char delimiter, std::string& field);
