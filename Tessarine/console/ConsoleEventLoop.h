#pragma once

// The UI thread of the desktop program's console form: a queue of tasks that any thread may
// post to and that the thread running the loop works off one at a time, in order, until the
// program is asked to end. Every wait is bounded by its caller.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class CConsoleEventLoop {
public:
    void Post(std::function<void()> task);
    // Runs tasks until Quit; answers the exit code.
    int Run();
    // Runs tasks until done() holds (checked after each task and at the start), Quit was
    // called or limit passed; true when done() holds.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    // Ends Run and RunUntil after the current task; the first exit code asked for stays.
    void Quit(int exitCode);
    std::optional<int> ExitCode() const;
    std::size_t Pending() const;

private:
    // The next task, waiting until deadline; empty when none came or the loop ends.
    std::function<void()> Next(std::chrono::steady_clock::time_point deadline);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::optional<int> m_exitCode;
};
