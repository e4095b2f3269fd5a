// The program varlo-monitor as a user runs it, without a display or a session bus: the
// schedule headless until SIGTERM, with its lines and its notice; one event with -run:NAME
// and its exit code; a stop in the middle of a scan; two starts at once. Then its command
// line, histories and the range checks of messages to its window.

#include "ActiveTask.h"
#include "ActiveTaskArray.h"
#include "EventFolders.h"
#include "EventStore.h"
#include "FixtureSite.h"
#include "MonitorApp.h"
#include "MonitorController.h"
#include "MonitorSettings.h"
#include "NginxPeer.h"
#include "Patience.h"
#include "ScriptedSmtpPeer.h"
#include "SmtpSink.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "ipc/LocalNames.h"
#include "process/ChildProgram.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kLimit = 120s * testsupport::kPatienceFactor;

// One start of the program with its output in a file.
class MonitorRun {
public:
    MonitorRun(const std::vector<std::string>& switches, const fs::path& output,
               const platform::process::ChildOptions& options = {})
        : m_output(output)
    {
        std::string command = "exec '" + std::string(VARLO_MONITOR_PROGRAM) + "'";
        for (const std::string& word : switches)
            command += " '" + word + "'";
        command += " >'" + output.string() + "' 2>&1";
        EXPECT_EQ(m_child.start({"/bin/sh", "-c", command}, options), 0);
    }
    ~MonitorRun() { m_child.terminate(10s); }

    // Waits for the output to hold text; the output.
    std::string AwaitOutput(const std::string& text, std::chrono::seconds limit = kLimit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (Output().find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
               !m_child.poll())
            std::this_thread::sleep_for(50ms);
        return Output();
    }
    std::string Output() const { return fs::exists(m_output) ? testsupport::readFile(m_output) : ""; }
    // The exit code, -1 when it has not ended within the limit or ended by a signal.
    int Wait(std::chrono::seconds limit = kLimit)
    {
        const std::optional<int> status = m_child.waitFor(limit);
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }
    void Stop() { ::kill(m_child.pid(), SIGTERM); }
    void Kill() { ::kill(m_child.pid(), SIGKILL); }
    // A signal to its process group, as a terminal's Ctrl+C sends it.
    void SignalGroup(int signal) { ::kill(-m_child.pid(), signal); }
    pid_t Pid() const { return m_child.pid(); }
    bool Running() { return !m_child.poll(); }

private:
    fs::path m_output;
    platform::process::ChildProgram m_child;
};

// A process's parent and state from /proc/PID/stat; state 0 when there is no such process.
std::pair<pid_t, char> ParentAndState(const std::string& pid)
{
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 4 > stat.size())
        return {0, 0};
    return {static_cast<pid_t>(std::atol(stat.c_str() + nameEnd + 4)), stat[nameEnd + 2]};
}

// Gone, or ended and not yet reaped by whoever took it over.
bool Ended(const std::string& pid)
{
    const char state = ParentAndState(pid).second;
    return state == 0 || state == 'Z' || state == 'X';
}

// The NUL-separated text of /proc/PID/<file> (cmdline, environ), empty when unreadable.
std::string ProcText(const std::string& pid, const char* file)
{
    std::ifstream in("/proc/" + pid + "/" + file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The processes whose /proc/PID/<file> holds the text.
std::vector<std::string> ProcessesWith(const char* file, const std::string& text)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") == std::string::npos &&
            ProcText(pid, file).find(text) != std::string::npos)
            found.push_back(pid);
    }
    return found;
}

// A site of 20 pages served at 1,000 bytes a second, so that a scan of it is still running
// seconds after it started.
struct SlowSite : loopback::NginxPeer {
    SlowSite() : loopback::NginxPeer(Slow())
    {
        testsupport::FixtureSiteOptions options;
        options.pages = 20;
        options.fillerBytes = 3000;
        testsupport::FixtureSite(options).write(www());
    }
    static Options Slow()
    {
        Options options;
        options.locations.push_back({"/", {"limit_rate 1000"}, {}});
        return options;
    }
};

class MonitorProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitEventsFolder());
        testsupport::FixtureSiteOptions options;
        options.pages = 10;
        testsupport::FixtureSite(options).write(m_site.www());
    }
    void TearDown() override { g_eventList.clear(); }

    // A time a few seconds ahead that the monitor, started next, loads before it passes even
    // on a busy machine: a one-time event whose time passed before the monitor ran is not
    // scheduled.
    static std::int64_t SoonAfterStart() { return std::time(nullptr) + 3 + 2 * testsupport::kPatienceFactor; }

    // Stores an analysis of the site under name; it runs once at due (0: none).
    CScheduleInfo& AddAnalysis(const std::string& name, std::int64_t due, const std::string& start)
    {
        g_eventList.push_back(std::make_unique<CScheduleInfo>());
        CScheduleInfo& event = *g_eventList.back();
        event.m_strName = name;
        event.m_nEventType = kEventAnalyzeSite;
        event.m_strSite = start;
        CStartupParms parameters;
        parameters.m_sStartURI = start;
        parameters.DeriveHomePageType();
        parameters.m_nThreads = 2;
        EXPECT_TRUE(event.m_siteSettings.StoreSettings(parameters));
        event.m_nMailRule = 0;
        if (due != 0) {
            event.m_nScheduleKind = kScheduleOnce;
            event.m_tStart = due;
        }
        return event;
    }
    // The stored event of that name after the program has run.
    const CScheduleInfo* Stored(const std::string& name)
    {
        g_eventList.clear();
        LoadTasks();
        for (const auto& event : g_eventList) {
            if (event->m_strName == name)
                return event.get();
        }
        return nullptr;
    }

    testsupport::IsolatedEnvironment m_env;
    // This program's other tests isolate it several times over: the private bus's socket
    // path would grow past its limit there.
    testsupport::ScopedEnv m_shortTemp{"TMPDIR", "/tmp"};
    // ... and so would the sockets of the runtime folder.
    testsupport::TempDir m_runtime;
    testsupport::ScopedEnv m_shortRuntime{"XDG_RUNTIME_DIR", m_runtime.path().string()};
    // No session bus: the program starts its own, as on a server without a desktop.
    testsupport::ScopedEnv m_noBus{"DBUS_SESSION_BUS_ADDRESS", ""};
    testsupport::ScopedEnv m_noDisplay{"DISPLAY", ""};
    testsupport::TempDir m_dir;
    loopback::NginxPeer m_site;
};

TEST_F(MonitorProgram, HeadlessTheDueAnalysisRunsAndItsNoticeReachesTheMailServerThenRunOneEventByName)
{
    testsupport::SmtpSink sink;
    CScheduleInfo& event = AddAnalysis("nightly", SoonAfterStart(), m_site.url("/index.html"));
    event.m_nMailRule = 3;
    event.m_bUseSmtp = 1;
    event.m_strSmtpServer = sink.server();
    event.m_strFromAddress = "monitor@example.test";
    event.m_strRecipients = "webmaster@example.test";
    event.m_bReportToFolder = 1;
    event.m_strReportFolder = (m_dir / "reports").string();
    event.m_strReportUrl = "http://reports.example.test/nightly/";
    ASSERT_TRUE(SaveTasks());
    g_eventList.clear();

    {
        MonitorRun monitor({"-nogui"}, m_dir / "out");
        EXPECT_NE(monitor.AwaitOutput("Monitoring 1 event(s)").find("; next: \"nightly\""), std::string::npos)
            << monitor.Output();
        const auto mails = sink.waitForMessages(1);
        ASSERT_EQ(mails.size(), 1u) << monitor.Output();
        EXPECT_EQ(mails[0].rcptTo, std::vector<std::string>{"webmaster@example.test"});
        // The link names the report's root page, which the run wrote.
        EXPECT_NE(mails[0].content.find("http://reports.example.test/nightly/summary.htm\r\n"), std::string::npos)
            << mails[0].content;
        EXPECT_NE(mails[0].content.find("Details:"), std::string::npos) << mails[0].content;
        // The details, the engine's problem report, name the broken anchors beside the links.
        EXPECT_NE(mails[0].content.find(".html#missing-0\r\n"), std::string::npos) << mails[0].content;
        // The event log's lines: the start, then the result in place of "Done".
        const std::string output = monitor.AwaitOutput(",Warning,Analyze site,nightly\n");
        EXPECT_LT(output.find(",Starting,Analyze site,nightly\n"), output.find(",Warning,Analyze site,nightly\n"))
            << output;
        EXPECT_NE(output.find("the engine server runs on a private message bus of this run"), std::string::npos);
        monitor.Stop();
        EXPECT_EQ(monitor.Wait(), 0) << monitor.Output();
        EXPECT_NE(monitor.Output().find(" Stopping\n"), std::string::npos);
    }
    const CScheduleInfo* stored = Stored("nightly");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->m_nResult, kResultWarning);
    EXPECT_EQ(stored->m_nWarnings, 1);
    EXPECT_NE(stored->m_tLastFinished, 0);
    EXPECT_TRUE(fs::exists(stored->SiteMapPath()));
    EXPECT_TRUE(fs::exists(m_dir / "reports" / "summary.htm"));

    // The same event once, by name, for a cron job: 1 for a warning; 2 for no such event.
    MonitorRun once({"/run:nightly"}, m_dir / "once");
    EXPECT_EQ(once.Wait(), 1) << once.Output();
    EXPECT_NE(once.Output().find(",Starting,Analyze site,nightly\n"), std::string::npos) << once.Output();
    EXPECT_NE(once.Output().find(",Warning,Analyze site,nightly\n"), std::string::npos) << once.Output();
    EXPECT_EQ(Stored("nightly")->m_nWarnings, 2);
    MonitorRun missing({"-run:nobody"}, m_dir / "missing");
    EXPECT_EQ(missing.Wait(), 2);
    EXPECT_NE(missing.Output().find("There is no event \"nobody\"."), std::string::npos) << missing.Output();

    // The site's folder on disk, its start page named by its path: the run ends with its result.
    Stored("nightly");
    AddAnalysis("local", 0, (m_site.www() / "index.html").string());
    ASSERT_TRUE(SaveTasks());
    g_eventList.clear();
    MonitorRun local({"-run:local"}, m_dir / "local");
    EXPECT_EQ(local.Wait(), 1) << local.Output();
    EXPECT_NE(local.Output().find(",Warning,Analyze site,local\n"), std::string::npos) << local.Output();
    EXPECT_TRUE(fs::exists(Stored("local")->ResultTextPath()));
}

// A log analysis whose tool could not fetch every log file (its exit code 107) is a counted
// failure: -run:NAME ends with 2, as for every failure.
TEST_F(MonitorProgram, RunOfALogAnalysisWithLogsMissingExitsAsAFailure)
{
    const fs::path tool = m_dir / "log-tool";
    testsupport::writeFile(tool, "#!/bin/sh\nexit 107\n");
    fs::permissions(tool, fs::perms::owner_all);
    ASSERT_TRUE(WriteMonitorProfileString(kMonitorSettingsSection, "LogTool", tool.string()));
    g_eventList.push_back(std::make_unique<CScheduleInfo>());
    CScheduleInfo& event = *g_eventList.back();
    event.m_strName = "logs";
    event.m_nEventType = kEventAnalyzeLogs;
    event.m_ftp.m_strServer = "ftp://logs.example.test/httpd/";
    ASSERT_TRUE(SaveTasks());
    g_eventList.clear();

    MonitorRun run({"-run:logs"}, m_dir / "logs");
    EXPECT_EQ(run.Wait(), 2) << run.Output();
    const CScheduleInfo* stored = Stored("logs");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->m_nResult, kResultLogsMissing);
    EXPECT_EQ(stored->m_nFailures, 1);
}

TEST_F(MonitorProgram, SigtermInTheMiddleOfAScanStopsItSavesTheListAndStartsNothingAfterIt)
{
    SlowSite slow;
    const std::uint32_t id = AddAnalysis("slow", SoonAfterStart(), slow.url("/index.html")).m_dwEventId;
    g_eventList.push_back(std::make_unique<CScheduleInfo>());
    CScheduleInfo& after = *g_eventList.back();
    after.m_strName = "after";
    after.m_nEventType = kEventLaunch;
    after.m_launch.m_strProgramPath = "/bin/true";
    after.m_nScheduleKind = kScheduleAfter;
    after.m_tStart = id;
    ASSERT_TRUE(SaveTasks());
    g_eventList.clear();

    MonitorRun monitor({"-nogui"}, m_dir / "out");
    ASSERT_NE(monitor.AwaitOutput(",Starting,Analyze site,slow").find("Starting"), std::string::npos)
        << monitor.Output();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(monitor.Running());
    const auto stopped = std::chrono::steady_clock::now();
    monitor.Stop();
    EXPECT_EQ(monitor.Wait(), 0) << monitor.Output();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 30s * testsupport::kPatienceFactor);
    EXPECT_NE(monitor.Output().find(",Task execution stopped by user,Analyze site,slow\n"), std::string::npos) << monitor.Output();
    const CScheduleInfo* stored = Stored("slow");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->m_nResult, kResultStopped);
    EXPECT_NE(stored->m_tLastFinished, 0);
    EXPECT_EQ(Stored("after")->m_tLastStarted, 0) << "a stopped monitor starts no successor";
}

TEST_F(MonitorProgram, KilledInTheMiddleOfAScanItsPrivateBusAndTheEngineServerOnItEndWithIt)
{
    SlowSite slow;
    AddAnalysis("slow", SoonAfterStart(), slow.url("/index.html"));
    ASSERT_TRUE(SaveTasks());
    g_eventList.clear();

    MonitorRun monitor({"-nogui"}, m_dir / "out");
    ASSERT_NE(monitor.AwaitOutput(",Starting,Analyze site,slow").find("Starting"), std::string::npos)
        << monitor.Output();
    // The monitor's message bus (its child, named by its configuration's folder) and the
    // engine server that bus started for the scan (which the bus names in its environment).
    std::string daemon;
    fs::path busFolder;
    for (const std::string& pid : ProcessesWith("cmdline", "--config-file=")) {
        const std::string words = ProcText(pid, "cmdline");
        if (ParentAndState(pid).first == monitor.Pid() && words.find("/varlo-bus-") != std::string::npos) {
            daemon = pid;
            const std::size_t start = words.find("--config-file=") + 14;
            busFolder = fs::path(words.substr(start, words.find('\0', start) - start)).parent_path();
        }
    }
    ASSERT_FALSE(daemon.empty()) << "the monitor's message bus is not running";
    std::vector<std::string> servers;
    const auto found = std::chrono::steady_clock::now() + kLimit;
    while (servers.empty() && std::chrono::steady_clock::now() < found) {
        servers = ProcessesWith("environ", "DBUS_STARTER_ADDRESS=unix:path=" + (busFolder / "bus").string());
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(servers.size(), 1u) << "the engine server on the monitor's bus";

    monitor.Kill();
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (!(Ended(daemon) && Ended(servers[0])) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    for (const std::string& pid : {daemon, servers[0]}) {
        EXPECT_TRUE(Ended(pid)) << "process " << pid << " outlived the monitor: " << ProcText(pid, "cmdline");
        if (!Ended(pid))
            ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
    }
    // A killed monitor cannot remove its bus's folder.
    std::error_code ignored;
    fs::remove_all(busFolder, ignored);
}

TEST_F(MonitorProgram, CtrlCAtItsTerminalStopsItInOrderThoughItsPrivateBusRunsBeside)
{
    platform::process::ChildOptions ownGroup;
    ownGroup.ownProcessGroup = true;
    MonitorRun monitor({"-nogui"}, m_dir / "out", ownGroup);
    ASSERT_NE(monitor.AwaitOutput("Monitoring 0 event(s)").find("Monitoring"), std::string::npos) << monitor.Output();
    monitor.SignalGroup(SIGINT);
    EXPECT_EQ(monitor.Wait(), 0) << monitor.Output();
    EXPECT_NE(monitor.Output().find(" Stopping\n"), std::string::npos) << monitor.Output();
}

TEST_F(MonitorProgram, OfTwoStartsAtOnceOneRunsTheScheduleAndTheOtherHandsItsRequestOver)
{
    MonitorRun first({"-nogui"}, m_dir / "first");
    MonitorRun second({"/NOGUI"}, m_dir / "second");
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (first.Running() && second.Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    MonitorRun& ended = first.Running() ? second : first;
    MonitorRun& running = first.Running() ? first : second;
    EXPECT_EQ(ended.Wait(), 0);
    EXPECT_NE(ended.Output().find("a monitor runs for this user already; the request went to it"), std::string::npos)
        << ended.Output();
    EXPECT_NE(running.AwaitOutput("Monitoring 0 event(s)").find("Monitoring"), std::string::npos) << running.Output();
    ASSERT_TRUE(running.Running());
    // A third start while it runs, asking for a run of one event, is refused.
    MonitorRun third({"-run:any"}, m_dir / "third");
    EXPECT_EQ(third.Wait(), 2);
    running.Stop();
    EXPECT_EQ(running.Wait(), 0);
}

TEST_F(MonitorProgram, AStoredEventOfAnotherTypeIsSkippedWithALineAndKeptThroughARunAndSigterm)
{
    for (const char* name : {"first", "second", "third"}) {
        g_eventList.push_back(std::make_unique<CScheduleInfo>());
        g_eventList.back()->m_strName = name;
        g_eventList.back()->m_nEventType = kEventLaunch;
        g_eventList.back()->m_launch.m_strProgramPath = "/bin/true";
    }
    ASSERT_TRUE(SaveTasks());
    g_eventList.clear();
    const std::vector<std::uint8_t> bytes{'n', 'o', 't', 0, 'a', ' ', 't', 'e', 'x', 't'};
    {
        using namespace platform::registry;
        std::unique_ptr<Key> key;
        ASSERT_EQ(Key::open(Root::CurrentUser, kEventsKey, Access::ReadWrite, key), Status::Ok);
        ASSERT_EQ(key->writeBinary("Task0001", bytes.data(), bytes.size()), Status::Ok);
    }

    MonitorRun monitor({"-nogui"}, m_dir / "out");
    const std::string output = monitor.AwaitOutput(" Monitoring ");
    EXPECT_NE(output.find(" Monitoring 2 event(s)"), std::string::npos) << output;
    EXPECT_NE(output.find("the stored event Task0001 is bytes, not an event's text: skipped, and kept in the store"),
              std::string::npos)
        << output;
    monitor.Stop();
    EXPECT_EQ(monitor.Wait(), 0) << monitor.Output();

    // The list was saved at the end: both events, then the value that is not a text.
    ASSERT_NE(Stored("third"), nullptr);
    EXPECT_EQ(g_eventList.size(), 2u);
    using namespace platform::registry;
    std::unique_ptr<Key> key;
    ASSERT_EQ(Key::open(Root::CurrentUser, kEventsKey, Access::Read, key), Status::Ok);
    std::vector<std::uint8_t> kept;
    EXPECT_EQ(key->readBinary("Task0002", kept), Status::Ok);
    EXPECT_EQ(kept, bytes);
}

TEST_F(MonitorProgram, AStoreThatCannotBeReadIsSaidAndLeftAsItIsAndTheMonitorEndsWith2)
{
    for (const char* name : {"first", "second"}) {
        g_eventList.push_back(std::make_unique<CScheduleInfo>());
        g_eventList.back()->m_strName = name;
    }
    ASSERT_TRUE(SaveTasks());
    g_eventList.clear();
    ASSERT_TRUE(WriteMonitorProfileString(kMailPrefsSection, "SMTPServer", "mail.example.test"));
    ASSERT_TRUE(platform::registry::writeBackStores());
    const fs::path store = platform::registry::storeFile(platform::registry::Root::CurrentUser);
    const std::string original = testsupport::readFile(store);
    ASSERT_GT(original.size(), 4096u);

    const struct {
        const char* what;
        std::function<void()> damage;
        std::function<bool()> unchanged;
    } cases[] = {
        {"zeroed", [&] { testsupport::writeFile(store, std::string(original.size(), '\0')); },
         [&] { return testsupport::readFile(store) == std::string(original.size(), '\0'); }},
        {"truncated after its first page", [&] { testsupport::writeFile(store, original.substr(0, 4096)); },
         [&] { return testsupport::readFile(store) == original.substr(0, 4096); }},
        {"its header overwritten",
         [&] { testsupport::writeFile(store, "overwritten here" + original.substr(16)); },
         [&] { return testsupport::readFile(store) == "overwritten here" + original.substr(16); }},
        {"a folder in its place", [&] { fs::create_directory(store); }, [&] { return fs::is_directory(store); }},
        {"a FIFO in its place", [&] { ::mkfifo(store.c_str(), 0600); }, [&] { return fs::is_fifo(store); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(store);
        c.damage();
        MonitorRun monitor({"-nogui"}, m_dir / "out");
        // Ended, or monitoring as if the store held nothing.
        monitor.AwaitOutput(" Monitoring ");
        if (monitor.Running())
            monitor.Stop();
        EXPECT_EQ(monitor.Wait(), 2) << monitor.Output();
        EXPECT_NE(monitor.Output().find("varlo-monitor: the settings store " + store.string() + " cannot be read: "),
                  std::string::npos)
            << monitor.Output();
        EXPECT_EQ(monitor.Output().find(" Monitoring "), std::string::npos) << monitor.Output();
        EXPECT_TRUE(c.unchanged());
    }
    fs::remove_all(store);
    testsupport::writeFile(store, original);
}

TEST_F(MonitorProgram, AMailServersHostileReplyReachesTheTerminalWithItsControlCharactersShown)
{
    // Clears the screen and sets the terminal's title, with a NUL and a bell inside.
    loopback::ScriptedSmtpPeer peer(std::string("550 5.7.1 \x1b[2J\x1b]0;owned\x07 refused\0 here\r\n", 40));
    g_eventList.push_back(std::make_unique<CScheduleInfo>());
    CScheduleInfo& event = *g_eventList.back();
    event.m_strName = "notify";
    event.m_nEventType = kEventLaunch;
    event.m_launch.m_strProgramPath = "/bin/true";
    event.m_nScheduleKind = kScheduleOnce;
    event.m_tStart = SoonAfterStart();
    event.m_nMailRule = 3;
    event.m_bUseSmtp = 1;
    event.m_strSmtpServer = peer.server();
    event.m_strFromAddress = "monitor@example.test";
    event.m_strRecipients = "webmaster@example.test";
    ASSERT_TRUE(SaveTasks());
    g_eventList.clear();

    MonitorRun monitor({"-nogui"}, m_dir / "out");
    const std::string output = monitor.AwaitOutput("refused");
    EXPECT_NE(output.find("was not sent: "), std::string::npos) << output;
    EXPECT_NE(output.find("550 5.7.1 %1B[2J%1B]0;owned%07 refused%00 here"), std::string::npos) << output;
    for (const char control : {'\x1b', '\x07', '\0'})
        EXPECT_EQ(output.find(control), std::string::npos) << static_cast<int>(control);
    monitor.Stop();
    EXPECT_EQ(monitor.Wait(), 0) << monitor.Output();
}

TEST(MonitorCommandLine, SwitchesWithDashOrSlashInAnyCase)
{
    struct Case {
        std::vector<std::string> args;
        bool noGui, hide, setup, runLog;
        std::string run;
        std::size_t problems;
    };
    const std::vector<Case> cases = {
        {{"-nogui"}, true, false, false, false, "", 0},
        {{"/NoGui", "--nogui"}, true, false, false, false, "", 0},
        {{"-run:Nightly Scan"}, false, false, false, false, "Nightly Scan", 0},
        {{"/RUN:x"}, false, false, false, false, "x", 0},
        {{"-run:"}, false, false, false, false, "", 1},
        {{"/hideaway"}, false, true, false, false, "", 0},
        {{"/setuplogeventnow"}, false, false, true, false, "", 0},
        {{"/runlogevent"}, false, false, false, true, "", 0},
        {{"/runlogevent2"}, false, false, false, false, "", 1},
        {{"nogui", "-scan"}, false, false, false, false, "", 2},
    };
    for (const Case& c : cases) {
        const MonitorCommandLine line = MonitorCommandLine::Parse(c.args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(line.noGui, c.noGui);
        EXPECT_EQ(line.hide, c.hide);
        EXPECT_EQ(line.setupLogEvent, c.setup);
        EXPECT_EQ(line.runLogEvent, c.runLog);
        EXPECT_EQ(line.runEvent.value_or(""), c.run);
        EXPECT_EQ(line.problems.size(), c.problems);
    }
    EXPECT_EQ(MonitorCommandLine::Parse({"/ImportOld:/home/Me/Old Events.reg"}).importOld.value_or(""),
              "/home/Me/Old Events.reg");
    EXPECT_EQ(MonitorCommandLine::Parse({"-importold:"}).problems.size(), 1u);

    // -? names every way to start it, the window's too.
    EXPECT_TRUE(MonitorCommandLine::Parse({"-?"}).usage);
    const std::string usage = MonitorCommandLine::UsageText();
    for (const char* text : {"(no switch)   show the window", "-hide", "-setuplogevent", "-runlogevent", "-nogui",
                             "-run:NAME", "-importold:FILE.reg"})
        EXPECT_NE(usage.find(text), std::string::npos) << text << " in\n" << usage;
}

TEST(MonitorStartup, PreferencesHistoriesAndTheWindowsMessages)
{
    testsupport::IsolatedEnvironment environment;
    // Without a recipient no notice is the default; report days below 1 become 10.
    ASSERT_TRUE(WriteMonitorProfileInt(kMailPrefsSection, "Mode", 2));
    ASSERT_TRUE(WriteMonitorProfileInt(kMonitorSettingsSection, "DaysForReports", 0));
    MonitorPreferences prefs = MonitorPreferences::Read();
    EXPECT_EQ(prefs.mode, 0);
    EXPECT_EQ(prefs.daysForReports, 10);
    EXPECT_EQ(GetEventMailDefaults().nMailRule, 0);
    // What the preferences dialog stored while the program ran outlasts its end.
    ASSERT_TRUE(WriteMonitorProfileInt(kMonitorSettingsSection, "PlaySound", 0));
    ASSERT_TRUE(WriteMonitorProfileInt(kMailPrefsSection, "SendHighPriority", 1));
    prefs.Write();
    EXPECT_EQ(MonitorProfileInt(kMonitorSettingsSection, "PlaySound", -1), 0);
    EXPECT_EQ(MonitorProfileInt(kMailPrefsSection, "SendHighPriority", -1), 1);
    EXPECT_EQ(MonitorProfileInt(kMonitorSettingsSection, "DaysForReports", -1), 10);

    CMonitorHistory history("History");
    for (int i = 0; i < 25; ++i)
        history.Add("http://site" + std::to_string(i) + "/");
    history.Add("http://site3/");
    history.Add("http://site3/");
    history.Add("C:\\sites\\local");
    ASSERT_TRUE(history.Save());
    CMonitorHistory loaded("History");
    loaded.Load();
    ASSERT_EQ(loaded.Entries().size(), CMonitorHistory::kStored);
    EXPECT_EQ(loaded.Entries()[0], "C:/sites/local");
    EXPECT_EQ(loaded.Entries()[1], "http://site3/");
    EXPECT_EQ(loaded.Entries()[2], "http://site24/");

    const MonitorMessage message{kRunLogEventRequest, 7, 0xFFFFFFFFu};
    EXPECT_EQ(MonitorMessage::Decode(message.Encode())->lParam, 0xFFFFFFFFu);
    EXPECT_FALSE(MonitorMessage::Decode("short"));
    EXPECT_FALSE(MonitorMessage::Decode(message.Encode() + "x"));
}

TEST(MonitorStartup, LogToolMessagesMustNameARunningLogAnalysis)
{
    testsupport::IsolatedEnvironment environment;
    ASSERT_TRUE(InitEventsFolder());
    SystemClock clock;
    CActiveTaskArray tasks;
    CMonitorTimers timers(clock, tasks);
    CMonitorCommands commands(timers);
    g_eventList.push_back(std::make_unique<CScheduleInfo>());
    CScheduleInfo& event = *g_eventList.back();
    event.m_nEventType = kEventAnalyzeLogs;
    // No run of it: every message is refused.
    EXPECT_FALSE(commands.LogToolProgress(kFirstLogToolMessage + 1, event.m_dwEventId, 3));
    EXPECT_FALSE(commands.LogToolProgress(kFirstLogToolMessage - 1, event.m_dwEventId, 3));
    EXPECT_FALSE(commands.LogToolProgress(kLastLogToolMessage + 1, event.m_dwEventId, 3));
    EXPECT_FALSE(commands.LogToolProgress(kFirstLogToolMessage, 0xABCDE, 5));

    // A running log tool: its counts are kept, and stage 5 ends the run with its exit code
    // and the list of missing logs from the private runtime folder.
    testsupport::TempDir dir;
    const fs::path tool = dir / "tool";
    testsupport::writeFile(tool, "#!/bin/sh\nexec sleep 60\n");
    fs::permissions(tool, fs::perms::owner_all);
    ASSERT_TRUE(WriteMonitorProfileString(kMonitorSettingsSection, "LogTool", tool.string()));
    tasks.Request(&event);
    CActiveTask* task = tasks.FindTask(event.m_dwEventId);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(commands.LogToolProgress(kFirstLogToolMessage + 1, event.m_dwEventId, 3));
    EXPECT_EQ(task->m_nFilesDone, 3);
    EXPECT_EQ(task->m_bChanged, 1);
    const std::string failures = platform::ipc::runtimeFolder() + "/failures.txt";
    testsupport::writeFile(failures, "ftp://logs/ex0101.log\n");
    EXPECT_TRUE(commands.LogToolProgress(kFirstLogToolMessage, event.m_dwEventId, (107u << 16) | 5u));
    EXPECT_EQ(tasks.FindTask(event.m_dwEventId), nullptr);
    EXPECT_EQ(event.m_nResult, kResultLogsMissing);
    EXPECT_EQ(event.m_strMissingLogs, "ftp://logs/ex0101.log\n");
    EXPECT_FALSE(fs::exists(failures));
    g_eventList.clear();
}

}  // namespace
