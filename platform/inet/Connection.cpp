#include "Connection.h"

namespace platform::inet {

Connection::Connection(std::shared_ptr<Session> session, Scheme scheme, std::string host, std::uint16_t port,
                       std::string user, std::string password)
    : m_session(std::move(session)),
      m_scheme(scheme),
      m_host(std::move(host)),
      m_port(port),
      m_user(std::move(user)),
      m_password(std::move(password))
{
}

std::string Connection::origin() const
{
    std::string out;
    switch (m_scheme) {
    case Scheme::Http: out = "http://"; break;
    case Scheme::Https: out = "https://"; break;
    case Scheme::Ftp: out = "ftp://"; break;
    }
    const bool ipv6 = m_host.find(':') != std::string::npos && m_host.front() != '[';
    if (ipv6)
        out += '[';
    out += m_host;
    if (ipv6)
        out += ']';
    if (m_port != 0)
        out += ':' + std::to_string(m_port);
    return out;
}

}  // namespace platform::inet
