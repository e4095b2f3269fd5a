/*
 * Exercises the event log on real files: appending entries, reading them back, hiding one event's
 * lines, deleting the log, and splitting or joining its comma-separated fields. The fixture
 * creates the events folder first, because the log is then written and read beneath an isolated
 * environment. Tests mostly go through the file, comparing either its exact bytes or the id and
 * text pairs collected by one read loop. The later tests need no fixture: one points the data
 * folder at a place that can't be created, the other works on strings alone.
 */
#include "EventFolders.h"
#include "EventLog.h"
#include "EventTestSupport.h"
#include "ScheduleInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

using eventtest::At;
using eventtest::Zone;

// The defaulted comparison lets a whole vector of entries be checked in one expectation.
struct Entry {
    std::int64_t id;
    std::string text;
    bool operator==(const Entry&) const = default;
};

// GoogleTest uses this to print an entry as id:text when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    return out << entry.id << ":" << entry.text;
}

class EventLogFile : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without its folder.
    void SetUp() override { ASSERT_TRUE(InitEventsFolder()); }

    // Reads from the start through a fresh stream on each call, so earlier reads don't affect the
    // result. Only kEventLogEnd stops the loop; a hidden line returns kHiddenEventLine and is
    // collected like the others.
    std::vector<Entry> read(bool skipHidden)
    {
        std::vector<Entry> entries;
        EventLogStream log = OpenEventLog(EventLogMode::Read);
        std::string text;
        for (std::int64_t id; (id = ReadEventLogLine(log.get(), text, skipHidden)) != kEventLogEnd;)
            entries.push_back({id, text});
        return entries;
    }

    // As a member it is constructed before SetUp runs, so the events folder is created inside the
    // isolated environment.
    testsupport::IsolatedEnvironment m_env;
};

TEST_F(EventLogFile, EntriesReadBackWithTheirIdsInPrivateFiles)
{
    AppendEventLog(42, "12/01/2003 10:15,Done,Analyze site,Home");
    AppendEventLog(kNoEventId, "10:15 06/01/26,Connected,Dial-up connection,");
    // Ids are stored as eight hex digits, so 42 becomes 0000002a, and kNoEventId appears as
    // 000fffff.
    EXPECT_EQ(testsupport::readFile(GetEventLogPath()),
              "0000002a,12/01/2003 10:15,Done,Analyze site,Home\n000fffff,10:15 06/01/26,Connected,Dial-up connection,\n");
    EXPECT_EQ(read(true), (std::vector<Entry>{{42, "12/01/2003 10:15,Done,Analyze site,Home"},
                                              {0xFFFFF, "10:15 06/01/26,Connected,Dial-up connection,"}}));
    struct stat info {};
    ASSERT_EQ(::stat(GetEventLogPath().c_str(), &info), 0);
    // The mask drops the file type bits, leaving read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(GetEventsFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The folder path ends in a separator, so the first parent_path only strips that and the
    // second steps up: the log lies beside the events folder, not in it.
    EXPECT_EQ(std::filesystem::path(GetEventLogPath()).parent_path(),
              std::filesystem::path(GetEventsFolder()).parent_path().parent_path());

    // Deleted, the next entry starts a new file.
    DeleteEventLog();
    EXPECT_TRUE(read(true).empty());
    AppendEventLog(7, "x");
    EXPECT_EQ(read(true), (std::vector<Entry>{{7, "x"}}));
}

TEST_F(EventLogFile, BrokenLinesAreSkippedAndEveryEntryIsListed)
{
    Zone zone("UTC");
    testsupport::ScopedEnv locale("LC_ALL", "C");
    const std::string overlong(5000, 'o');
    testsupport::writeFile(GetEventLogPath(), "00000001,first\r\n"
                                              "short\n"
                                              "\n"
                                              "zzzzzzzz,not an id\n"
                                              "00000002 no comma\n"
                                              "00000003," + overlong + "\r\n"
                                              "*0000004,hidden\n");
    CScheduleInfo event;
    event.m_dwEventId = 5;
    event.m_strName = "Logs, \"daily\"";
    event.m_nEventType = kEventAnalyzeLogs;
    event.m_nResult = kResultLogsMissing;
    event.m_strMissingLogs = "ex1.log,\r\nex2.log";
    event.AddHistoryEntry(kStatusDone, At("2026-06-01 10:15 +0000"));
    AppendEventLog(6, "last");

    const std::vector<Entry> entries = read(true);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], (Entry{1, "first"}));
    EXPECT_EQ(entries[1], (Entry{3, overlong}));
    EXPECT_EQ(entries[2].id, 5);
    EXPECT_EQ(entries[3], (Entry{6, "last"}));

    // The result-13 entry splits into its four fields.
    std::string_view cursor = entries[2].text;
    std::vector<std::string> fields;
    for (std::string field; SplitQuotedToken(cursor, ',', field);)
        fields.push_back(field);
    // Comma and quotes survive in the name because the field was quoted on writing. The CR and the
    // LF of the missing-log list each became a space, hence two spaces before ex2.log.
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "10:15 06/01/26",
                          "Analysis successful, but the following log files were not retrieved:    ex1.log,  ex2.log",
                          "Analyze log files", "Logs, \"daily\""}));

    // Read without skipping, the hidden line comes with its text and no event's id.
    const std::vector<Entry> all = read(false);
    ASSERT_EQ(all.size(), 5u);
    // Index 2 follows file order: ids 1 and 3, the hidden line, then the appended 5 and 6.
    EXPECT_EQ(all[2], (Entry{kHiddenEventLine, "hidden"}));
}

TEST_F(EventLogFile, HidingMarksOnlyOneEventsLines)
{
    AppendEventLog(0x2a, "a");
    AppendEventLog(0x2b, "b");
    AppendEventLog(0x2a, "c");
    AppendEventLog(kNoEventId, "dial-up");
    const std::string before = testsupport::readFile(GetEventLogPath());
    HideEventHistory(0x2a);
    const std::string after = testsupport::readFile(GetEventLogPath());
    // The star replaces the first hex digit in place, so the file keeps its length and later lines
    // keep their positions.
    EXPECT_EQ(after, "*000002a,a\n0000002b,b\n*000002a,c\n000fffff,dial-up\n");
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(read(true), (std::vector<Entry>{{0x2b, "b"}, {0xFFFFF, "dial-up"}}));
    // Hiding again must leave the already marked lines unchanged.
    HideEventHistory(0x2a);
    EXPECT_EQ(testsupport::readFile(GetEventLogPath()), after);

    // The line position is that of the returned line.
    EventLogStream log = OpenEventLog(EventLogMode::Read);
    std::string text;
    std::int64_t position = -5;
    EXPECT_EQ(ReadEventLogLine(log.get(), text, true, &position), 0x2b);
    // The hidden first line takes 11 bytes: eight for the id, then comma, letter and newline. The
    // skipped line's position 0 must not be reported.
    EXPECT_EQ(position, 11);
}

TEST(EventLogFailures, AnUnopenableLogIsSilent)
{
    // Folders can't be created under /proc, so opening the log and creating the events folder both
    // fail.
    testsupport::ScopedEnv data("XDG_DATA_HOME", "/proc/no-such-folder");
    AppendEventLog(1, "lost");
    EXPECT_EQ(OpenEventLog(EventLogMode::Read), nullptr);
    std::string text = "kept";
    EXPECT_EQ(ReadEventLogLine(nullptr, text, true), kEventLogEnd);
    EXPECT_EQ(text, "kept");
    HideEventHistory(1);
    EXPECT_EQ(EventLogPosition(nullptr), 0);
    SeekEventLog(nullptr, 10);
    EXPECT_FALSE(InitEventsFolder());
}

TEST(EventLogFields, SplittingAndJoining)
{
    // Repeated separators count as one, but a leading separator or an unclosed quote ends the
    // splitting. In a quoted field a doubled quote means one quote; quotes inside an unquoted
    // field stay in the text and still shield the comma between them.
    struct {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {"\"abc\",x", {"abc", "x"}},
        {"abc,x", {"abc", "x"}},
        {"a,,,b", {"a", "b"}},
        {"\"abc", {}},
        {"", {}},
        {",x", {}},
        {"\"a,b\"\"c\",d", {"a,b\"c", "d"}},
        {"x\"y,z\"w,v", {"x\"y,z\"w", "v"}},
        {"a,\"open", {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string_view cursor = c.line;
        std::vector<std::string> fields;
        for (std::string field; SplitQuotedToken(cursor, ',', field);)
            fields.push_back(field);
        EXPECT_EQ(fields, c.fields);
    }

    // Only fields holding a comma or a quote get quoted. Splitting restores each field except the
    // line break, which stays two spaces.
    const std::string joined = JoinEventLogFields({"plain", "a,b", "say \"hi\"", "odd \" quote,", "line\r\nbreak"});
    EXPECT_EQ(joined, "plain,\"a,b\",\"say \"\"hi\"\"\",\"odd \"\" quote,\",line  break");
    std::string_view cursor = joined;
    std::vector<std::string> fields;
    for (std::string field; SplitQuotedToken(cursor, ',', field);)
        fields.push_back(field);
    EXPECT_EQ(fields, (std::vector<std::string>{"plain", "a,b", "say \"hi\"", "odd \" quote,", "line  break"}));
}

}  // namespace
