#include "Connection.h"

namespace platform::inet {

Connection::Connection(std::shared_ptr<Session> session, Scheme scheme, std::string host, std::uint16_t port,
                       std::string user, std::string password)
    : m_session(std::move(session)),
      m_scheme(scheme),
      m_host(std::move(host)),
      m_port(port),
      m_user(std::move(user)),
      m_password(std::move(password)),
      m_origin(originOf(m_scheme, m_host, m_port))
{
}

std::string Connection::originOf(Scheme scheme, const std::string& host, std::uint16_t port)
{
    std::string out;
    switch (scheme) {
    case Scheme::Http: out = "http://"; break;
    case Scheme::Https: out = "https://"; break;
    case Scheme::Ftp: out = "ftp://"; break;
    }
    const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
    if (ipv6)
        out += '[';
    out += host;
    if (ipv6)
        out += ']';
    if (port != 0)
        out += ':' + std::to_string(port);
    return out;
}

}  // namespace platform::inet
