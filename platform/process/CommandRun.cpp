/*
 * Runs a child program to its end while collecting both of its output streams, and looks program
 * names up on PATH. RunCommand makes one pipe per stream, starts the child with the write ends as
 * descriptors 1 and 2, feeds its input, then loops: drain both pipes, ask whether the child ended,
 * check stop and deadline, wait briefly. The child's end, not the end of its streams, finishes a
 * run.
 */
#include "CommandRun.h"

#include "ChildProgram.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform::process {

namespace {

// What is kept of each output stream.
constexpr std::size_t kOutputCap = 64 * 1024;
// The time between SIGTERM and SIGKILL comes on top of the limit: with a 300 ms limit, a command
// that ignores SIGTERM is killed after about 2.3 s.
constexpr std::chrono::milliseconds kStopGrace(2000);

// Owns both ends of one output stream's pipe; the destructor closes whatever is still open.
class OutputPipe {
public:
    OutputPipe()
    {
        // Only the read end is non-blocking, so drain can return when the pipe is empty while the
        // child still writes to an ordinary blocking descriptor.
        if (::pipe2(m_fds, O_CLOEXEC) == 0)
            ::fcntl(m_fds[0], F_SETFL, ::fcntl(m_fds[0], F_GETFL) | O_NONBLOCK);
        else
            m_fds[0] = m_fds[1] = -1;
    }
    ~OutputPipe()
    {
        closeWriteEnd();
        if (m_fds[0] >= 0)
            ::close(m_fds[0]);
    }
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;

    bool ok() const { return m_fds[0] >= 0; }
    int readEnd() const { return m_fds[0]; }
    int writeEnd() const { return m_fds[1]; }
    void closeWriteEnd()
    {
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
        // The -1 keeps the destructor from closing a descriptor number that may have been reused
        // since.
        m_fds[1] = -1;
    }
    // Reads what is there now into text (up to the cap); false at the end of the stream.
    bool drain(std::string& text)
    {
        char buffer[4096];
        while (true) {
            const ssize_t n = ::read(m_fds[0], buffer, sizeof buffer);
            if (n > 0) {
                // Bytes past the cap are read but dropped, so a talkative child does not block on
                // a full pipe. With 65000 bytes kept, a read of 4096 adds only 536. The inner min
                // keeps the unsigned subtraction from wrapping.
                text.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), kOutputCap - std::min(kOutputCap, text.size())));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0;  // EAGAIN: more may come; 0: the end
        }
    }

private:
    int m_fds[2];
};

}  // namespace

std::string CommandRunResult::FirstErrorLine() const
{
    for (const std::string* text : {&errorOutput, &output}) {
        std::size_t begin = 0;
        while (begin < text->size()) {
            std::size_t end = text->find('\n', begin);
            if (end == std::string::npos)
                end = text->size();
            std::string line = text->substr(begin, end - begin);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
                line.pop_back();
            if (line.find_first_not_of(" \t") != std::string::npos)
                return line;
            begin = end + 1;
        }
    }
    return {};
}

CommandRunResult RunCommand(const std::vector<std::string>& argv, const CommandRunOptions& options, std::stop_token stop)
{
    CommandRunResult result;
    OutputPipe output, errors;
    if (!output.ok() || !errors.ok()) {
        // The fallback keeps startError non-zero, so Succeeded() cannot be true for a command that
        // never ran.
        result.startError = errno ? errno : EMFILE;
        return result;
    }
    ChildOptions child;
    child.ownProcessGroup = true;
    child.stdinPipe = true;
    child.inheritedFds = {{output.writeEnd(), 1}, {errors.writeEnd(), 2}};
    child.environment = options.environment;
    ChildProgram program;
    result.startError = program.start(argv, child);
    // While this process holds a write end, its own reads could never see the end of the stream.
    output.closeWriteEnd();
    errors.closeWriteEnd();
    if (result.startError != 0)
        return result;

    const auto end = std::chrono::steady_clock::now() + options.limit;
    program.writeInput(options.input, options.limit, stop);
    program.closeInput();
    bool outputOpen = true, errorsOpen = true;
    while (true) {
        if (outputOpen)
            outputOpen = output.drain(result.output);
        if (errorsOpen)
            errorsOpen = errors.drain(result.errorOutput);
        // Asked before the deadline is checked, so a command that has just ended keeps its exit
        // code even at the limit.
        if (const std::optional<int> status = program.poll()) {
            // What the command wrote before it ended is in the pipes already.
            output.drain(result.output);
            errors.drain(result.errorOutput);
            result.exitCode = exitCodeOfStatus(*status);
            return result;
        }
        if (stop.stop_requested() || std::chrono::steady_clock::now() >= end) {
            // A stop request wins over the limit, so exactly one flag is set; exitCode stays empty
            // on this path.
            result.stopped = stop.stop_requested();
            result.timedOut = !result.stopped;
            program.terminate(kStopGrace);
            output.drain(result.output);
            errors.drain(result.errorOutput);
            return result;
        }
        // poll skips negative descriptors; a finished stream left in the set would report a
        // hang-up at once and make this loop spin.
        pollfd readable[2] = {{outputOpen ? output.readEnd() : -1, POLLIN, 0}, {errorsOpen ? errors.readEnd() : -1, POLLIN, 0}};
        // Short waits: the end of the child is seen by polling it, not its pipes, which a
        // program it started may hold open.
        if (::poll(readable, 2, 50) < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string FindProgram(const std::string& name)
{
    if (name.empty())
        return {};
    auto runnable = [](const std::string& file) {
        struct stat info {};
        // Folders can pass the X_OK check too, hence the test for a regular file.
        return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(file.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos)
        return runnable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    // With <=, an empty last entry counts: for "/bin:" begin reaches 5, the size, and the current
    // folder is tried.
    for (std::size_t begin = 0; begin <= folders.size();) {
        std::size_t end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry stands for the current folder, as for the shell.
        const std::string folder = end == begin ? "." : folders.substr(begin, end - begin);
        if (const std::string candidate = folder + "/" + name; runnable(candidate))
            return candidate;
        begin = end + 1;
    }
    return {};
}

}  // namespace platform::process
