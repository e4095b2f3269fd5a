// Engine runs of the monitor against the engine server on a private bus and a site on a
// loopback nginx: an analysis due seconds ahead with its map, problem report and HTML
// reports; comparisons of stored maps named with date macros and of a scanned side; the
// engine server killed in the middle of a scan, and the scan resumed from its recovery file;
// the successors of a run in list order.

#include "ActiveTaskArray.h"
#include "EngineRuns.h"
#include "EngineTask.h"
#include "EventFolders.h"
#include "EventLog.h"
#include "FixtureSite.h"
#include "LoopbackPeers.h"
#include "MonitorController.h"
#include "MonitorSettings.h"
#include "NginxPeer.h"
#include "Patience.h"
#include "PrivateBus.h"
#include "StartupParms.h"
#include "TestEnvironment.h"

#include "CrandleClient.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Already multiplied by the patience factor. AwaitEnd uses it as its default and does not scale
// limits again, so callers with a limit of their own multiply it themselves.
constexpr auto kRunLimit = 120s * testsupport::kPatienceFactor;

// A site of pages on nginx; slow serves each page at about a second.
struct SiteOnNginx {
    // The server is set up first, with its speed limit, and the pages are then written into the
    // folder it serves.
    explicit SiteOnNginx(std::size_t pages, bool slow = false)
        : peer(Options(slow))
    {
        testsupport::FixtureSiteOptions options;
        options.pages = pages;
        // At the slow rate of 2500 bytes a second, 3000 bytes of filler alone take 3000 / 2500 =
        // 1.2 seconds a page.
        options.fillerBytes = slow ? 3000 : 600;
        testsupport::FixtureSite(options).write(peer.www());
    }
    // Static because it is called while the peer member is still being built and must not touch
    // the object.
    static loopback::NginxPeer::Options Options(bool slow)
    {
        loopback::NginxPeer::Options options;
        // The limit is set on "/", so it covers the whole site. nginx counts limit_rate in bytes
        // per second for each response.
        if (slow)
            options.locations.push_back({"/", {"limit_rate 2500"}, {}});
        return options;
    }
    loopback::NginxPeer peer;
};

// The yyMMdd text of a day relative to today.
std::string DayText(int daysFromToday)
{
    const std::time_t when = std::time(nullptr) + daysFromToday * 86400;
    std::tm local{};
    localtime_r(&when, &local);
    char text[16];
    std::strftime(text, sizeof text, "%y%m%d", &local);
    return text;
}

void WriteScript(const fs::path& file, const std::string& text)
{
    testsupport::writeFile(file, "#!/bin/sh\n" + text);
    // The monitor launches the script as a program, so it needs the execute bit as well as its
    // first line.
    chmod(file.c_str(), 0700);
}

// Runs a real controller thread and a real engine server on a bus of the test's own. The event
// list and the tasks belong to the controller's thread once it has started, so the helpers reach
// them through Call; a test that reads an event's fields directly would race with a run.
class EngineRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitEventsFolder());
        // Registers the engine server so that it can be found and started. This has to happen
        // inside the isolated environment and before Open.
        const std::string command = std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        m_controller = std::make_unique<CMonitorController>(m_clock, m_tasks);
        // The engine runs are attached and opened before the controller's thread starts, so the
        // first event that comes due already finds them.
        m_runs = std::make_unique<CEngineRuns>(*m_controller);
        std::string message;
        ASSERT_TRUE(m_runs->Open(message)) << message;
        ASSERT_TRUE(m_controller->Start([this] { m_controller->Timers().ScheduleNextEvent(); }, message)) << message;
    }
    void TearDown() override
    {
        if (m_controller) {
            m_controller->Call([this] {
                // Set before the tasks are deleted, so that no successor starts from a run that
                // ends here.
                m_tasks.SetClosing();
                for (CActiveTask* task : m_tasks.RunningTasks())
                    m_tasks.DeleteTask(task);
            });
            m_controller->Quit();
            // Once the thread has ended, nothing uses the runs and the event list any more, and
            // they can be taken down from this thread.
            m_controller->Join();
        }
        // The runs were built on a reference to the controller, so they go first.
        m_runs.reset();
        m_controller.reset();
        g_eventList.clear();
    }

    // Adds an event made by fill; it starts when its schedule says.
    CScheduleInfo* Add(const std::function<void(CScheduleInfo&)>& fill)
    {
        // Works on the controller's thread, which owns the event list. The returned pointer is for
        // fields read through Call and is good until the event is deleted.
        return m_controller->Call([&] {
            auto event = std::make_unique<CScheduleInfo>();
            // Set before fill runs, so a test can still choose another rule.
            event->m_nMailRule = 0;
            fill(*event);
            CScheduleInfo* raw = event.get();
            // An EXPECT, because ASSERT returns without a value and cannot be used in a function
            // that returns a pointer.
            EXPECT_TRUE(m_controller->Commands().AddEvent(std::move(event)).done);
            return raw;
        });
    }
    static void Settings(CEventSite& block, const std::string& start, const std::function<void(CStartupParms&)>& more = {})
    {
        CStartupParms parameters;
        parameters.m_sStartURI = start;
        // Works from the start address, so it has to follow the line that sets it.
        parameters.DeriveHomePageType();
        parameters.m_nThreads = 2;
        // Runs last, so a test can override the values set above, the thread count included.
        if (more)
            more(parameters);
        ASSERT_TRUE(block.StoreSettings(parameters));
    }
    // Adds an analysis of a site with its settings, not scheduled.
    CScheduleInfo* AddAnalysis(const std::string& name, const std::string& start)
    {
        return Add([&](CScheduleInfo& event) {
            event.m_strName = name;
            event.m_nEventType = kEventAnalyzeSite;
            event.m_strSite = start;
            // Reads the site from the event, so m_strSite must be filled in before this line.
            Settings(event.m_siteSettings, event.m_strSite);
        });
    }
    // Starts the last event of the list now; the bus name and object path of its engine.
    bool StartNowAndFindEngine(CScheduleInfo* analysis, std::string& server, std::string& path)
    {
        // Start and lookup share one call, so the run cannot be reaped between them. The event
        // must be the newest in the list, as the start goes by the last index while the lookup
        // goes by id.
        return m_controller->Call([&] {
            if (!m_controller->Commands().StartNow(g_eventList.size() - 1).done)
                return false;
            // Gives null both when the event has no task and when its task is of another kind; the
            // next line handles the two alike.
            auto* task = dynamic_cast<CEngineTask*>(m_tasks.FindTask(analysis->m_dwEventId));
            if (!task || !task->Engine(CEngineTask::kBaseline))
                return false;
            server = task->Engine(CEngineTask::kBaseline)->serverName();
            path = task->Engine(CEngineTask::kBaseline)->objectPath();
            return true;
        });
    }
    // Waits until the event has run to its end (its task gone); false after the limit.
    bool AwaitEnd(CScheduleInfo* event, std::chrono::seconds limit = kRunLimit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            // Both halves are needed. The missing task alone would also fit an event that has not
            // started yet, and the finish time alone may be left from an earlier run. For a second
            // run of the same event, clear m_tLastFinished first.
            if (m_controller->Call([&] { return event->m_tLastFinished != 0 && !m_tasks.FindTask(event->m_dwEventId); }))
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    int Result(CScheduleInfo* event)
    {
        return m_controller->Call([&] { return event->m_nResult; });
    }
    std::string Log() const
    {
        return fs::exists(GetEventLogPath()) ? testsupport::readFile(GetEventLogPath()) : "";
    }

    testsupport::IsolatedEnvironment m_env;
    // This program's other tests isolate it several times over: the bus socket's path would
    // grow past its limit there.
    testsupport::ScopedEnv m_shortTemp{"TMPDIR", "/tmp"};
    // Built after TMPDIR has been shortened, because its socket is made there. The controller and
    // the runs are declared later and so are destroyed before the bus.
    testsupport::PrivateBus m_bus;
    testsupport::TempDir m_dir;
    SystemClock m_clock;
    // The controller holds references to the clock and to this set, so both are declared before
    // it.
    CActiveTaskArray m_tasks;
    std::unique_ptr<CMonitorController> m_controller;
    std::unique_ptr<CEngineRuns> m_runs;
};

TEST_F(EngineRuns, AnAnalysisDueSecondsAheadStoresItsMapAndReportsAndItsSuccessorsFollowInListOrder)
{
    SiteOnNginx site(12);
    const fs::path reports = m_dir / "reports";
    // Three seconds leave time to add the successors below before the analysis starts by its
    // schedule.
    const std::int64_t due = m_clock.Now() + 3;
    CScheduleInfo* analysis = Add([&](CScheduleInfo& event) {
        event.m_strName = "nightly";
        event.m_nEventType = kEventAnalyzeSite;
        event.m_strSite = site.peer.url("/index.html");
        Settings(event.m_siteSettings, event.m_strSite);
        event.m_bReportToFolder = 1;
        event.m_strReportFolder = reports.string();
        event.m_nScheduleKind = kScheduleOnce;
        event.m_tStart = due;
    });
    // Two successors, started in list order when the analysis ends.
    std::vector<CScheduleInfo*> successors;
    for (const char* name : {"first", "second"}) {
        WriteScript(m_dir / name, "exit 0\n");
        successors.push_back(Add([&](CScheduleInfo& event) {
            event.m_strName = name;
            event.m_nEventType = kEventLaunch;
            event.m_launch.m_strProgramPath = (m_dir / name).string();
            event.m_nScheduleKind = kScheduleAfter;
            event.m_tStart = analysis->m_dwEventId;
        }));
    }
    ASSERT_TRUE(AwaitEnd(analysis));

    m_controller->Call([&] {
        // Not before its time; the upper bound is wide, as a loaded machine may start it late.
        EXPECT_GE(analysis->m_tLastStarted, due);
        EXPECT_LE(analysis->m_tLastStarted, due + 30);
        // The site has broken links: a warning, counted once.
        EXPECT_EQ(analysis->m_nResult, kResultWarning);
        // Exactly one of the three counters went up, by one: a run counted twice, or in two
        // counters, gives 2.
        EXPECT_EQ(analysis->m_nWarnings + analysis->m_nSuccesses + analysis->m_nFailures, 1);
        EXPECT_NE(analysis->m_dwChecksum, 0u);
    });
    // The stored map is loaded by a separate program, which shows that it is complete and readable
    // outside the monitor.
    EXPECT_EQ(loopback::runProgram({VARLO_SCAN_PROGRAM, "--load-map", analysis->SiteMapPath(), "--quiet"}), 0);
    const std::string problems = testsupport::readFile(analysis->ResultTextPath());
    EXPECT_NE(problems.find(site.peer.baseUrl()), std::string::npos) << problems;
    EXPECT_TRUE(fs::exists(reports / "summary.htm"));
    // The log is read after both successors have ended, so their start lines are sure to be in it.
    for (CScheduleInfo* successor : successors)
        ASSERT_TRUE(AwaitEnd(successor));
    // Its history: started, then its result; then the successors' starts in list order.
    const std::string log = Log();
    const std::size_t started = log.find(",Starting,Analyze site,nightly\n");
    const std::size_t ended = log.find(",Warning,Analyze site,nightly\n");
    const std::size_t first = log.find(",Starting,Launch Application,first\n");
    const std::size_t second = log.find(",Starting,Launch Application,second\n");
    EXPECT_LT(started, ended) << log;
    EXPECT_LT(ended, first) << log;
    EXPECT_LT(first, second) << log;
    // A line that is not found gives npos, the largest value. The comparisons above fail if one of
    // the first three is missing, but a missing last one would pass as "later", so it is checked
    // by itself.
    EXPECT_NE(second, std::string::npos) << log;
}

TEST_F(EngineRuns, ComparisonsOfStoredMapsNamedByDateAndOfAScannedSide)
{
    SiteOnNginx site(10);
    const fs::path maps = m_dir / "maps";
    fs::create_directories(maps);
    const std::string start = site.peer.url("/index.html");
    // Makes a map with the scan program, apart from the monitor. The date is only in the file's
    // name; all the maps are made now.
    const auto store = [&](const std::string& name) {
        ASSERT_EQ(loopback::runProgram({VARLO_SCAN_PROGRAM, start, "--quiet", "--save-map", (maps / name).string()}), 0);
    };
    // These two maps are taken before the site changes, so they agree with each other; the one for
    // today is taken after a page was added and linked.
    store("site-" + DayText(-1) + ".vts");
    store("site-" + DayText(-2) + ".vts");
    testsupport::writeFile(site.peer.www() / "added.html", "<html><body>new</body></html>");
    std::string index = testsupport::readFile(site.peer.www() / "index.html");
    // The new page has to be linked from a scanned page, or the crawl would not come across it.
    index.insert(index.find("</body>"), "<a href=\"added.html\">added</a>");
    testsupport::writeFile(site.peer.www() / "index.html", index);
    store("site-" + DayText(0) + ".vts");

    struct Case {
        std::string title;
        std::string baseline;
        std::string compared;  // a stored map, or the site's address
        int result;
        int failures;
    };
    // Left open on purpose: each case adds its offset and the closing bracket. With "-1d).vts" the
    // name becomes site-$(yymmdd-1d).vts, which stands for the file stored under DayText(-1). No
    // map was stored for nine days ago, so "-9d" names a missing file.
    const std::string dated = (maps / "site-$(yymmdd").string();
    const std::vector<Case> cases = {
        {"yesterday's map against today's: differences", dated + "-1d).vts", dated + ").vts", kResultWarning, 0},
        {"two maps of the same site: no differences", dated + "-2d).vts", dated + "-1d).vts", kResultSuccess, 0},
        {"yesterday's map against the site scanned now", dated + "-1d).vts", start, kResultWarning, 0},
        {"a baseline map that is not there, counted", dated + "-9d).vts", dated + ").vts", kResultNoBaseline, 1},
        {"a comparison map that is not there, counted", dated + ").vts", dated + "-9d).vts", kResultNoComparison, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The case's position in the vector, found from its address; this works because c is a
        // reference to the element, not a copy. A folder for each case keeps an earlier case's
        // report from satisfying the check.
        const fs::path reports = m_dir / ("reports-" + std::to_string(&c - cases.data()));
        fs::create_directories(reports);
        CScheduleInfo* comparison = Add([&](CScheduleInfo& event) {
            event.m_strName = c.title;
            event.m_nEventType = kEventCompareSites;
            event.m_strSite = c.baseline;
            event.m_strSite2 = c.compared;
            Settings(event.m_siteSettings, c.baseline);
            Settings(event.m_siteSettings2, c.compared);
            event.m_strReportFolder = reports.string();
        });
        ASSERT_TRUE(m_controller->Call([&] { return m_controller->Commands().StartNow(g_eventList.size() - 1).done; }));
        ASSERT_TRUE(AwaitEnd(comparison));
        m_controller->Call([&] {
            EXPECT_EQ(comparison->m_nResult, c.result);
            EXPECT_EQ(comparison->m_nFailures, c.failures);
        });
        // A comparison that lacked one of its maps has nothing to report, so the file is expected
        // only where both sides were there.
        if (c.failures == 0) {
            EXPECT_TRUE(fs::exists(reports / "comparison.htm"));
        }
        m_controller->Call([&] { m_controller->Commands().DeleteEvent(g_eventList.size() - 1); });
    }
}

TEST_F(EngineRuns, AKilledEngineServerEndsTheRunWithItsLineAndTheScanResumesFromItsRecoveryFile)
{
    // 24 pages at over a second each keep the scan going long enough to write a recovery file and
    // be killed before it is done.
    SiteOnNginx site(24, true);
    const std::string recovery = GetEventsFolder() + "recovery.vts";
    CScheduleInfo* analysis = Add([&](CScheduleInfo& event) {
        event.m_strName = "slow";
        event.m_nEventType = kEventAnalyzeSite;
        event.m_strSite = site.peer.url("/index.html");
        Settings(event.m_siteSettings, event.m_strSite, [&](CStartupParms& parameters) {
            parameters.m_bUseRecovery = 1;
            // A save pauses the crawl; more often than the crawl finishes pages it gets nowhere.
            parameters.m_nRecoveryFrequency = 8;
            parameters.m_sRecoveryFile = recovery;
        });
    });
    const fs::path followed = m_dir / "followed";
    // The script leaves a file behind, so the successor's start can be seen without asking the
    // controller.
    WriteScript(m_dir / "next", "touch '" + followed.string() + "'\n");
    Add([&](CScheduleInfo& event) {
        event.m_strName = "next";
        event.m_nEventType = kEventLaunch;
        event.m_launch.m_strProgramPath = (m_dir / "next").string();
        event.m_nScheduleKind = kScheduleAfter;
        event.m_tStart = analysis->m_dwEventId;
    });
    ASSERT_TRUE(m_controller->Call([&] { return m_controller->Commands().StartNow(0).done; }));

    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    // Waiting for the file makes sure that the kill comes in the middle of the scan and that there
    // is something to resume from.
    while (!fs::exists(recovery) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(recovery)) << "no recovery file was written";
    std::uint32_t server = 0;
    {
        // A bus connection of the test's own, apart from the monitor's, closed at the end of this
        // block before the server is killed.
        auto connection = sdbus::createSessionBusConnection();
        connection->enterEventLoopAsync();
        CCrandleClient probe(*connection);
        ASSERT_EQ(probe.serverProcessId(server), S_OK);
    }
    // SIGKILL cannot be caught, so the engine has no chance to report its end: the monitor has to
    // notice by itself that the server is gone.
    ASSERT_EQ(::kill(static_cast<pid_t>(server), SIGKILL), 0);
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(AwaitEnd(analysis));
    // The loss of the server has to end the run; 20 seconds is far below the 120 that AwaitEnd
    // would wait.
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 20s * testsupport::kPatienceFactor);
    EXPECT_EQ(Result(analysis), kResultNotCompleted);
    EXPECT_NE(Log().find("Not completed: the engine server ended during the scan"), std::string::npos) << Log();
    // Uses the deadline set before the kill, so the wait for the recovery file and this one share
    // a single limit.
    while (!fs::exists(followed) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(fs::exists(followed)) << "the successor did not start";

    // The recovery file holds the part scanned; the rest is scanned on resuming.
    ASSERT_TRUE(m_controller->Call([&] { return m_controller->Commands().CanResumeScan(0); }));
    ASSERT_TRUE(m_controller->Call([&] {
        // Without this, AwaitEnd could return at once on the finish time of the killed run, before
        // the resumed scan has a task.
        analysis->m_tLastFinished = 0;
        return m_controller->Commands().ResumeScan(0).done;
    }));
    ASSERT_TRUE(AwaitEnd(analysis));
    m_controller->Call([&] {
        // Resuming must leave the event an ordinary analysis, with the result that a full scan of
        // this site gives.
        EXPECT_EQ(analysis->m_nEventType, kEventAnalyzeSite);
        EXPECT_EQ(analysis->m_nResult, kResultWarning);
    });
    EXPECT_EQ(loopback::runProgram({VARLO_SCAN_PROGRAM, "--load-map", analysis->SiteMapPath(), "--quiet"}), 0);
}

TEST_F(EngineRuns, AScanTheEngineStopsCompletesAnEngineThatEndsEndsTheRunAndStopNowStopsIt)
{
    SiteOnNginx site(24, true);
    struct Case {
        std::string title;
        // Made from a second client attached to the same engine object, so the run is not the one
        // that asked for its scan to stop or its engine to end.
        std::function<HRESULT(CCrandleProxy&)> call;  // on the run's engine object, from outside
        bool completed;
    };
    const std::vector<Case> cases = {
        {"stopped: the map and the problem report of what was scanned", [](CCrandleProxy& e) { return e.StopScan(); },
         true},
        {"the engine ends", [](CCrandleProxy& e) { return e.HaraKiri(0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CScheduleInfo* analysis = AddAnalysis(c.title, site.peer.url("/index.html"));
        // The access log grows over all the cases, so progress is measured from the count before
        // this start.
        const std::size_t served = site.peer.accessLog().size();
        std::string server, path;
        ASSERT_TRUE(StartNowAndFindEngine(analysis, server, path));
        // A few pages into the scan: the slow server has sent two of them whole.
        const auto deadline = std::chrono::steady_clock::now() + 30s * testsupport::kPatienceFactor;
        while (site.peer.accessLog().size() < served + 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        // An ASSERT, because the loop above also ends on its deadline; stopping a scan that never
        // got going would prove nothing.
        ASSERT_GE(site.peer.accessLog().size(), served + 2) << "the scan did not get going";
        {
            auto connection = sdbus::createSessionBusConnection();
            connection->enterEventLoopAsync();
            // The bus name and object path taken from the run lead to its own engine; a client
            // made without them would not be attached to this scan.
            CCrandleClient attached(*connection, server, path);
            EXPECT_EQ(attached.call(c.call), S_OK);
        }
        ASSERT_TRUE(AwaitEnd(analysis, 60s * testsupport::kPatienceFactor));
        if (c.completed) {
            // A stopped scan counts as completed, with its map and report. Which result it has
            // depends on the pages reached, so only "not completed" is excluded.
            EXPECT_NE(Result(analysis), kResultNotCompleted);
            EXPECT_TRUE(fs::exists(analysis->SiteMapPath()));
            EXPECT_TRUE(fs::exists(analysis->ResultTextPath()));
        } else {
            EXPECT_EQ(Result(analysis), kResultNotCompleted);
            // Only the start of the message is compared, as the exact reason can depend on how the
            // engine's end is noticed.
            EXPECT_NE(Log().find(",Not completed: the "), std::string::npos) << Log();
        }
    }

    // Stop Now: the run ends at once as stopped, its engine released.
    CScheduleInfo* stopped = AddAnalysis("stopped now", site.peer.url("/index.html"));
    // The two cases above left their events in the list, so this is index 2.
    const std::size_t index = m_controller->Call([] { return g_eventList.size() - 1; });
    ASSERT_TRUE(m_controller->Call([&] { return m_controller->Commands().StartNow(index).done; }));
    std::this_thread::sleep_for(1s);
    m_controller->Call([&] {
        EXPECT_TRUE(m_controller->Commands().StopNow(index).done);
        // Checked in the same call as StopNow, with no tick in between: the task has to be gone
        // and the result set by the time the command returns.
        EXPECT_EQ(m_tasks.FindTask(stopped->m_dwEventId), nullptr);
        EXPECT_EQ(stopped->m_nResult, kResultStopped);
        EXPECT_NE(stopped->m_tLastFinished, 0);
        EXPECT_FALSE(m_controller->Commands().StopNow(index).done) << "nothing left to stop";
    });
}

TEST_F(EngineRuns, AnAnalysisOfALocalFolderNamedByItsPathCompletesWithItsReports)
{
    // The site's folder on disk, its start page given as a plain path and as a file address.
    const fs::path folder = m_dir / "site";
    testsupport::FixtureSiteOptions options;
    options.pages = 12;
    const testsupport::FixtureSite fixture(options);
    // Written straight to disk with no server, so the engine has to read the files itself.
    fixture.write(folder);
    // Only the file name is kept, so the check does not depend on how the report writes the path
    // in front of it.
    const std::string brokenTarget = fs::path(fixture.facts().brokenTargets().front()).filename().string();
    struct Case {
        std::string title;
        std::string start;
    };
    const std::vector<Case> cases = {
        {"the start page's path", (folder / "index.html").string()},
        {"the start page's file address", "file://" + (folder / "index.html").string()},
        {"the folder's path", folder.string() + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A new folder for each case, so summary.htm must come from this run.
        const fs::path reports = m_dir / ("reports-" + std::to_string(&c - cases.data()));
        CScheduleInfo* analysis = Add([&](CScheduleInfo& event) {
            event.m_strName = c.title;
            event.m_nEventType = kEventAnalyzeSite;
            event.m_strSite = c.start;
            Settings(event.m_siteSettings, event.m_strSite);
            event.m_bReportToFolder = 1;
            event.m_strReportFolder = reports.string();
        });
        ASSERT_TRUE(m_controller->Call([&] { return m_controller->Commands().StartNow(g_eventList.size() - 1).done; }));
        ASSERT_TRUE(AwaitEnd(analysis));
        m_controller->Call([&] {
            // The folder's pages link to files that are not there: a warning, counted once.
            EXPECT_EQ(analysis->m_nResult, kResultWarning);
            EXPECT_EQ(analysis->m_nWarnings, 1);
            EXPECT_EQ(analysis->m_nFailures, 0);
        });
        EXPECT_EQ(loopback::runProgram({VARLO_SCAN_PROGRAM, "--load-map", analysis->SiteMapPath(), "--quiet"}), 0);
        const std::string problems = testsupport::readFile(analysis->ResultTextPath());
        // The site's known broken link is named in the report, so the pages were really read and
        // not just the start page found.
        EXPECT_NE(problems.find(brokenTarget), std::string::npos) << problems;
        EXPECT_TRUE(fs::exists(reports / "summary.htm"));
        m_controller->Call([&] { m_controller->Commands().DeleteEvent(g_eventList.size() - 1); });
    }

}

TEST_F(EngineRuns, AnEngineThatHoldsNoScanEndsTheRunAsNotCompletedWithinTheLimit)
{
    // Short, so the test need not sit out the default limit; the value is also used for the lower
    // bound below.
    constexpr int kLimitSeconds = 3;
    ASSERT_TRUE(WriteMonitorProfileInt(kMonitorSettingsSection, "ScanStartTimeLimit", kLimitSeconds));
    SiteOnNginx site(24, true);
    CScheduleInfo* analysis = AddAnalysis("dropped", site.peer.url("/index.html"));
    std::string server, path;
    // The run's own scan request has been made by the time this returns, so the refused one below
    // comes second and takes its place.
    ASSERT_TRUE(StartNowAndFindEngine(analysis, server, path));
    // Another client has the run's engine start a local scan of a folder that is not there:
    // the engine refuses it and holds no scan any more, and says nothing to the run.
    CStartupParms missing;
    // Neither the folder nor the page exists, so the engine has to refuse the scan instead of
    // starting an empty one.
    missing.m_sStartURI = (m_dir / "nowhere" / "index.html").string();
    missing.DeriveHomePageType();
    std::string xml;
    missing.WriteXmlText(xml);
    {
        auto connection = sdbus::createSessionBusConnection();
        connection->enterEventLoopAsync();
        CCrandleClient attached(*connection, server, path);
        // The refusal goes back to this client as E_FAIL. The run hears nothing, so only its own
        // time limit can end it.
        EXPECT_EQ(attached.call([&](CCrandleProxy& e) { return e.StartScan(xml); }), E_FAIL);
    }
    const auto refused = std::chrono::steady_clock::now();
    ASSERT_TRUE(AwaitEnd(analysis, 60s * testsupport::kPatienceFactor));
    // The run may have begun counting before this moment was noted, so a second less is accepted:
    // 3 - 1 = 2. An end sooner than that would come from something other than the limit.
    EXPECT_GE(std::chrono::steady_clock::now() - refused, std::chrono::seconds(kLimitSeconds - 1));
    EXPECT_EQ(Result(analysis), kResultNotCompleted);
    EXPECT_NE(Log().find(",Not completed: the scanning engine did not start the scan,"), std::string::npos) << Log();
}

}  // namespace

namespace {

TEST_F(EngineRuns, AnAnalysisWithoutSettingsThatReadScansTheEventsOwnSite)
{
    SiteOnNginx site(6);
    // An empty block is normal and must pass in silence, while a block that is there but cannot be
    // read has to leave a line in the log. All three are scanned with the default settings on the
    // event's own address.
    const struct {
        const char* what;
        std::vector<std::uint8_t> block;
        bool logged;
    } cases[] = {
        {"no settings block, as an imported event has", {}, false},
        {"a block with another header", {'X', 'Y', 'Z', 'W', 8, 0, 0, 0, 1, 2, 3}, true},
        {"a block whose settings break off", {'V', 'T', 'S', 'F', 8, 0, 0, 0, 0xFF, 0xFF, 0xFF}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CScheduleInfo* analysis = Add([&](CScheduleInfo& event) {
            event.m_strName = c.what;
            event.m_nEventType = kEventAnalyzeSite;
            event.m_strSite = site.peer.url("/index.html");
            // Put in place directly, past StoreSettings, which would write a readable block.
            event.m_siteSettings.m_data = c.block;
        });
        ASSERT_TRUE(m_controller->Call([&] { return m_controller->Commands().StartNow(g_eventList.size() - 1).done; }));
        ASSERT_TRUE(AwaitEnd(analysis));
        // The fixture site has broken links: it was scanned.
        EXPECT_EQ(Result(analysis), kResultWarning) << Log();
        // Ends with the event's name, which differs for each case, so a line left in the shared
        // log by an earlier case does not match.
        const std::string line = "could not be read; the site is scanned with the default settings,Analyze site," +
                                 std::string(c.what) + "\n";
        // Compares two truth values, so it fails both when an expected line is missing and when
        // the empty block has caused one.
        EXPECT_EQ(Log().find(line) != std::string::npos, c.logged) << Log();
        m_controller->Call([&] { m_controller->Commands().DeleteEvent(g_eventList.size() - 1); });
    }
}

}  // namespace
