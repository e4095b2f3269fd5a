#include "DesktopLauncher.h"

#include "process/ChildProgram.h"

#include <chrono>
#include <iostream>
#include <string_view>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The most of a run's error stream kept as its reason: the last lines, which say why it
// ended.
constexpr std::size_t kErrorTextLimit = 2000;

// A memory file that takes a waited program's error stream.
class ErrorCapture {
public:
    ErrorCapture() : m_fd(::memfd_create("varlo-desktop-stderr", MFD_CLOEXEC)) {}
    ~ErrorCapture()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    int fd() const { return m_fd; }

    // Everything written, passed on to this program's error stream, and its last lines.
    std::string takeText()
    {
        std::string text;
        char buffer[4096];
        ::lseek(m_fd, 0, SEEK_SET);
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        std::cerr << text << std::flush;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        if (text.size() > kErrorTextLimit) {
            text.erase(0, text.size() - kErrorTextLimit);
            if (std::size_t line = text.find('\n'); line != std::string::npos)
                text.erase(0, line + 1);
        }
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        return text;
    }

private:
    int m_fd;
};

}  // namespace

DesktopOutcome ProcessDesktopLauncher::run(const std::vector<std::string>& argv, bool wait)
{
    DesktopOutcome outcome;
    platform::process::ChildProgram child;
    platform::process::ChildOptions options;
    options.searchPath = false;
    // A waited run's error stream is kept: it says why a run failed.
    ErrorCapture capture;
    if (wait && capture.fd() >= 0)
        options.inheritedFds.emplace_back(capture.fd(), STDERR_FILENO);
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
    if (capture.fd() >= 0)
        outcome.errorText = capture.takeText();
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
