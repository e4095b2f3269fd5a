#pragma once

// An SMTP server of a test's own on 127.0.0.1, for replies no real server gives: it greets,
// then answers every command but QUIT with the one reply it was given, whatever bytes that
// holds. Serves one connection at a time until it goes.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace loopback {

class ScriptedSmtpPeer {
public:
    // reply: the whole reply, its line end included.
    explicit ScriptedSmtpPeer(std::string reply);
    ~ScriptedSmtpPeer();
    ScriptedSmtpPeer(const ScriptedSmtpPeer&) = delete;
    ScriptedSmtpPeer& operator=(const ScriptedSmtpPeer&) = delete;

    // "127.0.0.1:port"
    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    void Serve();
    void Converse(int connection);

    std::string m_reply;
    std::uint16_t m_port = 0;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace loopback
