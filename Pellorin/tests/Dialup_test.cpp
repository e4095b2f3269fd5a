// The dial-up connection through the commands of tests/fixtures/dialup (a connect and a
// disconnect command, and an nmcli, that record their arguments, environment and standard
// input and end as told): events requested offline wait for one connect and run in order
// on the controller, the disconnect follows the last task and notice; a failing or hanging
// connect gives the waiting events up; the password travels on standard input only.

#include "ActiveTask.h"
#include "ActiveTaskArray.h"
#include "Dialup.h"
#include "EventFolders.h"
#include "EventLog.h"
#include "MailNotice.h"
#include "MonitorController.h"
#include "MonitorSettings.h"
#include "NginxPeer.h"
#include "Patience.h"
#include "SmtpSink.h"
#include "TestEnvironment.h"
#include "VarloRunTime.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kDialupFixtures = fs::path(VARLO_TEST_SOURCE_DIR) / "fixtures" / "dialup";

// One entry of the event log: the id is an event's id or kDialupLogId, the text is the rest of the
// line.
struct LogLine {
    std::int64_t id;
    std::string text;
};

std::vector<LogLine> EventLogLines()
{
    std::vector<LogLine> lines;
    EventLogStream log = OpenEventLog(EventLogMode::Read);
    std::string text;
    // The stream is tested before the read, so a log that cannot be opened gives an empty list.
    // Reading stops at kEventLogEnd.
    for (std::int64_t id; log && (id = ReadEventLogLine(log.get(), text, true)) != kEventLogEnd;)
        lines.push_back({id, text});
    return lines;
}

bool Waits(const std::function<bool()>& done, std::chrono::seconds limit = 60s)
{
    // The limit is stretched by the patience factor. The condition is tested before the clock, so
    // one that already holds passes at once, and it runs on the caller's thread, which lets
    // callers tick the task set inside it.
    const auto end = std::chrono::steady_clock::now() + limit * testsupport::kPatienceFactor;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class DialupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitEventsFolder());
        DeleteEventLog();
        // The last state is kept outside this fixture, so it is set back before each test instead
        // of showing what an earlier one left.
        SetLastDialupState(0);
        m_set->SetConnectionStarter(&m_connection);
        ASSERT_TRUE(WriteMonitorProfileInt(kMonitorSettingsSection, "UseDialup", 1));
        // The spaces and the semicolon would split the name if a shell parsed the command line;
        // the first test checks that it arrives as one argument.
        ASSERT_TRUE(WriteMonitorProfileString(kMonitorSettingsSection, "DialupConnectionName", "Office link; rm -rf"));
        const std::string command = (kDialupFixtures / "link-command").string();
        // Stored as a list of arguments. {connection} is replaced by the connection name when the
        // command runs, so this one becomes "up" and "Office link; rm -rf".
        ASSERT_TRUE(WriteMonitorProfileStrings(kMonitorSettingsSection, "DialupConnectCommand", {command, "up", "{connection}"}));
        ASSERT_TRUE(WriteMonitorProfileStrings(kMonitorSettingsSection, "DialupDisconnectCommand", {command, "down", "{connection}"}));
    }
    void TearDown() override
    {
        if (m_controller) {
            // After Quit and Join the controller's thread is gone, so StopAll can be called from
            // this thread without going through Call.
            m_controller->Quit();
            m_controller->Join();
            m_controller->Commands().StopAll();
        }
        m_controller.reset();
        // The tasks go before the connection they may use and before the events they were made
        // for.
        m_set.reset();
        // The disconnect command runs on its own after the last use ends. Waiting for it keeps it
        // from running on into the removal of the record folder and the environment.
        m_connection.WaitForHangUp();
        g_eventList.clear();
    }

    CScheduleInfo* AddCheck(const std::string& name, const std::string& site)
    {
        auto event = std::make_unique<CScheduleInfo>();
        event->m_strName = name;
        event->m_nEventType = kEventCheckServer;
        event->m_strSite = site;
        g_eventList.push_back(std::move(event));
        return g_eventList.back().get();
    }
    std::string Record(const std::string& name) const
    {
        const fs::path file = m_record / name;
        // Empty while the command has not written the file yet, which lets tests poll a record
        // until it appears.
        return fs::exists(file) ? testsupport::readFile(file) : std::string();
    }
    // Ticks the task set until every task has ended and been deleted.
    bool TickUntilIdle()
    {
        // Most tests here have no controller, so nothing else ticks the set: the polled condition
        // does the reaping itself.
        return Waits([&] {
            m_set->ReapFinishedTasks();
            return m_set->RunningTasks().empty();
        });
    }
    std::vector<LogLine> DialupLines() const
    {
        std::vector<LogLine> lines;
        for (const LogLine& line : EventLogLines())
            if (line.id == kDialupLogId)
                lines.push_back(line);
        return lines;
    }
    // The event's history line texts in order.
    static std::vector<std::string> History(const CScheduleInfo& event)
    {
        std::vector<std::string> texts;
        for (const LogLine& line : EventLogLines())
            if (line.id == event.m_dwEventId)
                texts.push_back(line.text);
        return texts;
    }

    testsupport::IsolatedEnvironment m_env;
    testsupport::TempDir m_record;
    // Tells the fixture commands where to record. It is built from m_record's path, so m_record
    // must be declared before it.
    testsupport::ScopedEnv m_recordVariable{"FAKE_LINK_DIR", m_record.path().string()};
    CDialupConnection m_connection;
    // Declared after m_connection and therefore destroyed before it, as the set holds a pointer to
    // the connection.
    std::unique_ptr<CActiveTaskArray> m_set = std::make_unique<CActiveTaskArray>();
    SystemClock m_clock;
    std::unique_ptr<CMonitorController> m_controller;
};

// Runs the whole chain with a real controller thread: two checks, their mail notices, one connect
// and one disconnect. The proof is in three independent places: what the fixture commands
// recorded, what the site and the mail server received, and the order of lines in the event log.
TEST_F(DialupTest, EventsRequestedOfflineRunInOrderAfterOneConnectAndTheDisconnectFollowsTheirNotices)
{
    loopback::NginxPeer site;
    testsupport::writeFile(site.www() / "index.html", "<html><body>up</body></html>");
    testsupport::SmtpSink sink;
    g_strLocalAddress = "127.0.0.1";
    m_controller = std::make_unique<CMonitorController>(m_clock, *m_set);
    std::uint32_t first = 0, second = 0;
    std::string message;
    ASSERT_TRUE(m_controller->Start(
        [&] {
            // The events are made in the callback given to Start, before any of them is requested.
            // Their ids are kept in locals, so the log can be sorted out later without touching
            // the list.
            for (const char* name : {"first", "second"}) {
                CScheduleInfo* event = AddCheck(name, site.url("/"));
                event->m_nMailRule = 3;
                event->m_bUseSmtp = 1;
                event->m_strSmtpServer = sink.server();
                event->m_strFromAddress = "monitor@example.test";
                event->m_strRecipients = "admin@example.test";
            }
            first = g_eventList.front()->m_dwEventId;
            second = g_eventList.back()->m_dwEventId;
        },
        message))
        << message;
    // Both requested before the connection is up: they wait, and one connect runs.
    m_controller->Call([&] {
        EXPECT_TRUE(m_controller->Commands().StartNow(0).done);
        EXPECT_TRUE(m_controller->Commands().StartNow(1).done);
    });

    // The disconnect command writes "down" as it starts, so whatever has to precede the disconnect
    // can be checked right after this without further waiting.
    ASSERT_TRUE(Waits([&] { return Record("sequence").find("down") != std::string::npos; })) << Record("sequence");
    // Both notices were at the mail server before the disconnect began.
    EXPECT_EQ(sink.messages().size(), 2u);
    EXPECT_EQ(Record("sequence"), "up\ndown\n");
    EXPECT_EQ(site.accessLog().size(), 2u);
    EXPECT_EQ(Record("up.args"), "up\nOffice link; rm -rf\n") << "the name is one argument";
    // A wait of its own, because the closing line is logged after the disconnect command has
    // ended, which is later than its record of "down".
    ASSERT_TRUE(Waits([&] { return !DialupLines().empty() && DialupLines().back().text.find("Connection closed") != std::string::npos; }));

    // The event log: connected, then the runs in request order, and closed after all of them.
    const std::vector<LogLine> lines = EventLogLines();
    std::vector<std::string> order;
    for (const LogLine& line : lines) {
        // Keeps the text after the first comma, so the field before it does not matter to the
        // comparison. A line without a comma is kept whole, since npos + 1 wraps to 0.
        if (line.id == kDialupLogId)
            order.push_back(line.text.substr(line.text.find(',') + 1));
        else if (line.text.find(",Starting,") != std::string::npos)
            order.push_back(line.id == first ? "first starts" : line.id == second ? "second starts" : "?");
    }
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], "Connection established,Dial-up connection,");
    EXPECT_EQ(order[1], "first starts");
    EXPECT_EQ(order[2], "second starts");
    EXPECT_EQ(order[3], "Connection closed,Dial-up connection,");
    EXPECT_EQ(lines.back().id, kDialupLogId) << "nothing of the events after the close";
    // Asked through Call because the controller's thread is still working with the set.
    EXPECT_EQ(m_controller->Call([&] { return m_set->DialupUsers(); }), 0);
    EXPECT_FALSE(m_connection.Connected());
}

TEST_F(DialupTest, AFailingConnectGivesTheWaitingEventsUpWithOneLogLine)
{
    // The command reads this file to learn how to end: exit status 3 with the rest of the text as
    // its message. The comma and the parentheses show that the message reaches the log line uncut.
    testsupport::writeFile(m_record / "up.do", "fail 3 Error: Connection activation failed, (no secrets)");
    loopback::NginxPeer site;
    CScheduleInfo* a = AddCheck("a", site.url("/"));
    CScheduleInfo* b = AddCheck("b", site.url("/"));
    m_set->Request(a);
    m_set->Request(b);
    EXPECT_TRUE(m_set->IsWaiting(a));
    // Polled without a reap on purpose: the queue has to be given up when the connect fails, not
    // at some later tick.
    ASSERT_TRUE(Waits([&] { return m_set->DialupUsers() == 0; }));
    // The ended dial-up task is still in the set and needs a tick to be deleted.
    ASSERT_TRUE(TickUntilIdle());

    for (const CScheduleInfo* event : {a, b}) {
        const std::vector<std::string> history = History(*event);
        ASSERT_EQ(history.size(), 1u) << event->m_strName;
        EXPECT_NE(history[0].find("Task execution was not completed"), std::string::npos) << history[0];
        // An event that was given up has not started, so its start time stays 0.
        EXPECT_EQ(event->m_tLastStarted, 0);
    }
    const std::vector<LogLine> dialup = DialupLines();
    ASSERT_EQ(dialup.size(), 1u);
    EXPECT_NE(dialup[0].text.find("failed with exit status 3: Error: Connection activation failed, (no secrets)"),
              std::string::npos)
        << dialup[0].text;
    EXPECT_TRUE(site.accessLog().empty()) << "nothing ran";
    EXPECT_EQ(Record("sequence"), "up\n") << "nothing to close";
    EXPECT_EQ(m_set->DialupUsers(), 0);
    EXPECT_EQ(LastDialupStateText(), "Dial-up device disconnected");

    // The next request dials again.
    fs::remove(m_record / "up.do");
    m_set->Request(a);
    ASSERT_TRUE(Waits([&] {
        m_set->ReapFinishedTasks();
        // An empty set alone would also fit an event that was given up; the finish time shows that
        // the check itself ran.
        return a->m_tLastFinished != 0 && m_set->RunningTasks().empty();
    }));
    m_connection.WaitForHangUp();
    // The first "up" is the failed connect, which has no "down"; the second pair belongs to the
    // run just made.
    EXPECT_EQ(Record("sequence"), "up\nup\ndown\n");
}

TEST_F(DialupTest, AConnectThatNeverEndsIsStoppedAtTheLimitAndTheQueueGivenUp)
{
    testsupport::writeFile(m_record / "up.do", "hang");
    // One second in place of the default, so the hanging command is stopped soon.
    ASSERT_TRUE(WriteMonitorProfileInt(kMonitorSettingsSection, "DialupTimeLimit", 1));
    CScheduleInfo* event = AddCheck("waiting", "http://127.0.0.1:9/");
    // Taken before the request, so the time measured below covers the whole dialling and cannot
    // come out shorter than the limit.
    const auto begin = std::chrono::steady_clock::now();
    m_set->Request(event);
    // The command records its process id once it runs. Waiting for it makes sure that the state
    // read next belongs to a connect in progress, and supplies the id checked at the end.
    ASSERT_TRUE(Waits([&] { return !Record("up.pid").empty(); }));
    EXPECT_EQ(LastDialupStateText(), "Dialing...");
    ASSERT_TRUE(Waits([&] { return m_set->DialupUsers() == 0; }));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 1s);
    ASSERT_TRUE(TickUntilIdle());

    const pid_t command = std::stoi(Record("up.pid"));
    // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
    // has waited for would still be found, so this also shows that its exit was collected.
    EXPECT_NE(::kill(command, 0), 0) << "the command was ended";
    const std::vector<LogLine> dialup = DialupLines();
    ASSERT_EQ(dialup.size(), 1u);
    EXPECT_NE(dialup[0].text.find("did not end within 1 seconds and was stopped"), std::string::npos) << dialup[0].text;
    const std::vector<std::string> history = History(*event);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_NE(history[0].find("Task execution was not completed"), std::string::npos);
    EXPECT_FALSE(m_set->IsWaiting(event));
}

TEST_F(DialupTest, ThePasswordArrivesOnStandardInputOnly)
{
    // The dollar sign, quotes and spaces would be altered by a shell, so an exact match on
    // standard input shows that none was in between.
    const std::string password = "s3cr$t 'pass' word";
    // Put in front of the old path, so the fixture's nmcli is found before one installed on the
    // machine.
    testsupport::ScopedEnv path("PATH", (kDialupFixtures / "bin").string() + ":" + std::getenv("PATH"));
    // Not configured: nmcli's commands.
    {
        using namespace platform::registry;
        std::unique_ptr<Key> key;
        ASSERT_EQ(Key::open(Root::CurrentUser, std::string(kMonitorProfileKey) + "\\" + kMonitorSettingsSection,
                            Access::ReadWrite, key),
                  Status::Ok);
        // SetUp configured both commands. With the values removed, the connection falls back to
        // nmcli.
        ASSERT_EQ(key->deleteValue("DialupConnectCommand"), Status::Ok);
        ASSERT_EQ(key->deleteValue("DialupDisconnectCommand"), Status::Ok);
        std::unique_ptr<Key> runtime;
        // The trace settings have to be stored before StartRuntime below, which is given this
        // key's parent path and reads them from there.
        ASSERT_EQ(Key::create(Root::LocalMachine, "Software\\Varlo Tests\\Dialup\\runtime", Access::ReadWrite, runtime),
                  Status::Ok);
        ASSERT_EQ(runtime->writeString("RunTimeEnvironment", "desktop"), Status::Ok);
        ASSERT_EQ(runtime->writeString("RunTimeReportType", "trace"), Status::Ok);
        ASSERT_EQ(runtime->writeDword("RunTimeReportCategories", kGROUP_ALL), Status::Ok);
        ASSERT_EQ(runtime->writeString("RunTimeOutput", "logfile"), Status::Ok);
        ASSERT_EQ(runtime->writeString("RunTimeLogFile", (m_env.root() / "runtime.log").string()), Status::Ok);
    }
    // Starts from what is stored, so that Write does not reset the settings this test leaves
    // alone.
    DialupSettings settings = DialupSettings::Read();
    settings.useDialup = 1;
    settings.connectionName = "Office: VPN";
    settings.userName = "jane";
    settings.domain = "CORP";
    settings.password = password;
    ASSERT_TRUE(settings.Write());
    EXPECT_TRUE(IsRasAvailable());
    // Looks for a piece without special characters, which would be found even if quoting or
    // escaping had changed the rest.
    EXPECT_EQ(MonitorProfileString(kMonitorSettingsSection, "DialupPassword", "").find("s3cr"), std::string::npos);
    EXPECT_EQ(DialupSettings::Read().password, password);

    ASSERT_TRUE(StartRuntime("Software\\Varlo Tests\\Dialup", "desktop", nullptr));
    CScheduleInfo* event = AddCheck("check", "http://127.0.0.1:9/");
    m_set->Request(event);
    ASSERT_TRUE(Waits([&] {
        m_set->ReapFinishedTasks();
        return event->m_tLastFinished != 0 && m_set->RunningTasks().empty();
    }));
    // The disconnect has to be over before the trace is closed and the "down" records are read;
    // otherwise both could be incomplete.
    m_connection.WaitForHangUp();
    StopRuntime();

    EXPECT_EQ(Record("up.args"), "up\n--wait\n120\nconnection\nup\nid\nOffice: VPN\n");
    EXPECT_EQ(Record("down.args"), "down\n--wait\n120\nconnection\ndown\nid\nOffice: VPN\n");
    for (const char* role : {"up", "down"}) {
        const std::string stdinText = Record(std::string(role) + ".stdin");
        const std::string environment = Record(std::string(role) + ".env");
        // The whole input is compared, so both commands got the password, one newline and nothing
        // else.
        EXPECT_EQ(stdinText, password + "\n") << role;
        EXPECT_NE(environment.find("VARLO_DIALUP_CONNECTION=Office: VPN\n"), std::string::npos) << role;
        EXPECT_NE(environment.find("VARLO_DIALUP_USER=jane\n"), std::string::npos) << role;
        EXPECT_NE(environment.find("VARLO_DIALUP_DOMAIN=CORP\n"), std::string::npos) << role;
        EXPECT_EQ(environment.find("s3cr"), std::string::npos) << role;
        EXPECT_EQ(Record(std::string(role) + ".args").find("s3cr"), std::string::npos) << role;
    }
    const std::string trace = testsupport::readFile(m_env.root() / "runtime.log");
    // Shows that the trace was on and caught the commands; without this, the next check would also
    // pass on an empty file.
    EXPECT_NE(trace.find("Dial-up command: "), std::string::npos) << trace;
    EXPECT_EQ(trace.find("s3cr"), std::string::npos);
    for (const LogLine& line : EventLogLines())
        EXPECT_EQ(line.text.find("s3cr"), std::string::npos) << line.text;
    // The store that holds the scrambled password is private to the user.
    struct stat folder {};
    ASSERT_EQ(::stat(fs::path(platform::registry::storeFile(platform::registry::Root::CurrentUser)).parent_path().c_str(), &folder), 0);
    // The mask 077 keeps the bits of group and others: a folder with mode 0700 gives 0, one with
    // 0750 gives 050 and fails.
    EXPECT_EQ(folder.st_mode & 077, 0u);
}

TEST_F(DialupTest, AFailedDisconnectIsLoggedAndTheNextUseConnectsAgain)
{
    testsupport::writeFile(m_record / "down.do", "fail 1 Error: not an active connection");
    CScheduleInfo* event = AddCheck("check", "http://127.0.0.1:9/");
    const auto runOnce = [&] {
        m_set->Request(event);
        // Cleared after the request without losing anything: offline, Request only queues the
        // event, and the run starts in the reap below, on this same thread. On the second call
        // this wipes the time left by the first.
        event->m_tLastFinished = 0;
        return Waits([&] {
            m_set->ReapFinishedTasks();
            return event->m_tLastFinished != 0 && m_set->RunningTasks().empty();
        });
    };
    ASSERT_TRUE(runOnce());
    m_connection.WaitForHangUp();
    std::vector<LogLine> dialup = DialupLines();
    // One line for the connect and one for the failed disconnect.
    ASSERT_EQ(dialup.size(), 2u);
    EXPECT_NE(dialup[1].text.find("The disconnect command " + (kDialupFixtures / "link-command").string() +
                                  " failed with exit status 1: Error: not an active connection"),
              std::string::npos)
        << dialup[1].text;
    // The flag stays set after a failed disconnect, yet the second run below still has to dial:
    // the recorded sequence shows a second "up".
    EXPECT_TRUE(m_connection.Connected()) << "the link may still be up";

    fs::remove(m_record / "down.do");
    ASSERT_TRUE(runOnce());
    m_connection.WaitForHangUp();
    EXPECT_EQ(Record("sequence"), "up\ndown\nup\ndown\n");
    dialup = DialupLines();
    // Two lines from each run, so index 3 is the second run's disconnect.
    ASSERT_EQ(dialup.size(), 4u);
    EXPECT_NE(dialup[3].text.find("Connection closed"), std::string::npos);
    EXPECT_FALSE(m_connection.Connected());
}

TEST(DialupTexts, StatesPasswordsAndTerseNames)
{
    // The last two entries, 24 and 4100, are codes without a text: they give an empty string, not
    // a neighbour's text.
    const struct {
        std::uint32_t state;
        const char* text;
    } states[] = {{0, "Initializing dial-up communication port..."}, {2, "Dialing..."}, {4, "Dial-up device connected"},
                  {11, "Calculating dial-up link speed"}, {14, "Authentication done"}, {19, "Authentication in progress..."},
                  {21, "Logging on to the network..."}, {4099, "Connecting..."}, {8192, "Connection established"},
                  {8193, "Dial-up device disconnected"}, {24, ""}, {4100, ""}};
    for (const auto& s : states)
        EXPECT_EQ(DialupStateText(s.state), s.text) << s.state;

    testsupport::IsolatedEnvironment environment;
    // The length is given for the last password because the literal holds a nul: 3 + 1 + 6 = 10
    // characters. Without it the string would end after "nul".
    for (const std::string& password : std::vector<std::string>{"", "a", "pässword with ,;:", std::string("nul\0inside", 10)}) {
        const std::string stored = ScrambleDialupPassword(password);
        // Two hex digits for each byte, so "a" is stored as 2 characters and the empty password as
        // none.
        EXPECT_EQ(stored.size(), password.size() * 2);
        EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos) << stored;
        EXPECT_EQ(UnscrambleDialupPassword(stored), password);
        // For "a" this makes 3 digits: the first two give the byte back and the third has no
        // partner.
        EXPECT_EQ(UnscrambleDialupPassword(stored + "7"), password) << "an odd last digit is ignored";
    }
    // Two characters make one byte even when they are not hex digits; which byte it is stays open.
    EXPECT_EQ(UnscrambleDialupPassword("zz").size(), 1u) << "malformed digits give a byte, not a failure";

    // The C++ literal stands for one backslash before the colon, which the function removes. In
    // the next line two backslashes become one.
    EXPECT_EQ(UnescapeTerseField("Office\\: VPN"), "Office: VPN");
    EXPECT_EQ(UnescapeTerseField("back\\\\slash"), "back\\slash");
}

}  // namespace
