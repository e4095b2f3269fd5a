#include "Event.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer does not see the ordering an eventfd gives between set and wait.
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define VARLO_TSAN_ACQUIRE(p) __tsan_acquire(p)
#define VARLO_TSAN_RELEASE(p) __tsan_release(p)
#else
#define VARLO_TSAN_ACQUIRE(p) ((void)(p))
#define VARLO_TSAN_RELEASE(p) ((void)(p))
#endif

namespace platform::ipc {
namespace {

long long monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool isReadable(int fd)
{
    pollfd entry {fd, POLLIN, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN);
}

}  // namespace

WaitDeadline::WaitDeadline(int timeoutMs)
    : m_timeoutMs(timeoutMs), m_deadlineMs(timeoutMs < 0 ? 0 : monotonicMs() + timeoutMs)
{
}

int WaitDeadline::remaining() const
{
    if (m_timeoutMs < 0)
        return kWaitInfinite;
    const long long left = m_deadlineMs - monotonicMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

Event::Event(EventReset reset, bool signalled) : m_reset(reset), m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_fd < 0)
        throw std::runtime_error("cannot create an event");
    if (signalled)
        set();
}

Event::~Event()
{
    close(m_fd);
}

void Event::set()
{
    VARLO_TSAN_RELEASE(this);
    const std::uint64_t one = 1;
    // Only fails when the counter would overflow, which leaves the event signalled anyway.
    while (write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Event::reset()
{
    std::uint64_t value = 0;
    while (read(m_fd, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool Event::tryWait()
{
    if (m_reset == EventReset::Manual) {
        if (!isReadable(m_fd))
            return false;
    } else {
        std::uint64_t value = 0;
        ssize_t got = 0;
        while ((got = read(m_fd, &value, sizeof value)) < 0 && errno == EINTR) {
        }
        if (got != sizeof value)
            return false;
    }
    VARLO_TSAN_ACQUIRE(this);
    return true;
}

bool Event::wait(int timeoutMs)
{
    Event* self = this;
    return waitForAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

int waitForAny(std::span<Event* const> events, int timeoutMs)
{
    std::vector<pollfd> fds;
    fds.reserve(events.size());
    for (Event* event : events)
        fds.push_back({event->fd(), POLLIN, 0});
    const WaitDeadline deadline(timeoutMs);
    for (;;) {
        // Check in index order so that the lowest signalled event wins; an auto-reset event
        // taken by another waiter in the meantime simply fails its tryWait.
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i]->tryWait())
                return static_cast<int>(i);
        const int left = deadline.remaining();
        if (left == 0)
            return kWaitTimeout;
        const int ready = poll(fds.data(), fds.size(), left);
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error("waiting for events failed");
    }
}

}  // namespace platform::ipc
