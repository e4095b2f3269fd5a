/*
 * Gives the worker tests a private settings store, a guard for the process-wide fetch settings and
 * a socket server that leaves its first connections unanswered. The server listens before its
 * thread starts, so a client can connect once the constructor returns. That one thread handles
 * connections in turn until the destructor stops it.
 */
#include "ExpanderTestSupport.h"

#include "TestEnvironment.h"
#include "VFile.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace expander_test {

namespace {

// One private settings store (and temporary folder) for the whole test program.
[[maybe_unused]] ::testing::Environment* const g_store = testsupport::isolateWholeProgram();

}  // namespace

std::string urlOf(const loopback::HttpPeer& peer, const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(peer.port()) + path;
}

FetchReset::FetchReset()
{
    CVFile::shut_down();
}

// Clears realms and trust rather than restoring saved values, so settings made before the guard
// are lost too.
FetchReset::~FetchReset()
{
    CVFile::shut_down();
    CError ignored;
    CVFile::set_realms(nullptr, ignored);
    CVFile::set_trust({});
}

DroppingPeer::DroppingPeer(int drops, std::string page) : m_drops(drops), m_page(std::move(page))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port lets the kernel pick a free one, which getsockname reads back below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("DroppingPeer: no listening socket");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

DroppingPeer::~DroppingPeer()
{
    m_stopping = true;
    // Joined before the close, because serve() still polls and accepts on this descriptor.
    m_thread.join();
    ::close(m_listener);
}

std::string DroppingPeer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void DroppingPeer::serve()
{
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        // The 50 ms limit lets an idle loop notice m_stopping.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Counts from 1: with m_drops 2, connections 1 and 2 get no answer and 3 gets the page.
        const int number = ++m_connections;
        // Reads the request head (it is small and comes in one piece on loopback).
        char buffer[4096];
        pollfd reading{client, POLLIN, 0};
        // A silent client holds the only thread for at most two seconds.
        if (::poll(&reading, 1, 2000) > 0)
            (void)::recv(client, buffer, sizeof buffer, 0);
        if (number > m_drops) {
            const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                       std::to_string(m_page.size()) + "\r\nConnection: close\r\n\r\n" + m_page;
            (void)::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        ::close(client);
    }
}

}  // namespace expander_test
