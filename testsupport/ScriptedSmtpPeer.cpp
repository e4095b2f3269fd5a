/*
 * Plays the server side of an SMTP conversation on a background thread. The thread accepts a
 * client, greets it, answers each complete line and closes, then takes the next. Its waits for
 * input last at most 100 ms, so both loops soon notice the stop flag that the destructor sets.
 */
#include "ScriptedSmtpPeer.h"

#include "LoopbackPeers.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {
namespace {

// Waits up to 100 ms for fd to be readable.
bool Readable(int fd)
{
    pollfd watch{fd, POLLIN, 0};
    return ::poll(&watch, 1, 100) > 0;
}

void Send(int fd, const std::string& text)
{
    // A client that has already gone gives an error here instead of a SIGPIPE, which would end the
    // test program.
    [[maybe_unused]] const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

}  // namespace

// Members are initialised in declaration order: the port is zeroed before listenOnLoopback gets
// it, and the thread starts last, when everything it uses exists.
ScriptedSmtpPeer::ScriptedSmtpPeer(std::string reply)
    : m_reply(std::move(reply)), m_listener(listenOnLoopback(m_port, "the scripted SMTP peer")),
      m_thread([this] { Serve(); })
{
}

ScriptedSmtpPeer::~ScriptedSmtpPeer()
{
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

void ScriptedSmtpPeer::Serve()
{
    while (!m_stop) {
        if (!Readable(m_listener))
            continue;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Converse(connection);
        ::close(connection);
    }
}

void ScriptedSmtpPeer::Converse(int connection)
{
    Send(connection, "220 peer.example.test ESMTP\r\n");
    std::string pending;
    while (!m_stop) {
        if (!Readable(connection))
            continue;
        char buffer[1024];
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        pending.append(buffer, static_cast<std::size_t>(got));
        // TCP may split or join commands: of "NOOP\r\nQU" the first line is answered and "QU"
        // waits for more bytes.
        for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
            const bool quit = pending.compare(0, 4, "QUIT") == 0;
            pending.erase(0, end + 2);
            Send(connection, quit ? "221 bye\r\n" : m_reply);
            if (quit)
                return;
        }
    }
}

}  // namespace loopback
