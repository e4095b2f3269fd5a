#pragma once

#include <cstdint>

namespace loopback {

// A server that takes connections and never answers: a socket listening on 127.0.0.1 whose
// connections the kernel completes and nothing ever reads or writes.
class SilentPeer {
public:
    SilentPeer();
    ~SilentPeer();
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    std::uint16_t port() const { return m_port; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

}  // namespace loopback
