#pragma once

// The one host an in-process component shows its windows through (a dialog host installed
// by the desktop's window toolkit): set and read under a lock from any thread.

#include <memory>
#include <mutex>

namespace platform::com {

template <class Host>
class HostSlot {
public:
    std::shared_ptr<Host> get()
    {
        std::lock_guard guard(m_lock);
        return m_host;
    }
    void set(std::shared_ptr<Host> host)
    {
        std::lock_guard guard(m_lock);
        m_host = std::move(host);
    }

private:
    std::mutex m_lock;
    std::shared_ptr<Host> m_host;
};

}  // namespace platform::com
