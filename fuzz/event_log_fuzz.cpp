// The monitor's event log on any file content: every entry read is one line with an id of
// 32 bits (or the hidden-line mark); hiding one event's lines keeps the file's length and
// hides exactly them; fields joined for an entry split back to the same fields.

#include "EventFolders.h"
#include "EventLog.h"
#include "FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace {

// Sets XDG_DATA_HOME to a new temporary folder before InitEventsFolder runs, so that the log each
// input overwrites is not the user's own. The static's initializer runs once per process, and
// later calls reuse the same folder.
void isolateData()
{
    static const bool done = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "varlo-fuzz-data-XXXXXX").string();
        if (!::mkdtemp(folder.data()))
            throw std::runtime_error("cannot make a data folder under " + folder);
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        if (!InitEventsFolder())
            throw std::runtime_error("cannot make the events folder");
        return true;
    }();
    (void)done;
}

// The id is kept in 64 signed bits so that a value outside 0 to 0xFFFFFFFF stays visible to the
// range check instead of being cut to fit.
struct Entry {
    std::int64_t id;
    std::string text;
};

// Opens the log anew on each call, so a read after HideEventHistory starts at the top and sees the
// changed file.
std::vector<Entry> readAll(bool skipHidden)
{
    std::vector<Entry> entries;
    EventLogStream log = OpenEventLog(EventLogMode::Read);
    std::string text;
    for (std::int64_t id; (id = ReadEventLogLine(log.get(), text, skipHidden)) != kEventLogEnd;)
        entries.push_back({id, text});
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::isolateSettings();
    isolateData();
    const std::string_view input = fuzz::textOf(data, size);
    {
        // Truncating drops the previous input's log, and the end of this block closes the file, so
        // the bytes are written out before readAll opens it.
        std::ofstream file(GetEventLogPath(), std::ios::binary | std::ios::trunc);
        file.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    const std::vector<Entry> visible = readAll(true);
    for (const Entry& entry : visible) {
        fuzz::check(entry.id >= 0 && entry.id <= 0xFFFFFFFFLL, "a visible entry has a 32-bit id", input, entry.text);
        fuzz::check(entry.text.find('\n') == std::string::npos, "an entry is one line", input, entry.text);
        fuzz::check(entry.text.empty() || entry.text.back() != '\r', "an entry has no line end", input, entry.text);
    }
    if (!visible.empty()) {
        // The range check above has already covered this id, so the cast to 32 bits loses nothing.
        const auto target = static_cast<std::uint32_t>(visible.front().id);
        HideEventHistory(target);
        fuzz::check(std::filesystem::file_size(GetEventLogPath()) == input.size(), "hiding keeps the file's length",
                    input);
        // Several lines may share the target's id. With visible ids 5, 7, 5 the target is 5,
        // others is 1, and the second read must return just the 7.
        std::size_t others = 0;
        for (const Entry& entry : visible)
            others += entry.id != target;
        const std::vector<Entry> after = readAll(true);
        fuzz::check(after.size() == others, "hiding hides exactly one event's lines", input);
        for (const Entry& entry : after)
            fuzz::check(entry.id != target, "a hidden line is not read", input, entry.text);
    }

    // Fields joined for an entry split back (empty fields aside, which the splitter skips).
    std::vector<std::string> fields;
    for (std::string& field : fuzz::splitAt(input, '\x01')) {
        if (field.empty())
            continue;
        // An entry is a single line, so line ends become spaces before joining, and the changed
        // field is what the split is compared with.
        for (char& c : field) {
            if (c == '\r' || c == '\n')
                c = ' ';
        }
        fields.push_back(field);
    }
    if (!fields.empty()) {
        const std::string line = JoinEventLogFields(std::vector<std::string_view>(fields.begin(), fields.end()));
        // The cursor is a view into line, which must outlive the loop below.
        std::string_view cursor = line;
        std::vector<std::string> split;
        for (std::string field; SplitQuotedToken(cursor, ',', field);)
            split.push_back(field);
        fuzz::check(split == fields, "joined fields split back", input, line);
    }
    // The splitter always moves on.
    std::string_view cursor = input;
    std::string field;
    // The size is taken again after each step, so each check compares the cursor with its length
    // before that call. Going from 10 to 6 characters passes, while staying at 10 fails instead of
    // looping forever.
    for (std::size_t left = cursor.size(); SplitQuotedToken(cursor, ',', field); left = cursor.size())
        fuzz::check(cursor.size() < left, "a field moves the cursor", input);
    return 0;
}
