/*
 * Makes a wake-up from another thread something poll can wait for beside the bus connection. Wake
 * adds to an eventfd counter, and Wait polls both descriptors and then empties the counter.
 * Because the counter keeps its value, a Wake that comes before the wait still ends it.
 */
#include "BusLoopWaker.h"

#include <sdbus-c++/IConnection.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace platform::com::bus {

CBusLoopWaker::CBusLoopWaker() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_fd < 0)
        throw std::runtime_error("the bus loop cannot make its wake-up descriptor");
}

CBusLoopWaker::~CBusLoopWaker()
{
    ::close(m_fd);
}

void CBusLoopWaker::Wake()
{
    const std::uint64_t one = 1;
    // A failed write loses nothing: a counter too full to add to is already readable.
    [[maybe_unused]] const auto written = ::write(m_fd, &one, sizeof one);
}

void CBusLoopWaker::Wait(sdbus::IConnection& connection, std::optional<std::chrono::steady_clock::duration> idleLeft)
{
    const auto poll = connection.getEventLoopPollData();
    int timeout = poll.getPollTimeout();
    if (idleLeft) {
        // At most an hour at a time, so that the milliseconds fit an int.
        const auto left = static_cast<int>(std::min<std::int64_t>(
            std::chrono::ceil<std::chrono::milliseconds>(*idleLeft).count(), 60 * 60 * 1000));
        // A negative poll timeout means no limit, so the idle time alone counts.
        timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    pollfd fds[2] = {{poll.fd, poll.events, 0}, {m_fd, POLLIN, 0}};
    ::poll(fds, 2, timeout);
    if (fds[1].revents & POLLIN) {
        // Reading resets the counter; left unread, it would end each later poll at once.
        std::uint64_t count = 0;
        while (::read(m_fd, &count, sizeof count) > 0) {
        }
    }
}

}  // namespace platform::com::bus
