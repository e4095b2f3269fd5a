/*
 * Starts Xvfb as a child process and points DISPLAY at it. The constructor forks, reads the
 * display number the server writes to a pipe, waits for its socket and sets the variable last, so
 * a failed start leaves the environment as it was. Each failure records its reason; those after
 * the fork also leave m_pid at -1, which makes available() false.
 */
#include "XvfbDisplay.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr auto kStartLimit = std::chrono::seconds(20);

// Reads the display number Xvfb writes to the pipe, up to the deadline.
std::string ReadDisplayNumber(int fd, std::chrono::steady_clock::time_point deadline)
{
    std::string text;
    // The number may come in pieces: "9" and then "9\n" give "99". An empty result stands for a
    // timeout, an error or a closed pipe.
    while (text.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        // A signal only interrupts the wait; the next round computes the time left afresh.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        char buffer[32];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return {};
        text.append(buffer, static_cast<std::size_t>(got));
    }
    text.resize(text.find('\n'));
    return text;
}

}  // namespace

XvfbDisplay::XvfbDisplay()
{
    if (::access(kXvfb, X_OK) != 0) {
        m_whyNot = std::string(kXvfb) + " is not installed (Debian package xvfb)";
        return;
    }
    int pipeFds[2];
    // The pipe is made without close-on-exec, because Xvfb must inherit the write end under the
    // number passed to it.
    if (::pipe(pipeFds) != 0) {
        m_whyNot = "no pipe for Xvfb's display number";
        return;
    }
    const std::string fdText = std::to_string(pipeFds[1]);
    std::vector<std::string> args = {kXvfb,     "-displayfd", fdText, "-screen", "0", "1280x800x24",
                                     "-nolisten", "tcp",       "-ac",  "-noreset"};
    // The argument list is built before the fork: in a program with several threads the child may
    // not safely allocate memory before exec. The pointers refer into args, which must stay
    // unchanged until then.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The display ends with the test process, even when that is killed.
    const pid_t parent = ::getpid();
    // Linux sends the parent-death signal when the thread that forked ends, not just the process,
    // so the object has to be made on a thread that outlives its use.
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would come any more; the changed
        // parent id reveals that.
        if (::getppid() != parent)
            ::_exit(127);
        ::close(pipeFds[0]);
        // Xvfb's chatter stays out of the test's output.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(kXvfb, argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent's write end is closed by now, so if Xvfb exits early the read sees the end of the
    // pipe instead of waiting for the deadline.
    if (m_pid < 0) {
        ::close(pipeFds[0]);
        m_pid = -1;
        m_whyNot = "Xvfb could not be started";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    const std::string number = ReadDisplayNumber(pipeFds[0], deadline);
    ::close(pipeFds[0]);
    if (number.empty()) {
        stop();
        m_whyNot = "Xvfb did not name its display in time";
        return;
    }
    // The display is ready once its socket is there.
    const std::filesystem::path socket = "/tmp/.X11-unix/X" + number;
    // The socket wait shares the deadline with the number: 3 s spent on reading leave 17 s here.
    while (!std::filesystem::exists(socket)) {
        if (std::chrono::steady_clock::now() > deadline) {
            stop();
            m_whyNot = "Xvfb's socket " + socket.string() + " did not appear";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_name = ":" + number;
    m_display = std::make_unique<ScopedEnv>("DISPLAY", m_name);
}

XvfbDisplay::~XvfbDisplay()
{
    // DISPLAY is restored first, so it does not name a server that is already stopping.
    m_display.reset();
    stop();
}

void XvfbDisplay::stop()
{
    // Besides skipping a display that never started, this keeps -1 from kill, which would signal
    // every process the user may signal.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // waitpid gives 0 while the child still runs. After 5 s SIGKILL ends it, and the blocking wait
    // that follows reaps it.
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_pid = -1;
}

}  // namespace testsupport
