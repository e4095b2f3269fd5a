/*
 * Runs a program with its standard output on a pipe and gathers what it prints. The work goes in
 * three steps: spawn, read until the output ends, then wait for the exit status. Reading and
 * waiting share one deadline, so together they get the limit once, not twice. Text read before a
 * failure or a timeout stays in output.
 */
#include "ProgramOutput.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

bool ReadProgramOutput(const std::string& program, const std::vector<std::string>& arguments, std::string& output,
                       std::chrono::milliseconds limit)
{
    output.clear();
    if (program.empty())
        return false;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const CFileDescriptor readEnd(pipeFds[0]);

    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must stay unchanged until the spawn is done.
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    {
        // Only the child keeps the write end, so the read end sees the end of its output.
        const CFileDescriptor writeEnd(pipeFds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copy made on standard output stays open across the exec, while the pipe's own
        // descriptors close there because of O_CLOEXEC.
        posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return false;
    }

    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        // Worked out anew each round, so interruptions and small reads do not extend the time. The
        // cast cuts fractions: 0.9 ms left becomes 0 and counts as timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd poller{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&poller, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes is the end of the output; the exit status is still to be collected
        // below.
        if (got <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    // A program that closed its output may still run: it gets until the deadline to end.
    int status = 0;
    while (!timedOut) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            timedOut = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    // A killed child stays a zombie until it is waited for, so this wait blocks until it is
    // reaped.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}
