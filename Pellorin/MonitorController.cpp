/*
 * Runs the thread on which the monitor's timers and commands work. Start makes an epoll set with a
 * wake-up eventfd and two timerfds, then starts Loop, which arms the due timer, waits, serves the
 * timers that fired and finally runs the queued work. Other threads reach it through Post and
 * Quit, which change the queue or the end flag under m_queueLock and then write to the eventfd to
 * end the wait.
 */
#include "MonitorController.h"

#include "VarloRunTime.h"

#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

constexpr long kDueDelay = 20'000'000;  // ns

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Reads a timer's or the wake-up's counter; the errno of a failed read, else 0.
int Drain(int fd)
{
    // The read resets the counter; without it epoll would report the descriptor as ready again at
    // once. The descriptors are non-blocking, so a read with nothing pending fails instead of
    // hanging the loop.
    std::uint64_t count = 0;
    return ::read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count) ? 0 : errno;
}

}  // namespace

CMonitorController::CMonitorController(const MonitorClock& clock, CActiveTaskArray& tasks)
    : m_timers(clock, tasks), m_commands(m_timers)
{
}

CMonitorController::~CMonitorController()
{
    // The thread must have ended before the descriptors are closed, because Loop still waits on
    // them.
    Quit();
    Join();
    CloseFd(m_tickTimer);
    CloseFd(m_dueTimer);
    CloseFd(m_wake);
    CloseFd(m_epoll);
}

bool CMonitorController::Start(std::function<void()> first, std::string& message)
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_dueTimer = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    m_tickTimer = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    // Descriptors made before a failure stay in their members, and the destructor closes them.
    if (m_epoll < 0 || m_wake < 0 || m_dueTimer < 0 || m_tickTimer < 0) {
        message = std::string("the controller's timers cannot be made: ") + std::strerror(errno);
        return false;
    }
    for (int fd : {m_wake, m_dueTimer, m_tickTimer}) {
        epoll_event watch{};
        watch.events = EPOLLIN;
        watch.data.fd = fd;
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &watch) != 0) {
            message = std::string("the controller cannot wait on its timers: ") + std::strerror(errno);
            return false;
        }
    }
    const auto tick = std::chrono::duration_cast<std::chrono::nanoseconds>(kStatusTick).count();
    itimerspec period{};
    // 200 ms gives 200,000,000 ns. The whole period goes into tv_nsec, so the tick must stay below
    // one second.
    period.it_interval.tv_nsec = period.it_value.tv_nsec = static_cast<long>(tick);
    ::timerfd_settime(m_tickTimer, 0, &period, nullptr);
    // Queued before the thread exists: the eventfd keeps its count, so the loop's first wait
    // returns at once and runs this work.
    if (first)
        Post(std::move(first));
    m_thread = std::thread([this] { Loop(); });
    return true;
}

bool CMonitorController::Post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_queueLock);
        // True from Post means only that the work was queued: a Quit that follows can still drop
        // it.
        if (m_ended)
            return false;
        m_queue.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    return true;
}

void CMonitorController::Quit()
{
    {
        std::lock_guard lock(m_queueLock);
        if (m_ended)
            return;
        m_ended = true;
    }
    // The descriptor is still -1 when Start was never called or could not make it.
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    }
}

void CMonitorController::Join()
{
    // A thread cannot join itself, so a call on the controller's thread returns without waiting.
    if (m_thread.joinable() && !OnThread())
        m_thread.join();
}

void CMonitorController::ArmDueTimer(bool force)
{
    const std::optional<std::int64_t> due = m_timers.DueTime();
    if (!force && due == m_armed)
        return;
    m_armed = due;
    itimerspec when{};
    if (due) {
        // An absolute time in the past fires at once. A moment after the second begins, so
        // that the run's times, read from the coarse clock, show the due second too.
        when.it_value.tv_sec = static_cast<time_t>(*due);
        // A due time of 1000 fires at 1000.02. Without a due time the structure stays zero, which
        // disarms the timer.
        when.it_value.tv_nsec = kDueDelay;
    }
    // The cancel flag makes the read in Loop fail with ECANCELED when the clock is set; the due
    // time is then unchanged, which is why that path has to force the arming.
    if (::timerfd_settime(m_dueTimer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) != 0)
        RuntimeError("The due timer cannot be armed: %s\n", std::strerror(errno));
}

void CMonitorController::Loop()
{
    RuntimeTrace(crGeneral1, "The monitor's controller runs\n");
    while (true) {
        // Timer handlers and queued work may have moved the due time in the last round, so it is
        // compared before every wait.
        ArmDueTimer(false);
        epoll_event ready[3];
        const int count = ::epoll_wait(m_epoll, ready, 3, -1);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            RuntimeError("The controller's wait failed: %s\n", std::strerror(errno));
            break;
        }
        for (int i = 0; i < count; ++i) {
            const int fd = ready[i].data.fd;
            if (fd == m_dueTimer) {
                if (Drain(fd) == ECANCELED) {
                    // The clock was set: the absolute time is armed again and fires at once
                    // when it has passed.
                    RuntimeTrace(crGeneral1, "The clock was set\n");
                    ArmDueTimer(true);
                } else {
                    // The timer fires once per arming. Forgetting the armed value lets the same
                    // due time be armed again, as after a wake-up that came too early.
                    m_armed.reset();
                    m_timers.OnDueTimer();
                }
            } else if (fd == m_tickTimer) {
                Drain(fd);
                m_timers.OnStatusTick();
            } else {
                Drain(fd);
            }
        }
        std::deque<std::function<void()>> work;
        bool ended = false;
        {
            std::lock_guard lock(m_queueLock);
            // Taking the queue out lets the work run without the lock, so it can call Post itself;
            // what it posts runs in the next round.
            work.swap(m_queue);
            ended = m_ended;
        }
        if (ended)
            break;
        for (auto& item : work) {
            item();
            std::lock_guard lock(m_queueLock);
            // Leaves only the inner loop. Quit's write to the eventfd ends the next wait, and the
            // ended test above then leaves the outer one.
            if (m_ended)
                break;
        }
    }
    std::lock_guard lock(m_queueLock);
    // Destroying a dropped task breaks its promise, so a thread waiting in Call gets an exception
    // instead of waiting forever.
    m_queue.clear();
    RuntimeTrace(crGeneral1, "The monitor's controller has ended\n");
}
