#pragma once

// The driver program's whole run without its transport: parse the command line, make the
// one controller call, and turn the outcome into the process exit status.

#include "DriverCommandLine.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class CAutomateBrevant;

// What an operation answered: its exit code and, when it did not succeed, the controller's
// reason (empty when it gave none).
struct DriverAnswer {
    long exitCode = 0;
    std::string failure;
};

// Makes the controller call; the operation's answer, or empty when the controller could not
// be reached (the reason is written to err by the caller's transport).
using DriverCallFunction = std::function<std::optional<DriverAnswer>(const DriverCall&)>;
using DriverTraceFunction = std::function<void(const std::string&)>;

// The exit status: the operation's (0, 255 for -1, 254 for -2), or 254 with the usage line
// on err when there is no operation word, an unknown switch, or no reachable controller.
// The traces go to trace; one line on out (success) or err (anything else) says what came
// of the operation and the status the driver returns.
int RunDriver(const std::vector<std::string>& arguments, const DriverCallFunction& call,
              const DriverTraceFunction& trace, std::ostream& out, std::ostream& err);

// That line, without the program's name.
std::string DriverOutcomeLine(DriverOperation operation, long exitCode, const std::string& failure);

// Makes the call on a controller object in this process.
long CallAutomation(CAutomateBrevant& controller, const DriverCall& call);
