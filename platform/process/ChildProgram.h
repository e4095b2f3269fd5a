#pragma once

// A child program started with an argument vector through posix_spawn: never a shell, so no
// argument is split, expanded or interpreted. The child may get a process group of its own
// (so that stopping it reaches whatever it started), a pipe on its standard input and
// further inherited descriptors. The object reaps the child; a child still running when the
// object goes away is stopped first (terminate).

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace platform::process {

struct ChildOptions {
    bool ownProcessGroup = false;
    bool stdinPipe = false;                         // writeInput/closeInput feed its standard input
    std::vector<std::pair<int, int>> inheritedFds;  // (parent's descriptor, number in the child)
    bool searchPath = true;                         // a name without '/' is looked up on PATH
    std::string workingFolder;                      // the child's current folder when not empty
    // Variables set for the child (name, value) over this process's environment.
    std::vector<std::pair<std::string, std::string>> environment;
};

class ChildProgram {
public:
    ChildProgram() = default;
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    ChildProgram(ChildProgram&& other) noexcept;
    ChildProgram& operator=(ChildProgram&& other) noexcept;

    // Starts argv[0] with the arguments; 0 once it runs, else the error number (a missing
    // program gives ENOENT, a file that may not be run EACCES).
    int start(const std::vector<std::string>& argv, const ChildOptions& options = {});

    pid_t pid() const { return m_pid; }
    bool started() const { return m_pid > 0; }

    // Writes all of the bytes to the child's standard input; false when the child closed it
    // or did not take them within the limit or before a stop request.
    bool writeInput(const std::string& bytes, std::chrono::milliseconds limit = std::chrono::hours(24),
                    std::stop_token stop = {});
    void closeInput();

    // The child's wait status (as waitpid gives it) once it has ended; empty while it runs.
    // A child whose status could not be read (reaped elsewhere) counts as ended: lost().
    std::optional<int> poll();
    // Waits up to the limit for the end; the wait status, empty when it still runs.
    std::optional<int> waitFor(std::chrono::milliseconds limit);
    // SIGTERM to the child (its group when it has one), SIGKILL after the grace time, reaped.
    // The wait status; empty when the child had ended already before and was reaped.
    std::optional<int> terminate(std::chrono::milliseconds grace);
    // Gives the child up: it runs on and is reaped in the background when it ends.
    void detach();
    bool lost() const { return m_lost; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    bool m_ownGroup = false;
    std::optional<int> m_status;
    bool m_lost = false;
};

// The exit status, or 128 + the signal's number for a child ended by a signal.
int exitCodeOfStatus(int waitStatus);

}  // namespace platform::process
