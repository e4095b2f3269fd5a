#pragma once

// How the controller starts the desktop program: an argument vector (no shell), either
// waited for to its end or left running. The controller's rules see only the outcome, so
// they are tested with a stand-in program.

#include <string>
#include <vector>

struct DesktopOutcome {
    bool started = false;   // false: the program is missing or may not be run
    bool exited = false;    // ended normally (waited runs only)
    int exitCode = 0;       // when exited
    int signal = 0;         // the signal that ended it, when it did not exit
    std::string errorText;  // the last lines it wrote on its error stream (waited runs)
};

class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;
    // Starts argv[0] with the arguments; with wait, returns when it has ended (reaped).
    virtual DesktopOutcome run(const std::vector<std::string>& argv, bool wait) = 0;
};

// Starts real programs (posix_spawn, waitpid); a program left running is reaped in the
// background when it ends.
class ProcessDesktopLauncher : public DesktopLauncher {
public:
    DesktopOutcome run(const std::vector<std::string>& argv, bool wait) override;
};
