/*
 * Runs events through CActiveTaskArray with real child processes, loopback servers and a mail
 * sink, and checks what each run leaves on its event. The usual path is addEvent, then Request,
 * then runToEnd, which ticks ReapFinishedTasks until no task carries the event's id. A launch, or
 * a tool that cannot be started, has its result as soon as Request returns; other results are read
 * after the ticks or after DeleteTask. Shell scripts in a temporary directory play the external
 * programs and report through files. g_eventList owns the events that the tasks point to.
 */
#include "ActiveTask.h"
#include "ActiveTaskArray.h"
#include "EventFolders.h"
#include "LoopbackPeers.h"
#include "MailNotice.h"
#include "MonitorSettings.h"
#include "ServerCheck.h"
#include "SmtpSink.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A run that has ended; the test asks it for its end effects.
class EndedRunTask : public CActiveTask {
public:
    EndedRunTask(CActiveTaskArray& set, CScheduleInfo& event) : CActiveTask(set, &event, kTaskRun, 0) {}
    // Nothing was started, so the answer is fixed. SendNotificationIfNeeded and PlayFailureSound
    // can then be called with no process or check behind the task.
    bool IsRunning() override { return false; }
};

void writeScript(const fs::path& file, const std::string& text)
{
    testsupport::writeFile(file, "#!/bin/sh\n" + text);
    // The tasks start the file by its path, which needs the owner's execute bit.
    chmod(file.c_str(), 0700);
}

// Waits up to a minute for the file to hold the number of whole lines; its contents.
std::string awaitFile(const fs::path& file, std::size_t lines = 1)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(file)) {
            text = testsupport::readFile(file);
            // The text must end in a newline as well as hold enough of them, so a half-written
            // line is not returned. With lines = 2, "a\nb" has one newline and the wait goes on.
            if (!text.empty() && text.back() == '\n' && static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines)
                return text;
        }
        std::this_thread::sleep_for(20ms);
    }
    // After the minute this is whatever was last read, perhaps empty or cut short, and the
    // caller's own comparison then fails.
    return text;
}

// Alive: a process that exists and is not a zombie.
bool processAlive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // Once the process is gone its stat file cannot be opened and the read fails.
    if (!std::getline(stat, line))
        return false;
    // The program name stands in parentheses and may contain ")" itself, so the last one is taken.
    // In "42 (a) b) S 1" the state letter S is two characters after it.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

class Tasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here makes googletest skip the test body but still call TearDown, which copes
        // with m_set being null.
        ASSERT_TRUE(InitEventsFolder());
        CloseInternetSession();
        m_set = std::make_unique<CActiveTaskArray>();
    }
    void TearDown() override
    {
        // Tasks are built with pointers to events that g_eventList owns, so the set has to go
        // before the list is cleared.
        m_set.reset();
        g_eventList.clear();
        CloseInternetSession();
    }

    CScheduleInfo* addEvent(int type)
    {
        // The list holds unique_ptrs, so a pointer returned earlier stays valid when later events
        // make the list grow.
        g_eventList.push_back(std::make_unique<CScheduleInfo>());
        CScheduleInfo* event = g_eventList.back().get();
        event->m_strName = "event";
        event->m_nEventType = type;
        // Both results start as success, so a test that reads something else knows that the run
        // put it there.
        event->m_nResult = kResultSuccess;
        event->m_nPreviousResult = kResultSuccess;
        return event;
    }
    // Ticks until the event has no task any more (up to a minute).
    bool runToEnd(const CScheduleInfo* event)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        // An ended task stays in the set until a reap removes it, so waiting without ticking would
        // not finish. A notice task has its event's id too, so this waits for the mail as well as
        // for the run.
        while (m_set->FindTask(event->m_dwEventId) && std::chrono::steady_clock::now() < deadline) {
            m_set->ReapFinishedTasks();
            std::this_thread::sleep_for(10ms);
        }
        return m_set->FindTask(event->m_dwEventId) == nullptr;
    }
    std::string eventLog() const
    {
        // No log yet reads as an empty one, so a search in it finds nothing.
        return fs::exists(GetEventLogPath()) ? testsupport::readFile(GetEventLogPath()) : std::string();
    }

    testsupport::IsolatedEnvironment m_env;
    testsupport::TempDir m_dir;
    std::unique_ptr<CActiveTaskArray> m_set;
};

TEST_F(Tasks, ALaunchPassesItsParametersAsLiteralArguments)
{
    // The space in the name shows that the program path is not split into words.
    const fs::path program = m_dir / "my tool";
    // The shell's printf repeats its format for each argument, which gives one bracketed line per
    // argument.
    writeScript(program, "printf '[%s]\\n' \"$@\" > '" + (m_dir / "args").string() + "'\n");
    CScheduleInfo* event = addEvent(kEventLaunch);
    event->m_launch.m_strProgramPath = program.string();
    // Double quotes group words and are removed, even in mid-word: x"y z"w becomes the one
    // argument "xy zw". Two spaces separate no differently from one. $HOME, *, the backquotes and
    // the single quotes arrive unchanged because no shell reads them.
    event->m_launch.m_strProgramParams = "\"two words\"  plain \"$HOME;rm\" x\"y z\"w * `id` ''";
    m_set->Request(event);
    EXPECT_EQ(event->m_nResult, kResultSuccess);
    EXPECT_EQ(event->m_nSuccesses, 1);
    // The launch already counts as a success, yet its task stays in the set until the next reap.
    ASSERT_NE(m_set->FindTask(event->m_dwEventId), nullptr);
    EXPECT_FALSE(m_set->FindTask(event->m_dwEventId)->IsRunning()) << "a launch is not watched";
    EXPECT_EQ(awaitFile(m_dir / "args"), "[two words]\n[plain]\n[$HOME;rm]\n[xy zw]\n[*]\n[`id`]\n['']\n");
    EXPECT_TRUE(runToEnd(event));

    CScheduleInfo* missing = addEvent(kEventLaunch);
    missing->m_launch.m_strProgramPath = (m_dir / "no such program").string();
    m_set->Request(missing);
    EXPECT_EQ(missing->m_nResult, kResultLaunchFailed);
    EXPECT_EQ(missing->m_nFailures, 1);
    EXPECT_EQ(missing->m_bUnseenFailure, 1);
    EXPECT_TRUE(runToEnd(missing));
    // A launch that fails shows in the event's result and counts; this message is not logged for
    // it, unlike for the log tool.
    EXPECT_EQ(eventLog().find("Unable to spawn process"), std::string::npos);
}

// The log tool: records its arguments and the password it reads from descriptor 3, then acts
// as its user name says: "exitN" ends with N, "signal" kills itself, "hang" ignores SIGTERM
// and leaves a child that ignores it too.
class LogToolTasks : public Tasks {
protected:
    void SetUp() override
    {
        // The base part comes first because it creates the m_set used below.
        Tasks::SetUp();
        const std::string dir = m_dir.path().string();
        // The arguments go to a temporary name and are renamed once the password has been read, so
        // "args" appears complete and after "password". "$6" is the user name, the sixth argument,
        // and "${6#exit}" strips its prefix: "exit107" ends with 107. The sleep started under
        // "hang" inherits the ignored SIGTERM, and "pids" is written after both processes are in
        // place.
        writeScript(m_dir / "logtool", "printf '[%s]\\n' \"$@\" > '" + dir + "/args.tmp'\n"
                                       "cat <&3 > '" + dir + "/password'\n"
                                       "mv '" + dir + "/args.tmp' '" + dir + "/args'\n"
                                       "case \"$6\" in\n"
                                       "  exit*) exit \"${6#exit}\" ;;\n"
                                       "  signal) kill -KILL $$ ;;\n"
                                       "  hang) trap '' TERM; sleep 300 & echo \"$$ $!\" > '" + dir + "/pids'; wait ;;\n"
                                       "esac\n");
        ASSERT_TRUE(WriteMonitorProfileString(kMonitorSettingsSection, "LogTool", (m_dir / "logtool").string()));
        // The window id reaches the tool as hexadecimal text, seen below as "[beef]".
        m_set->SetMainWindowId(0xbeef);
    }

    CScheduleInfo* logEvent(const std::string& user)
    {
        CScheduleInfo* event = addEvent(kEventAnalyzeLogs);
        event->m_ftp.m_strServer = "ftp.example.test/logs";
        event->m_ftp.m_strUserName = user;
        // A quote, a space and a command substitution would each be altered if the password passed
        // through a shell or were split into words.
        event->m_ftp.m_strPassword = "p\"a ss$(rm)";
        return event;
    }
};

TEST_F(LogToolTasks, TheToolsExitCodeGivesTheResultAndThePasswordComesThroughAPipe)
{
    const struct {
        const char* user;
        int result;
    } cases[] = {{"exit0", kResultSuccess}, {"exit107", kResultLogsMissing}, {"exit105", kResultLogToolNotStarted}};
    for (const auto& c : cases) {
        // Without this a case whose tool did not run could pass on the arguments left by the case
        // before.
        fs::remove(m_dir / "args");
        CScheduleInfo* event = logEvent(c.user);
        m_set->Request(event);
        ASSERT_TRUE(runToEnd(event)) << c.user;
        EXPECT_EQ(event->m_nResult, c.result) << c.user;
        char id[16];
        std::snprintf(id, sizeof id, "%x", event->m_dwEventId);
        // Seven arguments are expected and the password is not one of them; it is compared
        // separately below. The files can be read without waiting because the tool has ended by
        // now.
        EXPECT_EQ(testsupport::readFile(m_dir / "args"), "[GetLogs]\n[" + event->FileListPath() + "]\n[" + id +
                                                             "]\n[beef]\n[ftp.example.test/logs]\n[" + c.user +
                                                             "]\n[-]\n");
        EXPECT_EQ(testsupport::readFile(m_dir / "password"), "p\"a ss$(rm)");
    }
}

TEST_F(LogToolTasks, AToolKilledByASignalOrMissingIsNotCompleted)
{
    CScheduleInfo* killed = logEvent("signal");
    m_set->Request(killed);
    ASSERT_TRUE(runToEnd(killed));
    // A process killed by a signal has no exit code to map to a result.
    EXPECT_EQ(killed->m_nResult, kResultNotCompleted);
    EXPECT_NE(eventLog().find("ended by signal 9"), std::string::npos) << eventLog();

    ASSERT_TRUE(WriteMonitorProfileString(kMonitorSettingsSection, "LogTool", (m_dir / "missing").string()));
    CScheduleInfo* missing = logEvent("exit0");
    // Differs from the success that addEvent sets, so the check below shows that Request moves the
    // old result to m_nPreviousResult before it stores the new one.
    missing->m_nResult = kResultWarning;
    m_set->Request(missing);
    EXPECT_EQ(missing->m_nResult, kResultNotCompleted);
    EXPECT_EQ(missing->m_nPreviousResult, kResultWarning);
    // Error 2 is ENOENT: there is no such file to run.
    EXPECT_NE(eventLog().find("Unable to spawn process. Error code is 2, "), std::string::npos) << eventLog();
    EXPECT_TRUE(runToEnd(missing));
}

TEST_F(LogToolTasks, AStoppedToolLeavesNoProcess)
{
    CScheduleInfo* event = logEvent("hang");
    m_set->Request(event);
    const std::string pids = awaitFile(m_dir / "pids");
    ASSERT_FALSE(pids.empty());
    // stoi stops at the first character that is not a digit, so "120 121" gives 120 for the tool,
    // and the text after the space gives 121 for its child.
    const pid_t tool = std::stoi(pids), child = std::stoi(pids.substr(pids.find(' ') + 1));
    // The script fetches nothing, so the test writes what a fetch would leave: a file list and the
    // log it names. Stopping the task has to remove both.
    testsupport::writeFile(event->FileListPath(), (fs::path(GetEventsFolder()) / "~tfetched.log").string() + "\n");
    testsupport::writeFile(fs::path(GetEventsFolder()) / "~tfetched.log", "log");
    m_set->DeleteTask(m_set->FindTask(event->m_dwEventId));
    EXPECT_EQ(event->m_nResult, kResultStopped);
    // Checked without waiting: DeleteTask returns after the tool itself is gone, although the tool
    // ignores SIGTERM.
    EXPECT_FALSE(processAlive(tool));
    // The tool's child gets the group's SIGKILL too; it dies a moment after the signal is
    // sent, so a loaded machine may show it still running when the stop returns.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (processAlive(child) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(processAlive(child));
    EXPECT_FALSE(fs::exists(fs::path(GetEventsFolder()) / "~tfetched.log")) << "the fetched files are deleted";
    EXPECT_FALSE(fs::exists(event->FileListPath()));
}

TEST_F(Tasks, TheServerCheckCountsSuccessesAndWarnings)
{
    loopback::HttpPeer peer([](httplib::Server& http, loopback::HttpPeer&) {
        http.Get("/", [](const httplib::Request&, httplib::Response& response) { response.set_content("up", "text/plain"); });
    });
    CScheduleInfo* alive = addEvent(kEventCheckServer);
    alive->m_strSite = "http://127.0.0.1:" + std::to_string(peer.port()) + "/";
    CScheduleInfo* dead = addEvent(kEventCheckServer);
    dead->m_strSite = "http://127.0.0.1:" + std::to_string(loopback::closedPort()) + "/";
    m_set->Request(alive);
    m_set->Request(dead);
    // Each tick works on the whole set, so waiting for the first event moves the second one along
    // too.
    ASSERT_TRUE(runToEnd(alive));
    ASSERT_TRUE(runToEnd(dead));
    EXPECT_EQ(alive->m_nResult, kResultSuccess);
    EXPECT_EQ(alive->m_nSuccesses, 1);
    // A server that does not answer gives a warning, and that alone sets the unseen failure mark.
    EXPECT_EQ(dead->m_nResult, kResultWarning);
    EXPECT_EQ(dead->m_nWarnings, 1);
    EXPECT_EQ(dead->m_bUnseenFailure, 1);
}

TEST_F(Tasks, AStoppedCheckOfASilentServerEndsPromptlyAsStoppedOrTimedOut)
{
    loopback::SilentPeer silent;
    const std::string site = "http://127.0.0.1:" + std::to_string(silent.port()) + "/";
    CScheduleInfo* stopped = addEvent(kEventCheckServer);
    stopped->m_strSite = site;
    m_set->Request(stopped);
    std::this_thread::sleep_for(200ms);  // let the request reach the server; the test holds either way
    auto begin = std::chrono::steady_clock::now();
    // DeleteTask waits for the check to end, so timing this one call measures the stop and the
    // result can be read right after it.
    m_set->DeleteTask(m_set->FindTask(stopped->m_dwEventId));
    // The check's own time-out is 20 s; a stop ends it within about a second.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
    EXPECT_EQ(stopped->m_nResult, kResultStopped);

    CScheduleInfo* overdue = addEvent(kEventCheckServer);
    overdue->m_strSite = site;
    overdue->m_bLimitDuration = 1;
    // With a limit of zero the run is overdue from the start. The ticks in runToEnd end it, and
    // the result is a time-out where DeleteTask gives stopped.
    overdue->m_dwDurationLimit = 0;
    m_set->Request(overdue);
    ASSERT_TRUE(runToEnd(overdue));
    EXPECT_EQ(overdue->m_nResult, kResultTimeout);
}

TEST_F(Tasks, MailRulesDecideWhichResultsSendANotice)
{
    // The program "true" ends at once with success, so notice tasks finish without any mail being
    // sent.
    ASSERT_TRUE(WriteMonitorProfileString(kMailPrefsSection, "LocalMailer", "true"));
    // Rule 0 sends nothing here. Rule 1 mails the failing results even when the previous run
    // failed alike. Rule 2 wants something new: result 1 after 0 is mailed, 1 after 1 is not,
    // unless the checksum went from 8 to 7. Rule 3 mails success as well. Result 2 is not mailed
    // under rules 1, 2 or 3.
    const struct {
        int rule, result, previous;
        bool checksumChanged, send;
    } cases[] = {
        {1, 0, 1, false, false}, {1, 1, 1, false, true},  {1, 2, 0, false, false}, {1, 3, 0, false, true},
        {1, 7, 0, false, true},  {1, 8, 0, false, true},  {1, 9, 0, false, true},  {1, 14, 0, false, true},
        {1, 17, 0, false, true}, {1, 18, 0, false, true}, {3, 0, 0, false, true},  {3, 2, 0, false, false},
        {2, 1, 0, false, true},  {2, 1, 1, false, false}, {2, 1, 1, true, true},   {2, 0, 0, false, false},
        {2, 7, 0, false, true},  {2, 2, 0, false, false}, {0, 1, 0, false, false},
    };
    for (const auto& c : cases) {
        CScheduleInfo* event = addEvent(kEventCheckServer);
        event->m_nMailRule = c.rule;
        event->m_nResult = c.result;
        event->m_nPreviousResult = c.previous;
        event->m_dwChecksum = 7;
        event->m_dwPreviousChecksum = c.checksumChanged ? 8 : 7;
        auto task = std::make_unique<EndedRunTask>(*m_set, *event);
        task->SendNotificationIfNeeded();
        bool noticeStarted = false;
        for (CActiveTask* running : m_set->RunningTasks())
            noticeStarted |= running->Kind() == kTaskNotice && running->Id() == event->m_dwEventId;
        // The notice is looked for among the set's running tasks and not just in the state of the
        // run's task, so the two have to agree.
        EXPECT_EQ(noticeStarted, c.send) << "rule " << c.rule << " result " << c.result << " previous " << c.previous;
        EXPECT_EQ(task->State() == kTaskNoticeStarted, c.send);
        task.reset();
        // Ends this case's notice before the next case begins.
        ASSERT_TRUE(runToEnd(event));
    }
}

TEST_F(Tasks, TheFailureSoundPlaysWhereRuleOneWouldMail)
{
    // Appends, so that the number of lines tells how often the player ran.
    writeScript(m_dir / "player", "echo \"$1\" >> '" + (m_dir / "played").string() + "'\n");
    ASSERT_TRUE(WriteMonitorProfileString(kMonitorSettingsSection, "SoundPlayer", (m_dir / "player").string()));
    ASSERT_TRUE(WriteMonitorProfileString(kMonitorSettingsSection, "FailureSound", "/sounds/failure.wav"));
    const struct {
        int playSound, playDefault, result;
        // Null keeps the player set before the loop. The case that names one replaces the setting
        // for good and so has to stay last.
        const char* player;
        FailureSound expected;
    } cases[] = {
        {1, 0, kResultWarning, nullptr, FailureSound::Player},  {1, 0, kResultNotCompleted, nullptr, FailureSound::Player},
        {1, 0, kResultSuccess, nullptr, FailureSound::None},    {1, 0, kResultStopped, nullptr, FailureSound::None},
        {0, 0, kResultWarning, nullptr, FailureSound::None},    {1, 1, kResultWarning, nullptr, FailureSound::Bell},
        {1, 0, kResultWarning, "/no/player", FailureSound::Bell},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteMonitorProfileInt(kMonitorSettingsSection, "PlaySound", c.playSound));
        ASSERT_TRUE(WriteMonitorProfileInt(kMonitorSettingsSection, "PlayDefault", c.playDefault));
        if (c.player) {
            ASSERT_TRUE(WriteMonitorProfileString(kMonitorSettingsSection, "SoundPlayer", c.player));
        }
        CScheduleInfo* event = addEvent(kEventCheckServer);
        event->m_nResult = c.result;
        EndedRunTask task(*m_set, *event);
        EXPECT_EQ(task.PlayFailureSound(), c.expected) << c.result << " " << c.playSound << c.playDefault;
    }
    // Two of the cases expect the player, hence two lines. It runs as a process of its own, so its
    // output has to be waited for.
    EXPECT_EQ(awaitFile(m_dir / "played", 2), "/sounds/failure.wav\n/sounds/failure.wav\n");
}

TEST_F(Tasks, ARunsNoticeIsMailedBeforeItsSuccessorsStart)
{
    testsupport::SmtpSink sink;
    g_strLocalAddress = "127.0.0.1";
    CScheduleInfo* check = addEvent(kEventCheckServer);
    // Nothing listens on the port, so the check ends with a warning, which rule 1 mails.
    check->m_strSite = "http://127.0.0.1:" + std::to_string(loopback::closedPort()) + "/";
    check->m_nMailRule = 1;
    check->m_bUseSmtp = 1;
    check->m_strSmtpServer = sink.server();
    check->m_strFromAddress = "monitor@example.test";
    check->m_strRecipients = "admin@example.test";
    CScheduleInfo* successor = addEvent(kEventLaunch);
    successor->m_launch.m_strProgramPath = "true";
    successor->m_nScheduleKind = kScheduleAfter;
    // For an event scheduled after another, m_tStart holds the id of that event and not a time.
    successor->m_tStart = check->m_dwEventId;

    m_set->Request(check);
    // Returns once the notice task has gone too, so the mail has been dealt with by then.
    ASSERT_TRUE(runToEnd(check));
    EXPECT_EQ(check->m_nResult, kResultWarning);
    const auto mails = sink.waitForMessages(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].content.find("Server response check at site"), std::string::npos);
    // The notice task's end starts the successor.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (successor->m_nSuccesses == 0 && std::chrono::steady_clock::now() < deadline) {
        m_set->ReapFinishedTasks();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(successor->m_nSuccesses, 1);
}

}  // namespace
