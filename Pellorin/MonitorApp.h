#pragma once

// What the monitor program fixes at its start and writes back at its end: its command line,
// the mail defaults and report days of its profile, the two history lists of the event
// wizard, and the messages a second start and the log tool send to the running monitor.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line. Switches begin with '-' or '/' and compare without regard to case:
//   nogui          run the schedule without a window (no toolkit, no display)
//   run:NAME       run the event NAME once and end with 0 (success), 1 (warning) or 2
//   hide           start hidden; a second start with it does nothing
//   setuplogevent  (and anything after it) create or edit the log-analysis event
//   runlogevent    run the log-analysis event now
//   importold:FILE load the older product's events from a registry export and take them over
struct MonitorCommandLine {
    bool noGui = false;
    std::optional<std::string> runEvent;
    bool hide = false;
    bool setupLogEvent = false;
    bool runLogEvent = false;
    std::optional<std::string> importOld;
    bool usage = false;
    std::vector<std::string> problems;

    static MonitorCommandLine Parse(const std::vector<std::string>& args);
    static std::string UsageText();
};

// The profile values read at the start: the mail defaults of new events (the mail rule is
// 0 when there is no recipient) and the days of reports kept (at least 1, else 10).
struct MonitorPreferences {
    int useSmtp = 0;
    std::string smtpServer;
    std::string fromAddress;
    int mode = 0;
    std::string recipient;
    int sendHighPriority = 0;
    int daysForReports = 10;
    int playSound = 1;
    int playDefault = 1;

    // Reads them and makes the mail values the defaults of new events.
    static MonitorPreferences Read();
    // Writes the mail values back as the event defaults have them now, and the report days.
    // The high priority and the sound, which the preferences dialog stores when the user
    // confirms it, stay as stored.
    void Write() const;
};

// A history list of the event wizard, most recent first, each text once; 20 are stored as
// "<prefix>-0", "-1", ... in the profile section Settings, backslashes as forward slashes.
class CMonitorHistory {
public:
    static constexpr std::size_t kStored = 20;

    explicit CMonitorHistory(std::string prefix) : m_prefix(std::move(prefix)) {}
    void Load();
    void Add(const std::string& text);
    bool Save() const;
    const std::vector<std::string>& Entries() const { return m_entries; }

private:
    std::string m_prefix;
    std::vector<std::string> m_entries;
};

class CScheduleInfo;

// The exit code of -run:NAME for the run's result: 0 for a success, 1 for a warning or a
// timeout, 2 for every other result (a counted failure, a run that did not complete).
int RunExitCode(int result);

// What an event finished in the event sheet leaves behind: its mail settings become the
// defaults of new events (written to the profile when the program ends), and its sites, or
// its log location, go to the front of the history lists, which are stored at once.
void RememberFinishedEvent(const CScheduleInfo& event);

// A message to the running monitor: a second start's request or the log tool's progress,
// as the datagram "message wParam lParam" (three 32-bit numbers).
struct MonitorMessage {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;

    std::string Encode() const;
    // Null for a datagram of another size.
    static std::optional<MonitorMessage> Decode(const std::string& datagram);
};

// The title of the running monitor's message window.
inline constexpr const char* kMonitorWindowTitle = "_VARLOPellor_";
// Requests of a second start: show the window, set up and run the log-analysis event.
inline constexpr std::uint32_t kShowRequest = 0x400 + 99;
inline constexpr std::uint32_t kSetupLogEventRequest = 0x400 + 100;
inline constexpr std::uint32_t kRunLogEventRequest = 0x400 + 101;
// The log tool's progress messages.
inline constexpr std::uint32_t kFirstLogToolMessage = 0x400 + 37;
inline constexpr std::uint32_t kLastLogToolMessage = 0x400 + 44;
