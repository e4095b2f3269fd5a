#include "MessageBusDaemon.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform::process {

namespace {

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
// The exit status of a child whose daemon could not be run.
constexpr int kNotRun = 127;

// In the forked child, before the daemon runs: only calls that are safe between fork and
// exec in a program with threads. The daemon gets SIGTERM when its starter ends, however
// it ends (SIGKILL, a crash), so that neither it nor the servers it started outlive it.
[[noreturn]] void RunDaemon(pid_t parent, int ready, const char* logFile, char* const* argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The starter may have died before the line above: then no signal would ever come.
    if (::getppid() != parent)
        ::_exit(kNotRun);
    // A process group of its own: the signals of a terminal's Ctrl+C or of a stop of the
    // starter's group reach the starter, which stops its bus itself once its clients are gone.
    ::setpgid(0, 0);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The address goes to descriptor 3, the daemon's messages to the log file.
    if (ready == 3)
        ::fcntl(ready, F_SETFD, 0);
    else if (::dup2(ready, 3) < 0)
        ::_exit(kNotRun);
    const int log = ::open(logFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log >= 0)
        ::dup2(log, 2);
    ::execv(kDaemon, argv);
    ::_exit(kNotRun);
}

}  // namespace

bool StartMessageBusDaemon(const std::string& configFile, const std::string& logFile, pid_t& pid,
                           std::string& address, std::string& message)
{
    pid = -1;
    address.clear();
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        message = "no pipe for the message bus";
        return false;
    }
    std::vector<std::string> words {kDaemon, "--config-file=" + configFile, "--nofork", "--nopidfile",
                                    "--print-address=3"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0)
        RunDaemon(parent, ready[1], logFile.c_str(), argv.data());
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        pid = -1;
        message = std::string("cannot start ") + kDaemon;
        return false;
    }
    // The daemon prints its address once it listens.
    std::string printed;
    pollfd wait {ready[0], POLLIN, 0};
    while (printed.find('\n') == std::string::npos && poll(&wait, 1, 10000) > 0) {
        char buffer[256];
        const ssize_t got = read(ready[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        printed.append(buffer, static_cast<std::size_t>(got));
    }
    close(ready[0]);
    if (printed.find('\n') == std::string::npos) {
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const bool notRun = WIFEXITED(status) && WEXITSTATUS(status) == kNotRun;
        pid = -1;
        message = notRun ? std::string("cannot start ") + kDaemon : std::string(kDaemon) + " did not come up";
        return false;
    }
    address = printed.substr(0, printed.find('\n'));
    return true;
}

void StopMessageBusDaemon(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace platform::process
