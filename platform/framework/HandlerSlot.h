#pragma once

// The place of a handler that a program installs for the whole process (a message box, a
// folder browser, a message pump). Callers take a copy and call it outside the lock, since
// a handler may wait for a user.

#include <mutex>
#include <utility>

namespace platform::framework {

template <typename Handler>
class HandlerSlot {
public:
    // Installs handler and returns the one installed before.
    Handler exchange(Handler handler)
    {
        std::lock_guard guard(m_lock);
        Handler previous = std::move(m_handler);
        m_handler = std::move(handler);
        return previous;
    }

    // A copy of the installed handler.
    Handler get() const
    {
        std::lock_guard guard(m_lock);
        return m_handler;
    }

private:
    mutable std::mutex m_lock;
    Handler m_handler;
};

}  // namespace platform::framework
