#pragma once

// The settings a scan hands to the fetch layer before its threads start, besides its realms
// (CRealmArray): the proxy and which hosts belong to the scan. Passwords are clear text in
// memory only; nothing here is traced.

#include <string>
#include <vector>

struct FetchProxySettings {
    std::string m_sProxyAddress;     // "host:port"; empty: no proxy
    std::string m_sProxyExceptions;  // hosts reached directly
    std::string m_sProxyUserName;
    std::string m_sProxyPassword;
};

// What the scan trusts. Credentials (realms, monitor) go only to these hosts, and an
// untrusted HTTPS certificate is accepted only from them and only when the site allows it.
struct FetchTrust {
    // The site root's host and the configured server names: "host" (any port), "host:port",
    // or a URL whose host (and port) is taken.
    std::vector<std::string> m_ownHosts;
    // The site's setting: accept certificates that cannot be verified (self-signed, unknown
    // authority, wrong name). Off by default.
    bool m_bAcceptUntrustedCertificates = false;
};
