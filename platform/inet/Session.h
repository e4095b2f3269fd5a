#pragma once

// The process-wide internet session: user agent, proxy, time-outs and trusted certificates
// for every connection opened through it. Its settings are fixed when it is opened; to
// change them, open a new session (requests in flight keep the one they started with).
// Host-name lookups and TLS sessions are shared by all threads that use the session.

#include "InetStatus.h"
#include "ProxyBypass.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace platform::inet {

class TrustStore;

// The proxy serves HTTP and HTTPS requests; FTP always connects directly.
struct ProxySettings {
    std::string address;   // "host:port" or "http://host:port"; empty: no proxy
    std::string bypass;    // hosts reached directly, see ProxyBypass
    std::string user;      // sent to the proxy when it asks for credentials
    std::string password;
};

struct SessionSettings {
    std::string userAgent;
    ProxySettings proxy;
    std::chrono::milliseconds connectTimeout{60000};
    std::chrono::milliseconds sendTimeout{30000};     // longest silence while sending
    std::chrono::milliseconds receiveTimeout{30000};  // longest silence while waiting for data
    // An HTTP request ends as timed out when it has not ended within transferLimit, or when
    // fewer than minimumRate bytes a second came over a whole receiveTimeout (a server that
    // trickles its answer is no quicker to give up on than a silent one).
    std::chrono::milliseconds transferLimit{180000};
    std::uint32_t minimumRate{100};
    std::string caFile;  // PEM file of trusted authorities; empty: the system's store
};

class Session {
public:
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static Status open(const SessionSettings& settings, std::shared_ptr<Session>& out);
    // Initialises the transfer library on a thread of its own (its TLS and protocol
    // libraries take milliseconds to set up), so that a program that opens a session soon
    // finds it done; open() waits for an initialisation still under way.
    static std::jthread prepareInBackground();

    const SessionSettings& settings() const { return m_settings; }
    // True when a request to the host goes through the configured proxy.
    bool usesProxyFor(const std::string& host) const;

    // The shared lookup and TLS-session caches, for the layer's own transfers.
    void* shareHandle() const;
    // The authorities its TLS connections trust, read once for the session; null where
    // libcurl reads them itself for each connection.
    TrustStore* trustStore() const;

private:
    struct Shared;
    explicit Session(const SessionSettings& settings);

    SessionSettings m_settings;
    ProxyBypass m_bypass;
    std::unique_ptr<Shared> m_shared;
};

}  // namespace platform::inet
