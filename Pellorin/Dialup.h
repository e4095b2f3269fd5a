#pragma once

// The dial-up connection of the monitor. Linux has no dial-up service: the connection is
// brought up before the first waiting event and down after the last use by two commands,
// each an argument vector run without a shell:
//   MonitorSettings\DialupConnectCommand, DialupDisconnectCommand (multi-strings): the
//     commands; "{connection}" inside an argument stands for the connection's name, the
//     argument staying one. Not configured, and nmcli installed, they are
//       nmcli --wait N connection up id NAME   and   nmcli --wait N connection down id NAME
//     With neither, the connection counts as up at once and nothing is closed.
//   MonitorSettings\DialupTimeLimit: seconds a command may take (120); a connect command
//     still running then is ended and the waiting events are given up.
// The connection's name, user and domain reach the commands as the environment variables
// VARLO_DIALUP_CONNECTION, VARLO_DIALUP_USER and VARLO_DIALUP_DOMAIN, the password on their
// standard input (followed by a line end); it is never in an argument, the environment or a
// trace line. A command succeeds with exit status 0.
//
// The dial-up task dials on its worker thread and reports the end to the task set, which
// hands the waiting events to the controller's thread. Lines about the connection go to the
// event log under the id 000fffff, which belongs to no event.

#include "ActiveTask.h"
#include "ActiveTaskArray.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

inline constexpr std::uint32_t kDialupLogId = 0xfffff;
inline constexpr std::uint32_t kDialStateDialing = 2;
inline constexpr std::uint32_t kDialStateConnected = 8192;
inline constexpr std::uint32_t kDialStateDisconnected = 8193;
inline constexpr int kDefaultDialupTimeLimit = 120;

// The dial-up settings of the monitor's profile.
struct DialupSettings {
    int useDialup = 0;
    std::string connectionName;
    std::string userName;
    std::string password;
    std::string domain;
    int timeLimit = kDefaultDialupTimeLimit;  // seconds
    std::vector<std::string> connectCommand;     // as configured; empty: the default
    std::vector<std::string> disconnectCommand;

    static DialupSettings Read();
    // Writes UseDialup and, when it is set, the name, user, domain and (scrambled) password;
    // false when the store cannot be written.
    bool Write() const;
};

// The stored form of the dial-up password: scrambled with the key, two upper-case
// hexadecimal digits per byte. Loading ignores an odd last digit.
std::string DialupPasswordKey();
std::string ScrambleDialupPassword(const std::string& password);
std::string UnscrambleDialupPassword(const std::string& stored);

// The commands as they run for these settings; empty when there is none.
std::vector<std::string> DialupConnectCommand(const DialupSettings& settings);
std::vector<std::string> DialupDisconnectCommand(const DialupSettings& settings);
// A connect command is configured or nmcli is installed, and its program can be run.
bool IsRasAvailable();
// The names of the network connections nmcli knows (empty, with the reason, without it).
std::vector<std::string> ListDialupConnections(std::string& problem);
// A line of "nmcli -t" output: its backslash escapes undone.
std::string UnescapeTerseField(const std::string& field);

// The texts of the dial states; empty for a state without one.
std::string DialupStateText(std::uint32_t state);
// The last state of the connection, from any thread; LastDialupStateText is what the
// status bar shows for an event that waits for the connection.
std::uint32_t LastDialupState();
void SetLastDialupState(std::uint32_t state);
std::string LastDialupStateText();
// An event log line "time,text,Dial-up connection," under 000fffff.
void LogDialupEvent(const std::string& text);

// The connection: runs the connect command for the dial-up task and the disconnect command
// when the task set gives back its last use. A hang-up runs on a thread of its own, so the
// controller does not wait for it; a dial waits for a hang-up still running.
class CDialupConnection : public ConnectionStarter {
public:
    CDialupConnection() = default;
    // Waits for a hang-up that still runs.
    ~CDialupConnection() override;
    CDialupConnection(const CDialupConnection&) = delete;
    CDialupConnection& operator=(const CDialupConnection&) = delete;

    std::unique_ptr<CActiveTask> startDialling(CActiveTaskArray& set, CScheduleInfo& dialupEvent) override;
    // HangUpDialup: nothing when no connect command brought the connection up. A failed
    // disconnect command is logged and leaves the connection counted as up.
    void hangUp() override;
    // Runs the connect command; true when the connection is up.
    bool Dial(std::stop_token stop);
    bool Connected() const { return m_bConnected.load(); }
    // Waits until no hang-up runs.
    void WaitForHangUp();

private:
    void Disconnect();

    std::mutex m_commandLock;  // one command at a time
    std::atomic<bool> m_bConnected{false};
    std::mutex m_hangUpLock;
    std::thread m_hangUp;
};

// The dial-up task: a threaded task of kind 1 that dials on its worker thread and then tells
// the task set whether the connection is up. Deleting it while it dials ends the command;
// the waiting events are then given up.
class CDialupTask : public CThreadedTask {
public:
    CDialupTask(CActiveTaskArray& set, CScheduleInfo& dialupEvent, CDialupConnection& connection);
    ~CDialupTask() override;
};
