/*
 * Brings a dial-up connection up and down by running outside commands, either configured ones or
 * nmcli, and keeps the settings, password text, state and log lines that go with it. CDialupTask
 * calls Dial on its worker thread and reports the result to the task set through DiallingEnded;
 * hangUp runs Disconnect on a thread of its own. Dial and Disconnect read the settings afresh and
 * hold m_commandLock, so one never overlaps the other. m_bConnected tells hangUp whether there is
 * a link to close, and g_nLastDialState holds the state last reported.
 */
#include "Dialup.h"

#include "EventLog.h"
#include "EventText.h"
#include "MonitorSettings.h"
#include "PasswordScrambling.h"
#include "ScheduleInfo.h"
#include "VarloRunTime.h"
#include "process/CommandRun.h"
#include "registry/Registry.h"

#include <cstring>
#include <ctime>

namespace {

constexpr std::string_view kDialupPasswordKeyDefault =
    "The monitor keeps the password of its dial-up connection scrambled with this text of about one hundred and fifty "
    "characters; change it and the stored one is lost";
static_assert(kDialupPasswordKeyDefault.size() >= 140);

// Atomic because the dialling worker and the hang-up thread write it while other threads may read
// it.
std::atomic<std::uint32_t> g_nLastDialState{0};

// "{connection}" inside each argument replaced by the name; each argument stays one.
std::vector<std::string> WithConnectionName(std::vector<std::string> argv, const std::string& name)
{
    static constexpr std::string_view kPlaceholder = "{connection}";
    for (std::string& word : argv) {
        // The search goes on behind the inserted name, so a name that itself contains the
        // placeholder is not replaced again and the loop ends.
        for (std::size_t at = word.find(kPlaceholder); at != std::string::npos;
             at = word.find(kPlaceholder, at + name.size()))
            word.replace(at, kPlaceholder.size(), name);
    }
    return argv;
}

std::vector<std::string> NmcliCommand(const DialupSettings& settings, const char* direction)
{
    const std::string nmcli = platform::process::FindProgram("nmcli");
    // An empty command is not an error for the callers: Dial takes it as connected, Disconnect as
    // nothing to close.
    if (nmcli.empty())
        return {};
    return {nmcli, "--wait", std::to_string(settings.timeLimit), "connection", direction, "id", settings.connectionName};
}

platform::process::CommandRunResult RunDialupCommand(const std::vector<std::string>& argv,
                                                     const DialupSettings& settings, std::stop_token stop)
{
    std::string traced;
    for (const std::string& word : argv)
        traced += (traced.empty() ? "\"" : " \"") + word + "\"";
    RuntimeTrace(crGeneral1, "Dial-up command: %s (the password on standard input)\n", traced.c_str());
    platform::process::CommandRunOptions options;
    options.environment = {{"VARLO_DIALUP_CONNECTION", settings.connectionName},
                           {"VARLO_DIALUP_USER", settings.userName},
                           {"VARLO_DIALUP_DOMAIN", settings.domain}};
    // The password is given on standard input rather than as an argument, because other processes
    // can often read argument lists; the line end lets a command read it as one line.
    if (!settings.password.empty())
        options.input = settings.password + "\n";
    options.limit = std::chrono::seconds(settings.timeLimit);
    return platform::process::RunCommand(argv, options, stop);
}

// What went wrong with a command, for the event log: its exit status and first error line.
std::string FailureText(const char* what, const std::vector<std::string>& argv,
                        const platform::process::CommandRunResult& result, int limit)
{
    std::string text = std::string(what) + " " + argv[0];
    // Returns at once, since a command that did not start has neither an exit status nor output.
    // The callers have already dealt with an empty argv, which argv[0] relies on.
    if (result.startError != 0)
        return text + " could not be started: " + std::strerror(result.startError);
    if (result.timedOut)
        text += " did not end within " + std::to_string(limit) + " seconds and was stopped";
    else if (result.stopped)
        text += " was stopped";
    else
        text += " failed with exit status " + std::to_string(result.exitCode.value_or(-1));
    const std::string line = result.FirstErrorLine();
    return line.empty() ? text : text + ": " + line;
}

}  // namespace

DialupSettings DialupSettings::Read()
{
    DialupSettings settings;
    settings.useDialup = MonitorProfileInt(kMonitorSettingsSection, "UseDialup", 0);
    settings.connectionName = MonitorProfileString(kMonitorSettingsSection, "DialupConnectionName", "");
    settings.userName = MonitorProfileString(kMonitorSettingsSection, "DialupUserName", "");
    settings.domain = MonitorProfileString(kMonitorSettingsSection, "DialupDomain", "");
    settings.password = UnscrambleDialupPassword(MonitorProfileString(kMonitorSettingsSection, "DialupPassword", ""));
    settings.timeLimit = MonitorProfileInt(kMonitorSettingsSection, "DialupTimeLimit", kDefaultDialupTimeLimit);
    // Zero or a negative limit falls back to the default, as the value serves as seconds both for
    // nmcli's --wait and for the limit of the command run.
    if (settings.timeLimit < 1)
        settings.timeLimit = kDefaultDialupTimeLimit;
    settings.connectCommand = MonitorProfileStrings(kMonitorSettingsSection, "DialupConnectCommand");
    settings.disconnectCommand = MonitorProfileStrings(kMonitorSettingsSection, "DialupDisconnectCommand");
    return settings;
}

bool DialupSettings::Write() const
{
    if (!WriteMonitorProfileInt(kMonitorSettingsSection, "UseDialup", useDialup ? 1 : 0))
        return false;
    // With dial-up off only the switch is stored; the name, user, domain and password saved
    // earlier stay.
    if (!useDialup)
        return true;
    // Stops at the first value that cannot be stored; those before it remain written. The time
    // limit and the two commands are loaded by Read but not written here.
    return WriteMonitorProfileString(kMonitorSettingsSection, "DialupConnectionName", connectionName) &&
           WriteMonitorProfileString(kMonitorSettingsSection, "DialupUserName", userName) &&
           WriteMonitorProfileString(kMonitorSettingsSection, "DialupDomain", domain) &&
           WriteMonitorProfileString(kMonitorSettingsSection, "DialupPassword", ScrambleDialupPassword(password));
}

std::string DialupPasswordKey()
{
    using namespace platform::registry;
    std::unique_ptr<Key> settings;
    std::string key;
    // A key that cannot be opened, a missing value and an empty one all lead to the built-in text.
    // Scrambling and unscrambling both ask here, so they agree as long as the setting does not
    // change in between.
    if (Key::open(Root::LocalMachine, kPasswordScrambleSettingsKey, Access::Read, settings) == Status::Ok &&
        settings->readString("DialupPasswordKey", key) == Status::Ok && !key.empty())
        return key;
    return std::string(kDialupPasswordKeyDefault);
}

std::string ScrambleDialupPassword(const std::string& password)
{
    std::string bytes = password;
    XorWithKey(bytes, DialupPasswordKey());
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Scrambled bytes need not be printable, so each is stored as two hex digits: 0x4F becomes
    // "4F". The unsigned type keeps byte >> 4 within 0 to 15; a negative char would index before
    // kDigits.
    for (unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xf];
    }
    return text;
}

std::string UnscrambleDialupPassword(const std::string& stored)
{
    std::string bytes;
    // Takes digits in pairs; a single digit left at the end is dropped, so "4F1" gives one byte.
    for (std::size_t i = 0; i + 1 < stored.size(); i += 2)
        bytes += static_cast<char>(ParseHexText(stored.substr(i, 2)));
    XorWithKey(bytes, DialupPasswordKey());
    return bytes;
}

std::vector<std::string> DialupConnectCommand(const DialupSettings& settings)
{
    if (!settings.connectCommand.empty())
        return WithConnectionName(settings.connectCommand, settings.connectionName);
    return NmcliCommand(settings, "up");
}

std::vector<std::string> DialupDisconnectCommand(const DialupSettings& settings)
{
    if (!settings.disconnectCommand.empty())
        return WithConnectionName(settings.disconnectCommand, settings.connectionName);
    // A configured connect command without a disconnect command closes nothing.
    return settings.connectCommand.empty() ? NmcliCommand(settings, "down") : std::vector<std::string>();
}

bool IsRasAvailable()
{
    const std::vector<std::string> command = DialupConnectCommand(DialupSettings::Read());
    // False also when there is no command at all, although Dial then counts the computer as
    // connected.
    return !command.empty() && !platform::process::FindProgram(command[0]).empty();
}

std::string UnescapeTerseField(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // nmcli's terse output puts a backslash before a colon or backslash in a value: "Home\:1"
        // becomes "Home:1". A backslash at the very end has nothing to escape and is kept.
        if (field[i] == '\\' && i + 1 < field.size())
            ++i;
        text += field[i];
    }
    return text;
}

std::vector<std::string> ListDialupConnections(std::string& problem)
{
    std::vector<std::string> names;
    const std::string nmcli = platform::process::FindProgram("nmcli");
    if (nmcli.empty()) {
        problem = "nmcli is not installed";
        return names;
    }
    platform::process::CommandRunOptions options;
    options.limit = std::chrono::seconds(10);
    const auto result = platform::process::RunCommand({nmcli, "-t", "-f", "NAME", "connection", "show"}, options);
    if (!result.Succeeded()) {
        problem = "nmcli could not list the connections" +
                  (result.FirstErrorLine().empty() ? std::string() : ": " + result.FirstErrorLine());
        return names;
    }
    std::size_t begin = 0;
    while (begin < result.output.size()) {
        std::size_t end = result.output.find('\n', begin);
        if (end == std::string::npos)
            end = result.output.size();
        const std::string name = UnescapeTerseField(result.output.substr(begin, end - begin));
        if (!name.empty())
            names.push_back(name);
        begin = end + 1;
    }
    return names;
}

std::string DialupStateText(std::uint32_t state)
{
    switch (state) {
    case 0: return "Initializing dial-up communication port...";
    case 1: return "Dial-up communication port initialized";
    case 2: return "Dialing...";
    case 3: case 4: return "Dial-up device connected";
    case 5: case 6: case 7: case 8: case 9: case 10: case 12: case 13: case 19: case 4097:
        return "Authentication in progress...";
    case 11: return "Calculating dial-up link speed";
    case 14: return "Authentication done";
    case 15: case 16: case 17: case 18: case 20: case 22: case 23: case 4098: case 4099:
        return "Connecting...";
    case 21: return "Logging on to the network...";
    case kDialStateConnected: return "Connection established";
    case kDialStateDisconnected: return "Dial-up device disconnected";
    // An unlisted state gives an empty text, which LastDialupStateText passes on.
    default: return {};
    }
}

std::uint32_t LastDialupState()
{
    return g_nLastDialState.load();
}

void SetLastDialupState(std::uint32_t state)
{
    g_nLastDialState = state;
    RuntimeTrace(crGeneral1, "Dialup status: %s\n", DialupStateText(state).c_str());
}

std::string LastDialupStateText()
{
    return DialupStateText(LastDialupState());
}

void LogDialupEvent(const std::string& text)
{
    AppendEventLog(kDialupLogId, JoinEventLogFields({FormatEventTime(std::time(nullptr)), text, "Dial-up connection", ""}));
}

// ---- CDialupConnection ----

CDialupConnection::~CDialupConnection()
{
    // Destroying a std::thread that is still joinable ends the program, and the thread uses this
    // object, so the destructor waits.
    WaitForHangUp();
}

std::unique_ptr<CActiveTask> CDialupConnection::startDialling(CActiveTaskArray& set, CScheduleInfo& dialupEvent)
{
    // The task's worker keeps a reference to this connection, so the connection must outlive it.
    return std::make_unique<CDialupTask>(set, dialupEvent, *this);
}

bool CDialupConnection::Dial(std::stop_token stop)
{
    std::lock_guard command(m_commandLock);
    const DialupSettings settings = DialupSettings::Read();
    const std::vector<std::string> argv = DialupConnectCommand(settings);
    // This path leaves m_bConnected alone, so with no earlier link a later hangUp has nothing to
    // close.
    if (argv.empty()) {
        // Nothing brings a link up here: the computer counts as connected.
        SetLastDialupState(kDialStateConnected);
        LogDialupEvent(DialupStateText(kDialStateConnected));
        return true;
    }
    SetLastDialupState(kDialStateDialing);
    const auto result = RunDialupCommand(argv, settings, stop);
    if (result.Succeeded()) {
        m_bConnected = true;
        SetLastDialupState(kDialStateConnected);
        LogDialupEvent(DialupStateText(kDialStateConnected));
        return true;
    }
    SetLastDialupState(kDialStateDisconnected);
    LogDialupEvent(FailureText("The connect command", argv, result, settings.timeLimit));
    return false;
}

void CDialupConnection::hangUp()
{
    std::lock_guard lock(m_hangUpLock);
    // Test and clear are one step, so of two calls in a row only the first starts a disconnect.
    if (!m_bConnected.exchange(false))
        return;
    // Assigning to a joinable std::thread would end the program, so the previous one is joined
    // first. Disconnect does not take m_hangUpLock, so the wait under it can end. The new thread
    // spares ReleaseDialupUser, which calls with m_sessionLock held, the wait for the new command.
    if (m_hangUp.joinable())
        m_hangUp.join();
    m_hangUp = std::thread([this] { Disconnect(); });
}

void CDialupConnection::Disconnect()
{
    std::lock_guard command(m_commandLock);
    const DialupSettings settings = DialupSettings::Read();
    const std::vector<std::string> argv = DialupDisconnectCommand(settings);
    if (argv.empty()) {
        SetLastDialupState(kDialStateDisconnected);
        return;
    }
    // The empty stop token means that no stop request reaches this command; the time limit still
    // applies.
    const auto result = RunDialupCommand(argv, settings, {});
    if (result.Succeeded()) {
        SetLastDialupState(kDialStateDisconnected);
        LogDialupEvent("Connection closed");
        return;
    }
    // The link may still be up: the next hang-up tries again.
    m_bConnected = true;
    LogDialupEvent(FailureText("The disconnect command", argv, result, settings.timeLimit));
}

void CDialupConnection::WaitForHangUp()
{
    std::lock_guard lock(m_hangUpLock);
    if (m_hangUp.joinable())
        m_hangUp.join();
}

// ---- CDialupTask ----

CDialupTask::CDialupTask(CActiveTaskArray& set, CScheduleInfo& dialupEvent, CDialupConnection& connection)
    : CThreadedTask(set, &dialupEvent, kTaskDialup, 0)
{
    RuntimeTrace(crGeneral1, "*** Dialup task ***\n");
    StartWorker([this, &connection](std::stop_token stop) {
        const bool online = connection.Dial(stop);
        RuntimeTrace(crGeneral1, online ? "Online true\n" : "Empty queue\n");
        // Called on the worker thread: after a success the waiting events start at the
        // controller's next tick, after a failure they are given up here.
        m_set.DiallingEnded(online);
        RuntimeTrace(crGeneral1, "Exit thread\n");
    });
}

CDialupTask::~CDialupTask()
{
    // The worker uses m_set through this, so it is stopped while the object is still whole.
    StopWorker();
}
