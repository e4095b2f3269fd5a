#pragma once

// The wait of a server's own bus loop: until the connection has something to process,
// another thread wakes the loop, or the loop's idle time runs out.

#include <chrono>
#include <optional>

namespace sdbus {
class IConnection;
}

namespace platform::com::bus {

class CBusLoopWaker {
public:
    CBusLoopWaker();  // throws std::runtime_error when no wake-up descriptor can be made
    ~CBusLoopWaker();
    CBusLoopWaker(const CBusLoopWaker&) = delete;
    CBusLoopWaker& operator=(const CBusLoopWaker&) = delete;

    // Ends a wait now or, when none is under way, the next one at once. Any thread.
    void Wake();
    // Waits on the connection and the wake-ups; idleLeft (when given) bounds the wait,
    // rounded up so that it does not end just before the idle time is over.
    void Wait(sdbus::IConnection& connection, std::optional<std::chrono::steady_clock::duration> idleLeft);

private:
    int m_fd = -1;
};

}  // namespace platform::com::bus
