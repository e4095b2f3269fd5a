#pragma once

// What the crawl worker's tests share: a private settings store for the test program, a
// loopback site and a folder site.

#include "LoopbackPeers.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace expander_test {

// "http://127.0.0.1:port" followed by path.
std::string urlOf(const loopback::HttpPeer& peer, const std::string& path);

// Puts the process-wide fetch settings back when it goes away.
class FetchReset {
public:
    FetchReset();
    ~FetchReset();
    FetchReset(const FetchReset&) = delete;
    FetchReset& operator=(const FetchReset&) = delete;
};

// A server on 127.0.0.1 that reads each request and closes the connection without an
// answer for its first `drops` connections (the client sees a reset connection), then
// answers every request with `page` as "text/html".
class DroppingPeer {
public:
    DroppingPeer(int drops, std::string page);
    ~DroppingPeer();
    DroppingPeer(const DroppingPeer&) = delete;
    DroppingPeer& operator=(const DroppingPeer&) = delete;

    std::uint16_t port() const { return m_port; }
    std::string url(const std::string& path) const;
    int connections() const { return m_connections.load(); }

private:
    void serve();

    int m_listener = -1;
    std::uint16_t m_port = 0;
    int m_drops;
    std::string m_page;
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace expander_test
