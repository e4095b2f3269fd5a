#pragma once

// The monitor's one controller thread. It owns the event list, the running tasks and the
// timers: every change to them runs on it. It waits on
//   - the due timer, an absolute time on the wall clock (CLOCK_REALTIME), so a wait of any
//     length is exact and a suspension or a step of the clock wakes it at the right moment;
//     a set clock wakes it too, and it arms the timer again;
//   - the status tick, every 200 ms on the monotonic clock;
//   - its command queue, on which other threads (the engines' event connection, a second
//     start of the program, the window, the stop signal) post work.

#include "MonitorClock.h"
#include "MonitorCommands.h"
#include "MonitorTimers.h"

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

class CActiveTaskArray;

class CMonitorController {
public:
    static constexpr std::chrono::milliseconds kStatusTick{200};

    CMonitorController(const MonitorClock& clock, CActiveTaskArray& tasks);
    // Ends the loop and joins the thread.
    ~CMonitorController();
    CMonitorController(const CMonitorController&) = delete;
    CMonitorController& operator=(const CMonitorController&) = delete;

    // Starts the thread; work runs on it first (loading the list, scheduling). False, with
    // the reason, when the loop's timers cannot be made.
    bool Start(std::function<void()> first, std::string& message);
    // Queues work for the thread; false once the loop has ended.
    bool Post(std::function<void()> work);
    // Runs work on the thread and waits for its result. Must not be called on the thread.
    template <class Work>
    auto Call(Work work) -> decltype(work())
    {
        using Result = decltype(work());
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
        std::future<Result> result = task->get_future();
        if (!Post([task] { (*task)(); }))
            throw std::runtime_error("the monitor's controller has ended");
        return result.get();
    }
    // Ends the loop after the work that runs now; queued work is dropped.
    void Quit();
    // Waits until the loop has ended.
    void Join();
    bool OnThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // On the controller's thread only.
    CMonitorTimers& Timers() { return m_timers; }
    CMonitorCommands& Commands() { return m_commands; }

private:
    void Loop();
    // Arms the due timer for the timers' due time when it changed, or again after a set clock.
    void ArmDueTimer(bool force);

    CMonitorTimers m_timers;
    CMonitorCommands m_commands;

    int m_epoll = -1;
    int m_wake = -1;      // eventfd: work was queued or the loop is to end
    int m_dueTimer = -1;  // timerfd, CLOCK_REALTIME, absolute
    int m_tickTimer = -1; // timerfd, CLOCK_MONOTONIC, 200 ms
    std::optional<std::int64_t> m_armed;

    std::mutex m_queueLock;
    std::deque<std::function<void()>> m_queue;
    bool m_ended = false;
    std::thread m_thread;
};
