#pragma once

// The driver program's command line: one operation word given as a switch ("-" or "/",
// any case) and the paths it needs, filled into the slots S0..S6, then the one operation
// that runs, chosen in a fixed order when several words were given.

#include <array>
#include <optional>
#include <string>
#include <vector>

enum class DriverOperation {
    Record,
    PlayBack,
    Open,
    CompareRecord,
    ComparePlayBack,
    CompareOpen,
    WebPageRecord,
    WebPagePlayBack,
    WebPageOpen,
};
inline constexpr std::size_t kDriverOperationCount = 9;

struct CBrevantDriverCommandLineInfo {
    std::array<bool, kDriverOperationCount> operations{};   // indexed by DriverOperation
    std::array<std::string, 7> slots;                       // S0..S6
    std::string unknownSwitch;                              // the first switch that is no word

    bool has(DriverOperation operation) const { return operations[static_cast<std::size_t>(operation)]; }
};

// One controller call: the operation and its arguments in the controller's order.
struct DriverCall {
    DriverOperation operation;
    std::vector<std::string> arguments;
};

// Parses the arguments after the program name. "-word" is always a switch; "/word" only
// when it is one of the nine words, so an absolute path stays a path.
CBrevantDriverCommandLineInfo ParseDriverCommandLine(const std::vector<std::string>& arguments);

// The call that runs: the first word set in the dispatch order; empty when there is none.
std::optional<DriverCall> ChooseDriverCall(const CBrevantDriverCommandLineInfo& info);

// The controller's name for the operation ("AnalyzeSiteRecord" ... "WebPageOpen").
const char* DriverOperationName(DriverOperation operation);

// The operation's word on the command line ("record" ... "wp_open").
const char* DriverOperationWord(DriverOperation operation);

// The trace written before the call, empty for the page operations.
std::string DriverCallTrace(const CBrevantDriverCommandLineInfo& info, DriverOperation operation);

// The process exit status of an operation's exit code: 0, -1 as 255, -2 as 254.
int DriverExitStatus(long exitCode);

// The status for a run that could not call the controller (no reachable controller, no
// operation word, an unknown switch): the usage line goes to the error stream.
inline constexpr int kDriverUsageExitStatus = 254;
extern const char* const kDriverUsage;
