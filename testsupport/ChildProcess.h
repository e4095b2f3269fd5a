#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Tests that need several processes run their own test executable again as a child:
// a child is a named function registered with VARLO_TEST_CHILD, started with
// startChild/runChild and given the arguments passed there.
using ChildMain = std::function<int(const std::vector<std::string>& args)>;

bool registerChild(const std::string& name, ChildMain main);

// Dispatches to a registered child when argv asks for one; returns true and sets the exit
// code when it did.
bool dispatchChild(int argc, char** argv, int& exitCode);

class ChildProcess {
public:
    ChildProcess(const std::string& name, const std::vector<std::string>& args = {});
    ~ChildProcess();  // kills a child that is still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int wait();  // the child's exit code, or 128 + signal
    int pid() const { return m_pid; }

private:
    int m_pid = -1;
    bool m_waited = false;
    int m_status = 0;
};

// Starts the child and waits for it; returns its exit code.
int runChild(const std::string& name, const std::vector<std::string>& args = {});

}  // namespace testsupport

#define VARLO_TEST_CHILD(name)                                                              \
    static int name##_child_main(const std::vector<std::string>& args);                      \
    static const bool name##_child_registered =                                              \
        ::testsupport::registerChild(#name, name##_child_main);                             \
    static int name##_child_main([[maybe_unused]] const std::vector<std::string>& args)
