#include "Event.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace platform::ipc {
namespace {

long long monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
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

Event::Event(EventReset reset, bool signalled)
    : m_reset(reset), m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE))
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

// The flag says whether the event is signalled; the descriptor's counter follows it so that
// poll can wait for it. No lock: the thread that turns the flag on adds one to the counter,
// the thread that turns it off takes one away (a semaphore descriptor), so the counter
// equals the flag once both have finished. Only a change of state costs a system call: a
// test of an unsignalled event, or a set of a signalled one, costs none.
void Event::set()
{
    if (m_signalled.exchange(true, std::memory_order_acq_rel))
        return;
    const std::uint64_t one = 1;
    // Only fails when the counter would overflow, which cannot happen at one.
    while (write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Event::reset()
{
    if (m_signalled.load(std::memory_order_acquire))
        takeSignal();
}

bool Event::takeSignal()
{
    if (!m_signalled.exchange(false, std::memory_order_acq_rel))
        return false;
    // The setter may not have added its one yet: wait for it, it is on its way.
    std::uint64_t value = 0;
    while (read(m_fd, &value, sizeof value) < 0) {
        if (errno == EAGAIN) {
            pollfd fd {m_fd, POLLIN, 0};
            poll(&fd, 1, kWaitInfinite);
        } else if (errno != EINTR) {
            break;
        }
    }
    return true;
}

bool Event::tryWait()
{
    if (!m_signalled.load(std::memory_order_acquire))
        return false;
    return m_reset == EventReset::Manual || takeSignal();
}

bool Event::wait(int timeoutMs)
{
    Event* self = this;
    return waitForAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

int waitForAny(std::span<Event* const> events, int timeoutMs)
{
    // Descriptors are gathered only when the wait has to block; most waits of a few events
    // need no allocation.
    constexpr std::size_t kInline = 16;
    std::array<pollfd, kInline> inlineFds {};
    std::vector<pollfd> heapFds;
    pollfd* fds = nullptr;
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
        if (!fds) {
            if (events.size() > kInline) {
                heapFds.resize(events.size());
                fds = heapFds.data();
            } else {
                fds = inlineFds.data();
            }
            for (std::size_t i = 0; i < events.size(); ++i)
                fds[i] = {events[i]->fd(), POLLIN, 0};
        }
        const int ready = poll(fds, events.size(), left);
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error("waiting for events failed");
    }
}

}  // namespace platform::ipc
