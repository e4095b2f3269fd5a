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

// Makes the controller call; the operation's exit code, or empty when the controller could
// not be reached (the reason is written to err by the caller's transport).
using DriverCallFunction = std::function<std::optional<long>(const DriverCall&)>;
using DriverTraceFunction = std::function<void(const std::string&)>;

// The exit status: the operation's (0, 255 for -1, 254 for -2), or 254 with the usage line
// on err when there is no operation word, an unknown switch, or no reachable controller.
int RunDriver(const std::vector<std::string>& arguments, const DriverCallFunction& call,
              const DriverTraceFunction& trace, std::ostream& err);

// Makes the call on a controller object in this process.
long CallAutomation(CAutomateBrevant& controller, const DriverCall& call);
