/*
 * Runs posted tasks one at a time, in the order posted, on the thread that calls Run or RunUntil.
 * A mutex guards the queue and exit code, and tasks run outside it, so they may post or quit
 * themselves.
 */
#include "ConsoleEventLoop.h"

void CConsoleEventLoop::Post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_lock);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

std::function<void()> CConsoleEventLoop::Next(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_lock);
    m_wake.wait_until(lock, deadline, [this] { return m_exitCode || !m_tasks.empty(); });
    // An exit code wins over waiting tasks, which stay queued.
    if (m_exitCode || m_tasks.empty())
        return {};
    auto task = std::move(m_tasks.front());
    m_tasks.pop_front();
    return task;
}

int CConsoleEventLoop::Run()
{
    while (!ExitCode()) {
        // The hour only bounds one wait; an empty result starts another.
        if (auto task = Next(std::chrono::steady_clock::now() + std::chrono::hours(1)))
            task();
    }
    return *ExitCode();
}

bool CConsoleEventLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (ExitCode() || std::chrono::steady_clock::now() >= deadline)
            return false;
        if (auto task = Next(deadline))
            task();
    }
    return true;
}

void CConsoleEventLoop::Quit(int exitCode)
{
    {
        std::lock_guard lock(m_lock);
        // The first exit code stays; later calls cannot change it.
        if (!m_exitCode)
            m_exitCode = exitCode;
    }
    m_wake.notify_all();
}

std::optional<int> CConsoleEventLoop::ExitCode() const
{
    std::lock_guard lock(m_lock);
    return m_exitCode;
}

std::size_t CConsoleEventLoop::Pending() const
{
    std::lock_guard lock(m_lock);
    return m_tasks.size();
}
