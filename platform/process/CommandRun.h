#pragma once

// Runs a command to its end within a time limit: an argument vector (no shell), with extra
// environment variables, bytes on its standard input (then closed) and its standard output
// and standard error kept (up to a cap each). A command past its limit, or asked to stop,
// is ended with its whole process group.

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace platform::process {

struct CommandRunOptions {
    std::vector<std::pair<std::string, std::string>> environment;
    std::string input;
    std::chrono::milliseconds limit{std::chrono::seconds(60)};
};

struct CommandRunResult {
    int startError = 0;             // the error number when the command could not start
    std::optional<int> exitCode;    // once it ended: its status, 128 + signal when killed
    bool timedOut = false;          // ended at the limit
    bool stopped = false;           // ended by a stop request
    std::string output;
    std::string errorOutput;

    bool Succeeded() const { return startError == 0 && !timedOut && !stopped && exitCode == 0; }
    // The first line of the error output that is not blank, else of the output.
    std::string FirstErrorLine() const;
};

CommandRunResult RunCommand(const std::vector<std::string>& argv, const CommandRunOptions& options,
                            std::stop_token stop = {});

// The file that a program name stands for: a name with '/' itself, else the first
// executable file of that name in a folder of PATH; empty when there is none.
std::string FindProgram(const std::string& name);

}  // namespace platform::process
