/*
 * Lets a test executable run one of its own functions in a second process. Functions are
 * registered by name in one map per process; the ChildProcess constructor starts /proc/self/exe
 * with a switch that carries the name, and in the new process dispatchChild finds the function,
 * runs it and hands back its exit code.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <map>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {
namespace {

constexpr const char* kChildSwitch = "--varlo-child=";

std::map<std::string, ChildMain>& children()
{
    // Built on first use, so registrations made by static initializers in other source files find
    // a constructed map.
    static std::map<std::string, ChildMain> registry;
    return registry;
}

}  // namespace

bool registerChild(const std::string& name, ChildMain main)
{
    children()[name] = std::move(main);
    return true;
}

bool dispatchChild(int argc, char** argv, int& exitCode)
{
    if (argc < 2)
        return false;
    const std::string first = argv[1];
    if (first.rfind(kChildSwitch, 0) != 0)
        return false;
    const std::string name = first.substr(std::string(kChildSwitch).size());
    auto it = children().find(name);
    if (it == children().end()) {
        exitCode = 127;
        return true;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    exitCode = it->second(args);
    return true;
}

ChildProcess::ChildProcess(const std::string& name, const std::vector<std::string>& args)
{
    std::vector<std::string> words{"/proc/self/exe", kChildSwitch + name};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers refer to the strings in words, so words must be complete before they are taken.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start child " + name);
    m_pid = pid;
}

ChildProcess::~ChildProcess()
{
    if (!m_waited && m_pid > 0) {
        kill(m_pid, SIGKILL);
        wait();
    }
}

int ChildProcess::wait()
{
    // A child can be reaped only once, so the status is kept and later calls answer from it.
    if (!m_waited) {
        while (waitpid(m_pid, &m_status, 0) < 0) {
            if (errno != EINTR)
                return -1;
        }
        m_waited = true;
    }
    if (WIFEXITED(m_status))
        return WEXITSTATUS(m_status);
    return 128 + WTERMSIG(m_status);
}

int runChild(const std::string& name, const std::vector<std::string>& args)
{
    ChildProcess child(name, args);
    return child.wait();
}

}  // namespace testsupport
