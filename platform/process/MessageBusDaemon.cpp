#include "MessageBusDaemon.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform::process {

namespace {

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";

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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<std::string> words {kDaemon, "--config-file=" + configFile, "--nofork", "--nopidfile",
                                    "--print-address=3"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid, kDaemon, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    if (spawned != 0) {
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
        waitpid(pid, nullptr, 0);
        pid = -1;
        message = std::string(kDaemon) + " did not come up";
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
