/*
 * Checks what a scheduled event does after a run: exit codes become results, counters and
 * checksums, details are read from the result text, and history entries go to the event log. It
 * also checks the names of the event's working files and which files get deleted. The tests share
 * a fixture whose event has a fixed id, and the file paths derive from that id. Typically a test
 * writes files at those paths, calls one method, and then inspects the event's fields or the disk.
 */
#include "EventFolders.h"
#include "EventLog.h"
#include "EventTestSupport.h"
#include "ScheduleInfo.h"
#include "WorkFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using eventtest::At;
using eventtest::Zone;

class EventResults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitEventsFolder());
        // The id differs between hex (2a) and decimal (42), so file names show which form was
        // used.
        m_event.m_dwEventId = 0x2a;
    }

    // The path depends on the id, so this relies on SetUp having set it.
    void writeResultText(const std::string& text) { testsupport::writeFile(m_event.ResultTextPath(), text); }

    testsupport::IsolatedEnvironment m_env;
    CScheduleInfo m_event;
};

TEST_F(EventResults, ExitCodesGiveResultsAndCounters)
{
    // Codes 0 and 103 both count as success and 104 is the only warning. Codes outside the known
    // ones, here 99 and -1, give result 7 and raise no counter.
    struct {
        int exitCode;
        int result;
        int successes, warnings, failures;
    } cases[] = {
        {0, 0, 1, 0, 0},     {103, 0, 1, 0, 0},  {104, 1, 0, 1, 0},  {100, 4, 0, 0, 1},  {101, 5, 0, 0, 1},
        {102, 6, 0, 0, 1},   {105, 11, 0, 0, 1}, {106, 10, 0, 0, 1}, {107, 13, 0, 0, 1}, {108, 15, 0, 0, 1},
        {109, 16, 0, 0, 1},  {110, 17, 0, 0, 1}, {111, 18, 0, 0, 1}, {99, 7, 0, 0, 0},   {-1, 7, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        // A new event per row starts the counters at zero, so one call can raise at most one of
        // them to 1.
        CScheduleInfo event;
        event.m_nEventType = kEventCheckServer;
        event.SetResultFromCode(c.exitCode);
        EXPECT_EQ(event.m_nResult, c.result);
        EXPECT_EQ(event.m_nSuccesses, c.successes);
        EXPECT_EQ(event.m_nWarnings, c.warnings);
        EXPECT_EQ(event.m_nFailures, c.failures);
        // Comparing the flag with the failure count works because both are 0 or 1 here.
        EXPECT_EQ(event.m_bUnseenFailure, c.failures);
    }
    // A successful run leaves an unseen failure as it was.
    m_event.m_bUnseenFailure = 1;
    m_event.SetResultFromCode(0);
    EXPECT_EQ(m_event.m_bUnseenFailure, 1);
}

TEST_F(EventResults, ChecksumSkipsTheHeaderLine)
{
    m_event.m_nEventType = kEventAnalyzeSite;
    m_event.m_dwChecksum = 11;
    writeResultText("Report of Monday\nabc");
    m_event.SetResultFromCode(104);
    EXPECT_EQ(m_event.m_dwPreviousChecksum, 11u);
    // The old sum 11 moves to the previous checksum, and the new one adds the bytes after the
    // first line: 97 + 98 + 99 = 294.
    EXPECT_EQ(m_event.m_dwChecksum, static_cast<std::uint32_t>('a' + 'b' + 'c'));

    // A text without a line after its header sums to 0. CRLF counts as a bare newline, so both x
    // and y rows give 120 + 10 + 121 = 251. Bytes are added unsigned: two of 0xff make 510, not
    // -2.
    const struct {
        const char* text;
        std::uint32_t sum;
    } cases[] = {
        {"header only\n", 0},
        {"header only", 0},
        {"another header\r\nabc", 'a' + 'b' + 'c'},
        {"h\nx\r\ny", 'x' + '\n' + 'y'},
        {"h\nx\ny", 'x' + '\n' + 'y'},
        {"h\n\xff\xff", 510},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeResultText(c.text);
        m_event.UpdateResultChecksum();
        EXPECT_EQ(m_event.m_dwChecksum, c.sum);
    }
    fs::remove(m_event.ResultTextPath());
    m_event.UpdateResultChecksum();
    // A missing result text gives 0 rather than keeping the last sum.
    EXPECT_EQ(m_event.m_dwChecksum, 0u);

    // Exit code 0, or another type of event, clears both.
    m_event.m_dwChecksum = m_event.m_dwPreviousChecksum = 5;
    m_event.SetResultFromCode(0);
    EXPECT_EQ(m_event.m_dwChecksum, 0u);
    EXPECT_EQ(m_event.m_dwPreviousChecksum, 0u);
}

TEST_F(EventResults, DetailsComeFromTheResultText)
{
    // The explicit length of 24 keeps the embedded null byte and the word after it; a plain
    // literal would end at the null. The details must stop there too.
    writeResultText(std::string("first line\nsecond\0hidden", 24));
    std::string text = "old";
    m_event.m_nEventType = kEventAnalyzeSite;
    m_event.m_nResult = kResultWarning;
    EXPECT_TRUE(m_event.ReadResultDetails(text));
    EXPECT_EQ(text, "first line\nsecond");
    // These results have no details even though the file exists, and the caller's old text is
    // emptied.
    for (int result : {2, 3, 8, 9}) {
        m_event.m_nResult = result;
        EXPECT_FALSE(m_event.ReadResultDetails(text));
        EXPECT_EQ(text, "");
    }
    // Result 9 alone already gave false, so it is replaced before the event type is tested.
    m_event.m_nResult = kResultSuccess;
    for (int type : {kEventCheckServer, kEventAnalyzeLogs}) {
        m_event.m_nEventType = type;
        EXPECT_FALSE(m_event.ReadResultDetails(text));
    }
    m_event.m_nEventType = kEventCompareSites;
    // With the file gone the call fails and leaves the text empty.
    fs::remove(m_event.ResultTextPath());
    EXPECT_FALSE(m_event.ReadResultDetails(text));
    EXPECT_EQ(text, "");
}

TEST_F(EventResults, HistoryEntriesCarryStatusTypeAndName)
{
    // Time zone and locale are fixed because the entry's time is compared as literal text.
    Zone zone("UTC");
    testsupport::ScopedEnv locale("LC_ALL", "C");
    m_event.m_strName = "Home";
    m_event.m_nEventType = kEventAnalyzeSite;
    m_event.m_nResult = kResultSuccess;
    // Set so that the comparison of the whole log would fail if the password reached an entry.
    m_event.m_ftp.m_strPassword = "ftp-secret";
    m_event.AddHistoryEntry(kStatusStarting, At("2026-06-01 10:15 +0000"));
    // For kStatusDone the entry shows the text of m_nResult, here Success; the other two statuses
    // have their own wording whatever the result is.
    m_event.AddHistoryEntry(kStatusDone, At("2026-06-01 10:20 +0000"));
    m_event.AddHistoryEntry(kStatusNotCompleted, At("2026-06-01 10:25 +0000"));
    const std::string log = testsupport::readFile(GetEventLogPath());
    EXPECT_EQ(log, "0000002a,10:15 06/01/26,Starting,Analyze site,Home\n"
                   "0000002a,10:20 06/01/26,Success,Analyze site,Home\n"
                   "0000002a,10:25 06/01/26,Task execution was not completed,Analyze site,Home\n");
}

TEST_F(EventResults, WorkingFilesAreNamedByIdAndDeletedWithTheEvent)
{
    const std::string folder = GetEventsFolder();
    EXPECT_EQ(m_event.SiteMapPath(), folder + "~t2a.vts");
    // This name alone uses the decimal id; the others use hex. Names are appended straight to the
    // folder, which therefore must end in a separator.
    EXPECT_EQ(m_event.ResultTextPath(), folder + "~t42.txt");
    EXPECT_EQ(m_event.RecoveryFilePath(1), folder + "~t2a-1.rec");
    EXPECT_EQ(m_event.ReportPagePath(), folder + "~t2a.htm");
    // The suffix goes between the id and the extension.
    EXPECT_EQ(m_event.ReportPagePath("_d"), folder + "~t2a_d.htm");
    EXPECT_EQ(m_event.FileListPath(), folder + "~t2a.tsl");

    const std::vector<std::string> reports = {m_event.ReportPagePath(), m_event.ReportPagePath("_a"),
                                              m_event.ReportPagePath("_d"), m_event.ReportPagePath("_m")};
    const std::vector<std::string> others = {m_event.SiteMapPath(), m_event.ResultTextPath(),
                                             m_event.RecoveryFilePath(0), m_event.RecoveryFilePath(1),
                                             m_event.FileListPath()};
    // Belongs to id 0x2b, so it shows that deletion doesn't reach another event's files.
    const std::string neighbour = folder + "~t2b.vts";
    // With the flag at 1 the report pages must stay while the other files go; at 0 all of them go.
    // Each round writes the files anew, so the first round's deletions don't affect the second.
    for (int reportToFolder : {1, 0}) {
        SCOPED_TRACE(reportToFolder);
        for (const auto& file : reports)
            testsupport::writeFile(file, "x");
        for (const auto& file : others)
            testsupport::writeFile(file, "x");
        testsupport::writeFile(neighbour, "x");
        m_event.m_bReportToFolder = reportToFolder;
        m_event.DeleteWorkingFiles();
        for (const auto& file : others)
            EXPECT_FALSE(fs::exists(file)) << file;
        for (const auto& file : reports)
            EXPECT_EQ(fs::exists(file), reportToFolder == 1) << file;
        EXPECT_TRUE(fs::exists(neighbour));
    }
    m_event.DeleteWorkingFiles();  // nothing left to delete
}

TEST_F(EventResults, ListedFilesAreDeletedOnlyInsideTheMonitorsFolders)
{
    const fs::path events = GetEventsFolder();
    const fs::path temp = GetTempWorkFolder();
    // The fixture only prepares the events folder, so the temporary one is created here.
    fs::create_directories(temp);
    const fs::path outside = m_env.root() / "outside";
    fs::create_directories(outside);
    fs::path deep = events / "logs";
    // Nesting makes the whole path exceed 300 characters while each folder name stays short, which
    // proves that long list lines are used in full.
    while (deep.native().size() < 300)
        deep /= "level-of-a-deep-folder";
    fs::create_directories(deep);

    const fs::path inEvents = events / "ex1.log";
    const fs::path inTemp = temp / "ex2.log";
    const fs::path longPath = deep / "ex3.log";
    const fs::path foreign = outside / "keep.txt";
    const fs::path link = events / "link.log";
    const fs::path folder = events / "folder";
    for (const fs::path& file : {inEvents, inTemp, longPath, foreign})
        testsupport::writeFile(file, "x");
    // The link lies in the events folder but leads outside, so neither it nor its target may be
    // deleted.
    fs::create_symlink(foreign, link);
    fs::create_directories(folder);

    // The list mixes CRLF and LF endings, an empty line, a relative path, a path that starts in
    // the events folder and climbs out with dot-dot, and a last line for a missing file with no
    // line end. Entries that can't be deleted must not stop the rest.
    const std::string list = inEvents.native() + "\r\n" + inTemp.native() + "\n" + longPath.native() + "\n" +
                             foreign.native() + "\n" + link.native() + "\n" + folder.native() + "\n" +
                             (events / ".." / ".." / "outside" / "keep.txt").native() + "\n" + "outside/keep.txt\n" +
                             "\n" + (events / "missing.log").native();
    testsupport::writeFile(m_event.FileListPath(), list);
    m_event.DeleteListedFiles();

    EXPECT_FALSE(fs::exists(inEvents));
    EXPECT_FALSE(fs::exists(inTemp));
    EXPECT_FALSE(fs::exists(longPath));
    EXPECT_TRUE(fs::exists(foreign));
    // Tests the link itself; exists would follow it and report on the target instead.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_directory(folder));
    // The list is removed as well, even though some of its entries were left in place.
    EXPECT_FALSE(fs::exists(m_event.FileListPath()));

    m_event.DeleteListedFiles();  // no list: nothing happens
    EXPECT_TRUE(fs::exists(foreign));
}

}  // namespace
