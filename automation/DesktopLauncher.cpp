#include "DesktopLauncher.h"

#include "process/ChildProgram.h"

#include <chrono>
#include <sys/wait.h>

DesktopOutcome ProcessDesktopLauncher::run(const std::vector<std::string>& argv, bool wait)
{
    DesktopOutcome outcome;
    platform::process::ChildProgram child;
    platform::process::ChildOptions options;
    options.searchPath = false;
    if (argv.empty() || child.start(argv, options) != 0)
        return outcome;
    outcome.started = true;
    if (!wait) {
        child.detach();
        return outcome;
    }
    // The desktop program runs as long as its scan takes: no limit.
    std::optional<int> status;
    while (!status)
        status = child.waitFor(std::chrono::hours(24));
    if (child.lost())
        return outcome;
    if (WIFEXITED(*status)) {
        outcome.exited = true;
        outcome.exitCode = WEXITSTATUS(*status);
    } else if (WIFSIGNALED(*status)) {
        outcome.signal = WTERMSIG(*status);
    }
    return outcome;
}
