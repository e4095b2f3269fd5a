#pragma once

// One server as requests see it: scheme, host, port and credentials, with the options that
// belong to the server rather than to one request. A connection is a small value that
// several threads may hold at once; the sockets themselves live in each request object's
// pool and are reused between that object's requests.

#include "Session.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::inet {

enum class Scheme { Http, Https, Ftp };

class Connection {
public:
    // Port 0 means the scheme's usual port. Empty credentials send none (FTP then logs in
    // as the anonymous user of the library).
    Connection(std::shared_ptr<Session> session, Scheme scheme, std::string host, std::uint16_t port = 0,
               std::string user = {}, std::string password = {});

    const std::shared_ptr<Session>& session() const { return m_session; }
    Scheme scheme() const { return m_scheme; }
    const std::string& host() const { return m_host; }
    std::uint16_t port() const { return m_port; }
    const std::string& user() const { return m_user; }
    const std::string& password() const { return m_password; }
    bool hasCredentials() const { return !m_user.empty(); }

    // HTTPS: accept a certificate that cannot be verified (unknown issuer, wrong name).
    // Off by default.
    void setAcceptUntrustedCertificates(bool accept) { m_acceptUntrusted = accept; }
    bool acceptsUntrustedCertificates() const { return m_acceptUntrusted; }

    // HTTPS: accept a certificate of a trusted issuer that was made out to another name.
    // Off by default.
    void setAcceptOtherNames(bool accept) { m_acceptOtherNames = accept; }
    bool acceptsOtherNames() const { return m_acceptOtherNames; }

    // FTP: passive data connections (the default) or active ones.
    void setPassiveMode(bool passive) { m_passive = passive; }
    bool passiveMode() const { return m_passive; }

    // "scheme://host[:port]" with IPv6 addresses in brackets; made once, since every
    // request to the server starts its address with it.
    const std::string& origin() const { return m_origin; }

private:
    std::shared_ptr<Session> m_session;
    Scheme m_scheme;
    std::string m_host;
    std::uint16_t m_port;
    std::string m_user;
    std::string m_password;
    bool m_acceptUntrusted = false;
    bool m_acceptOtherNames = false;
    bool m_passive = true;
    std::string m_origin;

    static std::string originOf(Scheme scheme, const std::string& host, std::uint16_t port);
};

}  // namespace platform::inet
