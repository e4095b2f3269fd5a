/*
 * Exercises the monitor's view logic against real files: report pages, result texts, the event
 * log, stored preferences and the autostart entry. The tests share a fixture that starts with a
 * deleted log and an empty global event list, and gives them a temporary folder for their own
 * files. Most inputs are finished events built by one helper, which a test then adjusts before
 * asking the code for buttons, text or rows. The log, the settings and the event list outlive a
 * single test, so the order of setup, seeding and checking matters.
 */
#include "ActiveTaskArray.h"
#include "DetailsRules.h"
#include "EventFolders.h"
#include "EventLog.h"
#include "EventLogRows.h"
#include "MonitorCommands.h"
#include "MonitorSettings.h"
#include "MonitorSnapshot.h"
#include "MonitorTimers.h"
#include "Preferences.h"
#include "ResultsContent.h"
#include "ScheduleInfo.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

// Initialised at namespace scope, so the call runs before main and therefore before the first
// test. Nothing reads the pointer, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const g_store = testsupport::isolateWholeProgram();

// gtest builds a new fixture object for each test, so m_dir starts fresh, while the log and
// g_eventList are shared state that has to be reset by hand.
class ViewFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs on without its
        // events folder.
        ASSERT_TRUE(InitEventsFolder());
        DeleteEventLog();
        g_eventList.clear();
    }
    // Releases the events a test moved into the global list, so they do not reach the next test.
    void TearDown() override { g_eventList.clear(); }

    testsupport::TempDir m_dir;
};

// A finished event of the type with the result, reporting into the folder.
std::unique_ptr<CScheduleInfo> Finished(int type, int result, const fs::path& folder)
{
    auto event = std::make_unique<CScheduleInfo>();
    event->m_nEventType = type;
    event->m_nResult = result;
    // Both times are non-zero, which makes the event count as finished; a test that needs an
    // unfinished one sets m_tLastFinished back to 0.
    event->m_tLastStarted = 1700000000;
    event->m_tLastFinished = 1700000100;
    event->m_bReportToFolder = 1;
    event->m_strConfirmedReportFolder = folder.string();
    return event;
}

TEST_F(ViewFiles, DetailsOfferOnlyTheTargetsThatAreThere)
{
    const fs::path desktop = m_dir / "varlo-desktop";
    writeFile(desktop, "#!/bin/sh\n");
    fs::permissions(desktop, fs::perms::owner_all);
    const fs::path withSummary = m_dir / "summary";
    const fs::path withOldSummary = m_dir / "oldsummary";
    const fs::path withComparison = m_dir / "comparison";
    const fs::path empty = m_dir / "empty";
    // The folder named empty is created but gets no page, which separates a missing page from a
    // missing folder.
    for (const fs::path& folder : {withSummary, withOldSummary, withComparison, empty})
        fs::create_directories(folder);
    writeFile(withSummary / "summary.html", "<html/>");
    writeFile(withOldSummary / "summary.htm", "<html/>");
    writeFile(withComparison / "comparison.htm", "<html/>");

    // A button can be shown yet disabled, so {true, false} differs from {false, false}. The page
    // looked for depends on the type: type 3 in the folder that holds summary.html gets a disabled
    // view button, because it wants comparison.htm. Result 18 also disables that button although
    // the page exists, and result 4 hides both.
    struct Case {
        const char* what;
        int type, result;
        fs::path folder;
        bool finished, siteMap, desktopThere;
        DetailsButton analyze, viewHtml;
        fs::path page;
    } cases[] = {
        {"never finished", 2, 0, withSummary, false, true, true, {false, false}, {false, false}, {}},
        {"analysis with report", 2, 0, withSummary, true, true, true, {true, true}, {true, true},
         withSummary / "summary.html"},
        {"analysis, page of the older name", 2, 1, withOldSummary, true, true, true, {true, true}, {true, true},
         withOldSummary / "summary.htm"},
        {"analysis without a page", 2, 0, empty, true, true, true, {true, true}, {true, false}, {}},
        {"analysis, connection lost", 2, 18, withSummary, true, true, true, {true, true}, {true, false}, {}},
        {"analysis without site map", 2, 0, withSummary, true, false, true, {true, false}, {true, true},
         withSummary / "summary.html"},
        {"analysis without desktop program", 2, 0, withSummary, true, true, false, {true, false}, {true, true},
         withSummary / "summary.html"},
        {"analysis that failed", 2, 4, withSummary, true, true, true, {false, false}, {false, false}, {}},
        {"comparison", 3, 0, withComparison, true, true, true, {false, false}, {true, true},
         withComparison / "comparison.htm"},
        {"comparison without its page", 3, 0, withSummary, true, true, true, {false, false}, {true, false}, {}},
        {"server check", 1, 0, withSummary, true, true, true, {false, false}, {false, false}, {}},
    };
    for (const Case& c : cases) {
        auto event = Finished(c.type, c.result, c.folder);
        if (!c.finished)
            event->m_tLastFinished = 0;
        // The event computes the path itself, so the map lies exactly where the decision will look
        // for it.
        if (c.siteMap)
            writeFile(event->SiteMapPath(), "map");
        // The path "missing" is never created, which stands for a desktop program that is not
        // installed.
        const DetailsButtons buttons =
            DecideDetailsButtons(*event, c.desktopThere ? desktop.string() : (m_dir / "missing").string());
        EXPECT_EQ(buttons.analyze.shown, c.analyze.shown) << c.what;
        EXPECT_EQ(buttons.analyze.enabled, c.analyze.enabled) << c.what;
        EXPECT_EQ(buttons.viewHtml.shown, c.viewHtml.shown) << c.what;
        EXPECT_EQ(buttons.viewHtml.enabled, c.viewHtml.enabled) << c.what;
        // The expected page is empty in every case whose view button is not enabled, so a disabled
        // button leaves no path behind.
        EXPECT_EQ(buttons.reportPage, c.page.string()) << c.what;
        // "Analysis without site map" has the same type, result and folder as "analysis with
        // report", so a map left over could wrongly enable its analyze button. Removing a file
        // that was not written is no error.
        fs::remove(event->SiteMapPath());
    }

    auto counted = Finished(2, 0, empty);
    counted->m_nSuccesses = 3;
    counted->m_nWarnings = 2;
    counted->m_nFailures = 1;
    // The total is not stored but summed: 3 + 2 + 1 = 6.
    EXPECT_EQ(DetailsCountsText(*counted), "Total checks completed: 6\nSuccesses: 3\nWarnings: 2\nFailures: 1\n");
}

TEST_F(ViewFiles, ResultsShowAnAnalysisFileOrTheLongMessage)
{
    auto analysis = Finished(kEventAnalyzeSite, kResultSuccess, m_dir.path());
    auto comparison = Finished(kEventCompareSites, kResultSuccess, m_dir.path());
    std::string longMessage;
    // The comparison supplies the expected message for both events, which works because both carry
    // the same result.
    ASSERT_TRUE(comparison->GetLongResultText(longMessage));

    // Without its file the analysis shows its message too.
    ResultsContent content = ChooseResultsContent(*analysis);
    EXPECT_FALSE(content.fixedPitch);
    EXPECT_EQ(content.text, longMessage);

    // Tabs and CRLF line ends must come back unchanged, since the text is compared whole.
    const std::string report = "Pages checked:\t12\r\nBroken links:\t0\r\n";
    writeFile(analysis->ResultTextPath(), report);
    // The comparison gets a result file as well, to prove that the choice depends on the event
    // type and not just on the file being there.
    writeFile(comparison->ResultTextPath(), report);
    content = ChooseResultsContent(*analysis);
    EXPECT_TRUE(content.fixedPitch);
    EXPECT_EQ(content.text, report);
    content = ChooseResultsContent(*comparison);
    EXPECT_FALSE(content.fixedPitch);
    EXPECT_EQ(content.text, longMessage);
}

TEST_F(ViewFiles, HistoryListsAnEventsVisibleLinesNewestFirst)
{
    // SetUp has deleted the log, so these two calls show that no log reads as no rows.
    EXPECT_TRUE(ReadEventHistoryRows(1).empty());
    EXPECT_TRUE(ReadEventLogRows().empty());

    AppendEventLog(1, "12/01/2026 10:00:00,Starting,Analyze a site,Home");
    // The quotes keep the comma inside one field; the row read back holds Tools, old without them.
    AppendEventLog(2, "12/01/2026 10:01:00,Starting,Launch an application,\"Tools, old\"");
    AppendEventLog(1, "12/01/2026 10:05:00,Success,Analyze a site,Home");
    // Hiding affects the lines event 1 has so far. Those appended to it afterwards are visible
    // again.
    HideEventHistory(1);
    AppendEventLog(1, "12/02/2026 10:00:00,Starting,Analyze a site,Home");
    AppendEventLog(1, "12/02/2026 10:09:00,\"Warning, 3 broken links\",Analyze a site,Home");
    AppendEventLog(kNoEventId, "12/02/2026 11:00:00,Connection established,Dial-up connection,");

    using Two = std::array<std::string, 2>;
    // A history row keeps the first two fields of a line, the time and the status, in reverse
    // order of appending.
    EXPECT_EQ(ReadEventHistoryRows(1), (std::vector<Two>{{"12/02/2026 10:09:00", "Warning, 3 broken links"},
                                                          {"12/02/2026 10:00:00", "Starting"}}));
    EXPECT_TRUE(ReadEventHistoryRows(3).empty());

    using Four = std::array<std::string, 4>;
    // The full log ignores hiding and event ids, so all six lines appear. Newest first puts the
    // second line appended at index 4 and the first at index 5.
    const auto all = ReadEventLogRows();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0], (Four{"12/02/2026 11:00:00", "Connection established", "Dial-up connection", ""}));
    EXPECT_EQ(all[1], (Four{"12/02/2026 10:09:00", "Warning, 3 broken links", "Analyze a site", "Home"}));
    EXPECT_EQ(all[4], (Four{"12/01/2026 10:01:00", "Starting", "Launch an application", "Tools, old"}));
    EXPECT_EQ(all[5][1], "Starting");  // hidden, still listed
}

TEST_F(ViewFiles, PreferencesRefuseBadSoundsAndStoreNothingThen)
{
    const fs::path wav = m_dir / "alarm.WAV";
    const fs::path mp3 = m_dir / "alarm.mp3";
    // Four bytes are enough for the file to be accepted below, so the check looks at the name and
    // at existence, not at the audio.
    writeFile(wav, "RIFF");
    writeFile(mp3, "ID3");
    const std::string missing = "The sound file you specified does not exist. Please enter a valid name";
    const std::string notWav = "Please select a file with \".wav\" extension";

    // stored is the sound path already saved, and an empty refusal means the choice is accepted. A
    // bare name without a file passes if it equals the stored one: chime.wav passes, bell.wav does
    // not. With a slash in it, even the stored path must exist.
    struct Case {
        const char* what;
        bool playSound, playDefault;
        std::string path, stored, refusal;
    } cases[] = {
        {"default sound, no path", true, true, "", "", ""},
        {"no sound", false, false, "", "", ""},
        {"empty path", true, false, "", "", "Please enter a sound file location"},
        {"upper-case .WAV", true, false, wav.string(), "", ""},
        {"mp3", true, false, mp3.string(), "", notWav},
        {"missing file", true, false, (m_dir / "gone.wav").string(), "", missing},
        {"stored bare name", true, false, "chime.wav", "chime.wav", ""},
        {"other bare name", true, false, "bell.wav", "chime.wav", missing},
        {"stored path is no name", true, false, "/x/chime.wav", "/x/chime.wav", missing},
    };
    for (const Case& c : cases) {
        MonitorPreferenceChoice choice;
        choice.playSound = c.playSound;
        choice.playDefault = c.playDefault;
        choice.soundPath = c.path;
        EXPECT_EQ(CheckPreferences(choice, c.stored), c.refusal) << c.what;
    }

    // A refused OK stores nothing: not the flags, not the start-up entry.
    ASSERT_TRUE(WriteMonitorProfileInt(kMonitorSettingsSection, "PlayDefault", 1));
    ASSERT_TRUE(WriteMonitorProfileString(kMonitorSettingsSection, "FailureSound", ""));
    fs::remove(AutostartEntryPath());
    MonitorPreferenceChoice refused;
    refused.playSound = true;
    refused.playDefault = false;
    refused.soundPath = mp3.string();
    refused.highPriority = true;
    refused.startAtLogin = true;
    EXPECT_EQ(SavePreferences(refused, "/opt/varlo/bin/varlo-monitor"), notWav);
    // The fallback -1 differs from the seeded 1, so a lost key cannot pass for a kept one.
    EXPECT_EQ(MonitorProfileInt(kMonitorSettingsSection, "PlayDefault", -1), 1);
    EXPECT_EQ(MonitorProfileInt(kMailPrefsSection, "SendHighPriority", 0), 0);
    EXPECT_FALSE(fs::exists(AutostartEntryPath()));
    EXPECT_FALSE(MonitorPreferenceChoice::Load().startAtLogin);
}

TEST_F(ViewFiles, StartAtLoginWritesAndRemovesTheAutostartEntry)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Must come before the next check, because building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(AutostartEntryPath(), std::string(config) + "/autostart/varlo-monitor.desktop");

    MonitorPreferenceChoice choice;
    choice.playSound = true;
    choice.playDefault = false;
    choice.soundPath = (m_dir / "ok.wav").string();
    writeFile(choice.soundPath, "RIFF");
    choice.startAtLogin = true;
    // The space, the dollar and the percent sign each need their own treatment in an Exec line.
    const std::string program = "/opt/my $apps/100%/varlo-monitor";
    ASSERT_EQ(SavePreferences(choice, program), "");
    const std::string entry = readFile(AutostartEntryPath());
    // In the file the dollar follows two backslashes: quoting adds one, and the escaping of string
    // values doubles it. The percent sign is doubled because a single one starts a field code.
    // -hide stays outside the quotes as a separate argument.
    EXPECT_NE(entry.find("\nExec=\"/opt/my \\\\$apps/100%%/varlo-monitor\" -hide\n"), std::string::npos) << entry;
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    const MonitorPreferenceChoice loaded = MonitorPreferenceChoice::Load();
    EXPECT_TRUE(loaded.startAtLogin);
    EXPECT_FALSE(loaded.playDefault);
    EXPECT_EQ(loaded.soundPath, choice.soundPath);

    choice.startAtLogin = false;
    ASSERT_EQ(SavePreferences(choice, program), "");
    EXPECT_FALSE(fs::exists(AutostartEntryPath()));

    // Two passes again: the quote and the backtick get one backslash, which becomes two, while the
    // backslash itself becomes two and then four.
    EXPECT_EQ(QuoteExecArgument("a\"b`c\\d"), "\"a\\\\\"b\\\\`c\\\\\\\\d\"");
}

TEST_F(ViewFiles, SnapshotCopiesRowsWithTheirFacts)
{
    // A fixed time keeps the snapshot independent of when the test runs.
    class FixedClock final : public MonitorClock {
    public:
        std::int64_t Now() const override { return 1700000000; }
    } clock;
    CActiveTaskArray tasks;
    CMonitorTimers timers(clock, tasks);
    CMonitorCommands commands(timers);

    auto never = std::make_unique<CScheduleInfo>();
    never->m_strName = "Never run";
    never->m_nEventType = kEventCheckServer;
    never->m_strSite = "http://example.com/";
    // The negated kind keeps the schedule but marks it as disabled, which gives hasSchedule true
    // with enabled false below.
    never->m_nScheduleKind = -kScheduleInterval;
    never->m_nInterval = 1;
    auto launch = Finished(kEventLaunch, kResultStopped, m_dir.path());
    launch->m_strName = "Tools";
    launch->m_launch.m_strProgramPath = "/usr/bin/tool";
    // The list takes ownership, so never and launch are null from here on. The push order decides
    // the row index.
    g_eventList.push_back(std::move(never));
    g_eventList.push_back(std::move(launch));

    const MonitorSnapshot snapshot = TakeMonitorSnapshot(timers, commands);
    ASSERT_EQ(snapshot.rows.size(), 2u);
    const MonitorRow& first = snapshot.rows[0];
    EXPECT_EQ(first.cells[0], "Never run");
    EXPECT_EQ(first.cells[4], "Never");
    EXPECT_EQ(first.cells[5], "Never");
    EXPECT_TRUE(first.hasSchedule);
    EXPECT_FALSE(first.enabled);
    EXPECT_FALSE(first.hasDetails);
    EXPECT_FALSE(first.running);
    const MonitorRow& second = snapshot.rows[1];
    EXPECT_EQ(second.index, 1u);
    EXPECT_EQ(second.cells[1], "/usr/bin/tool");
    // Compared through the same formatter, so the check does not depend on the local time zone or
    // date format.
    EXPECT_EQ(second.cells[4], FormatEventTime(1700000000));
    EXPECT_TRUE(second.hasDetails);  // stopped by the user
    EXPECT_FALSE(second.hasSchedule);
    EXPECT_EQ(second.image, ResultImage(kResultStopped));
}

} // namespace
