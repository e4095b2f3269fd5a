/*
 * Writes, reads and edits the monitor's event log. AppendEventLog adds a record through a
 * descriptor of its own, while readers open a stream with OpenEventLog and walk it with
 * ReadEventLogLine, which decides what counts as an entry. HideEventHistory reads through the same
 * function and marks matching lines in place. JoinEventLogFields builds the text of an entry and
 * SplitQuotedToken takes such text apart again, one field per call. Between calls the only state
 * is the position of the caller's stream.
 */
#include "EventLog.h"

#include "EventFolders.h"
#include "EventText.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The comma stands at index 8, directly after the id, and the entry text starts at index 9.
constexpr std::size_t kIdDigits = 8;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string withoutLineBreaks(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

// One line of any length, its line end included; false at the end of the file.
bool readLine(std::FILE* stream, std::string& line)
{
    line.clear();
    int c = 0;
    while ((c = std::fgetc(stream)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return !line.empty();
}

}  // namespace

EventLogStream OpenEventLog(EventLogMode mode)
{
    const std::string path = GetEventLogPath();
    int flags = 0;
    const char* streamMode = "r";
    switch (mode) {
    case EventLogMode::Read: flags = O_RDONLY; streamMode = "r"; break;
    case EventLogMode::Append: flags = O_WRONLY | O_APPEND | O_CREAT; streamMode = "a"; break;
    case EventLogMode::Write: flags = O_WRONLY | O_TRUNC | O_CREAT; streamMode = "w"; break;
    // Update lacks O_CREAT, as Read does: without a log the open fails and the caller gets null,
    // so hiding a history never creates an empty file.
    case EventLogMode::Update: flags = O_RDWR; streamMode = "r+"; break;
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    // Once fdopen succeeds the stream owns the descriptor and closes it; only after a failure must
    // it be closed here.
    std::FILE* stream = ::fdopen(fd, streamMode);
    if (!stream)
        ::close(fd);
    return EventLogStream(stream);
}

void AppendEventLog(std::uint32_t eventId, std::string_view text)
{
    char id[16];
    // Padding to eight digits keeps the comma where ReadEventLogLine expects it: id 0x1a2b is
    // written as "00001a2b,".
    std::snprintf(id, sizeof id, "%.8x,", eventId);
    const std::string record = id + withoutLineBreaks(text) + "\n";
    const int fd = ::open(GetEventLogPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write per record, so that lines from several threads never interleave.
    std::size_t written = 0;
    // write may take only a part of the record or be interrupted by a signal; the loop carries on
    // with the remaining bytes and gives up on any other error.
    while (written < record.size()) {
        const ssize_t n = ::write(fd, record.data() + written, record.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::int64_t ReadEventLogLine(std::FILE* stream, std::string& text, bool skipHidden, std::int64_t* linePosition)
{
    if (!stream)
        return kEventLogEnd;
    std::string line;
    for (;;) {
        // Taken before every line, skipped ones included, so that on success it is the start of
        // the line returned and not of an earlier one.
        const std::int64_t position = EventLogPosition(stream);
        if (linePosition)
            *linePosition = position;
        if (!readLine(stream, line))
            return kEventLogEnd;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.size() < kIdDigits + 1 || line[kIdDigits] != ',')
            continue;
        // The '*' has overwritten the first digit, so the check below starts at the second
        // character and the full id is no longer known. The caller gets kHiddenEventLine instead,
        // which lies above the 32-bit range and so equals no id.
        const bool hidden = line[0] == '*';
        if (hidden && skipHidden)
            continue;
        bool wellFormed = true;
        for (std::size_t i = hidden ? 1 : 0; i < kIdDigits; ++i)
            wellFormed = wellFormed && isHexDigit(line[i]);
        if (!wellFormed)
            continue;
        text = line.substr(kIdDigits + 1);
        return hidden ? kHiddenEventLine : static_cast<std::int64_t>(ParseHexText(std::string_view(line).substr(0, kIdDigits)));
    }
}

void DeleteEventLog()
{
    ::unlink(GetEventLogPath().c_str());
}

void HideEventHistory(std::uint32_t eventId)
{
    EventLogStream log = OpenEventLog(EventLogMode::Update);
    if (!log)
        return;
    std::string text;
    std::int64_t lineStart = 0;
    for (std::int64_t id; (id = ReadEventLogLine(log.get(), text, true, &lineStart)) != kEventLogEnd;) {
        if (id != eventId)
            continue;
        // A stream open for update needs a seek between reading and writing and another before
        // reading again. The '*' replaces a single character, so the file keeps its length and
        // resume still marks the start of the next line.
        const std::int64_t resume = EventLogPosition(log.get());
        SeekEventLog(log.get(), lineStart);
        std::fputc('*', log.get());
        SeekEventLog(log.get(), resume);
    }
}

std::int64_t EventLogPosition(std::FILE* stream)
{
    if (!stream)
        return 0;
    const long position = std::ftell(stream);
    return position < 0 ? 0 : position;
}

void SeekEventLog(std::FILE* stream, std::int64_t position)
{
    if (stream)
        std::fseek(stream, static_cast<long>(position), SEEK_SET);
}

std::string JoinEventLogFields(const std::vector<std::string_view>& fields)
{
    std::string entry;
    bool first = true;
    for (std::string_view field : fields) {
        if (!first)
            entry += ',';
        first = false;
        const std::string flat = withoutLineBreaks(field);
        // The fields a,b and say "x" are joined as "a,b","say ""x""", while a field with neither
        // comma nor quote is written bare.
        if (flat.find_first_of(",\"") == std::string::npos) {
            entry += flat;
            continue;
        }
        entry += '"';
        for (char c : flat) {
            if (c == '"')
                entry += '"';
            entry += c;
        }
        entry += '"';
    }
    return entry;
}

bool SplitQuotedToken(std::string_view& cursor, char delimiter, std::string& field)
{
    if (cursor.empty() || cursor[0] == delimiter)
        return false;
    std::string out;
    std::size_t end = 0;
    // From "a""b",c this takes a"b and leaves c at the cursor. A pair of quotes with nothing
    // between them succeeds with an empty field, unlike a bare empty field.
    if (cursor[0] == '"') {
        std::size_t i = 1;
        bool closed = false;
        while (i < cursor.size()) {
            if (cursor[i] == '"') {
                if (i + 1 < cursor.size() && cursor[i + 1] == '"') {
                    out += '"';
                    i += 2;
                    continue;
                }
                closed = true;
                break;
            }
            out += cursor[i++];
        }
        if (!closed)
            return false;
        end = i + 1;
    } else {
        // Quotes inside a field that does not begin with one only protect the delimiter and stay
        // in the text: a"b,c"d,e gives a"b,c"d.
        bool quoted = false;
        std::size_t i = 0;
        for (; i < cursor.size(); ++i) {
            if (cursor[i] == '"')
                quoted = !quoted;
            else if (cursor[i] == delimiter && !quoted)
                break;
        }
        if (quoted)
            return false;
        out.assign(cursor.substr(0, i));
        end = i;
    }
    while (end < cursor.size() && cursor[end] == delimiter)
        ++end;
    cursor.remove_prefix(end);
    field = std::move(out);
    return true;
}
