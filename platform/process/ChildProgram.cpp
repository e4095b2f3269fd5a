/*
 * Starts a program with posix_spawn, feeds its standard input through a pipe and collects its exit
 * status. start fills in the process id and the pipe's write end, and the other methods work on
 * these. A child may be reaped only once, so poll and terminate store the status in m_status, and
 * later calls answer from there without touching the id again. An object that still holds a
 * running child ends it on destruction; detach gives the child up instead.
 */
#include "ChildProgram.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform::process {

namespace {

// Pairs init with destroy, so each early return in start frees the actions; SpawnAttributes does
// the same for the attributes.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

// Setting the number to -1 makes a second call do nothing. Closing the old number again could hit
// a descriptor opened since.
void closeDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

// May block for the grace period of two seconds when the child ignores SIGTERM.
ChildProgram::~ChildProgram()
{
    closeInput();
    if (m_pid > 0 && !m_status)
        terminate(std::chrono::milliseconds(2000));
}

// The source is left with -1 for both the process and the pipe, so its destructor neither closes
// nor signals anything.
ChildProgram::ChildProgram(ChildProgram&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_input(std::exchange(other.m_input, -1)),
      m_ownGroup(other.m_ownGroup), m_status(std::exchange(other.m_status, std::nullopt)), m_lost(other.m_lost)
{
}

ChildProgram& ChildProgram::operator=(ChildProgram&& other) noexcept
{
    if (this != &other) {
        this->~ChildProgram();
        m_pid = std::exchange(other.m_pid, -1);
        m_input = std::exchange(other.m_input, -1);
        m_ownGroup = other.m_ownGroup;
        m_status = std::exchange(other.m_status, std::nullopt);
        m_lost = other.m_lost;
    }
    return *this;
}

// Returns 0 or an errno value. The members are set only after a successful spawn, so a failed
// start leaves the object as it was.
int ChildProgram::start(const std::vector<std::string>& argv, const ChildOptions& options)
{
    if (argv.empty() || argv[0].empty())
        return ENOENT;
    // The spawn call wants writable, null-terminated words, so the arguments are copied. The
    // pointers stay valid because the copy is not changed afterwards.
    std::vector<std::string> words = argv;
    std::vector<char*> pointers;
    for (auto& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);

    SpawnActions actions;
    SpawnAttributes attributes;
    int inputPipe[2] = {-1, -1};
    if (options.stdinPipe) {
        // Close-on-exec keeps the write end out of the child. If the child held it too, it would
        // never see the end of its own input.
        if (::pipe2(inputPipe, O_CLOEXEC) != 0)
            return errno;
        posix_spawn_file_actions_adddup2(&actions.actions, inputPipe[0], 0);
    }
    // dup2 clears close-on-exec on the copy, so only the numbers asked for reach the child.
    for (const auto& [parentFd, childFd] : options.inheritedFds)
        posix_spawn_file_actions_adddup2(&actions.actions, parentFd, childFd);
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions.actions, options.workingFolder.c_str());
    // A blocked or ignored signal stays so across exec. Without these two flags a child could
    // inherit a blocked SIGTERM from the calling thread and miss the request to end.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attributes.attributes, &none);
    posix_spawnattr_setsigdefault(&attributes.attributes, &defaults);
    if (options.ownProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means a new group whose id is the child's own process id, which is why terminate
        // can address it as -m_pid.
        posix_spawnattr_setpgroup(&attributes.attributes, 0);
    }
    posix_spawnattr_setflags(&attributes.attributes, flags);

    // The child's environment: this process's, with the given variables replacing or added.
    std::vector<std::string> variables;
    std::vector<char*> environment;
    char** envp = environ;
    if (!options.environment.empty()) {
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view text(*entry);
            const std::string_view name = text.substr(0, text.find('='));
            const bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                              [&](const auto& variable) { return variable.first == name; });
            if (!replaced)
                variables.emplace_back(text);
        }
        for (const auto& [name, value] : options.environment)
            variables.push_back(name + "=" + value);
        // Pointers are taken only when the list is complete, since a growing vector moves its
        // strings and would leave earlier pointers dangling.
        for (auto& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        envp = environment.data();
    }

    pid_t child = -1;
    const bool search = options.searchPath && argv[0].find('/') == std::string::npos;
    const int error = search ? posix_spawnp(&child, pointers[0], &actions.actions, &attributes.attributes,
                                            pointers.data(), envp)
                             : posix_spawn(&child, pointers[0], &actions.actions, &attributes.attributes,
                                           pointers.data(), envp);
    // The parent gives up the read end whether or not the spawn worked. While it held one, writing
    // to a child that has ended would not fail.
    if (inputPipe[0] >= 0)
        ::close(inputPipe[0]);
    if (error != 0) {
        if (inputPipe[1] >= 0)
            ::close(inputPipe[1]);
        return error;
    }
    m_pid = child;
    m_input = inputPipe[1];
    m_ownGroup = options.ownProcessGroup;
    m_status.reset();
    m_lost = false;
    return 0;
}

// True only when all bytes were written; on false a part may already have reached the child. The
// pipe stays open, so closeInput must follow for the child to see the end of the input.
bool ChildProgram::writeInput(const std::string& bytes, std::chrono::milliseconds limit, std::stop_token stop)
{
    if (m_input < 0)
        return false;
    // Non-blocking, so a child that does not read cannot hold this thread past the limit.
    ::fcntl(m_input, F_SETFL, ::fcntl(m_input, F_GETFL) | O_NONBLOCK);
    const auto end = std::chrono::steady_clock::now() + limit;
    // A child that closed its input must not end this process with SIGPIPE: the signal is
    // blocked for this thread while writing, and one left pending is taken away again.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool ok = true;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_input, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // Each wait lasts at most 100 ms, so a stop request is noticed soon even when the
            // limit is far away.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd writable{m_input, POLLOUT, 0};
            if (left.count() > 0 && !stop.stop_requested() &&
                ::poll(&writable, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 100))) >= 0)
                continue;
            ok = false;
            break;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!ok) {
        const timespec zero{0, 0};
        // With a zero time-out this takes a pending signal or returns at once. It has to come
        // before the old mask is restored, as the signal would be delivered at that moment.
        sigtimedwait(&pipeSignal, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

void ChildProgram::closeInput()
{
    closeDescriptor(m_input);
}

// Never blocks. Empty means the child is still running or none was started; waitpid returns 0 for
// a running child, which leaves m_status unset.
std::optional<int> ChildProgram::poll()
{
    if (m_status || m_pid <= 0)
        return m_status;
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == m_pid)
        m_status = status;
    else if (done < 0) {
        m_status = 0;  // not our child any more (reaped elsewhere): counts as ended
        m_lost = true;
    }
    return m_status;
}

// Checks before looking at the clock, so a limit of 0 still asks once. The pauses grow from 1, 2,
// 4 ms up to 50 ms, so a short-lived child is noticed quickly and a long wait costs little; the
// last pause can run past the limit.
std::optional<int> ChildProgram::waitFor(std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    auto step = std::chrono::milliseconds(1);
    while (!poll()) {
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(step);
        step = std::min(step * 2, std::chrono::milliseconds(50));
    }
    return m_status;
}

// Asks with SIGTERM, waits up to the grace period, then sends SIGKILL in every case, since members
// of the group may outlive the child itself. Only then is the child reaped.
std::optional<int> ChildProgram::terminate(std::chrono::milliseconds grace)
{
    closeInput();
    if (m_pid <= 0 || m_status)
        return m_status;
    // The child is not reaped until the whole group has been signalled: while it is a zombie
    // its id cannot name another process or group.
    const auto endedUnreaped = [this] {
        // Zeroed because waitid also succeeds when nothing has ended yet; si_pid then stays 0 and
        // does not match. WNOWAIT leaves an ended child in place for the waitpid below.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
            if (errno != EINTR)
                return true;
        }
        return info.si_pid == m_pid;
    };
    // A negative id addresses the whole process group.
    const pid_t target = m_ownGroup ? -m_pid : m_pid;
    ::kill(target, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + grace;
    auto step = std::chrono::milliseconds(1);
    while (!endedUnreaped() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(step);
        step = std::min(step * 2, std::chrono::milliseconds(50));
    }
    ::kill(target, SIGKILL);
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
    }
    m_status = done == m_pid ? status : 0;
    return m_status;
}

void ChildProgram::detach()
{
    closeInput();
    if (m_pid > 0 && !poll()) {
        // A child nobody waits for would remain as a zombie, so a thread of its own reaps it. The
        // id is captured by value because this object may be gone by then.
        std::thread([child = m_pid] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    m_pid = -1;
    m_status.reset();
}

// Expects the status of a child that has ended. Exit code 75 gives 75, and death by SIGKILL,
// signal 9, gives 137, as a shell reports it.
int exitCodeOfStatus(int waitStatus)
{
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return WEXITSTATUS(waitStatus);
}

}  // namespace platform::process
