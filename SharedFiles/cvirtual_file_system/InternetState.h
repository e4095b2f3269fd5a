#pragma once

// The state of the fetch layer's internet side (inside the fetch layer only): the shared
// session, the proxy, realms, user agent and extra header, the table of server connections
// by connection key, the hosts the scan trusts, and the scan's server type. There is one for
// the process and one for each scan's CFetchContext; instance() is the one the calling
// thread is bound to. Settings are written while their scan does not run and read without
// locks; the session, the table and the server type have locks of their own, never held
// across a network call.

#include "FetchSettings.h"
#include "RealmArray.h"

#include "inet/Connection.h"
#include "inet/Session.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CFetchContext;

namespace vfile_detail {

class InternetState {
public:
    // The state the calling thread is bound to, else the process's own.
    static InternetState& instance();

    // The open session, or null.
    std::shared_ptr<platform::inet::Session> session() const;
    // Opens the session with the current proxy and agent unless one is open.
    bool openSession();
    bool sessionOpen() const { return session() != nullptr; }
    void closeSession();

    FetchProxySettings proxy;
    CRealmArray realms;
    std::string userAgent = "Unknown";
    std::atomic<int> agentKind{3};
    std::string extraHeader;
    FetchTrust trust;

    // True when credentials may go to the host (and port) of a request.
    bool isOwnHost(const std::string& host, std::uint16_t port, bool secure) const;

    // The connection table.
    std::shared_ptr<const platform::inet::Connection> findConnection(const std::string& key) const;
    // Enters the connection; true when the table was empty before.
    bool addConnection(const std::string& key, std::shared_ptr<const platform::inet::Connection> connection);
    void replaceConnection(const std::string& key, std::shared_ptr<const platform::inet::Connection> connection);
    void removeConnection(const std::string& key);
    void clearConnections();
    int connectionCount() const;

    std::string serverType() const;
    void setServerType(const std::string& text);
    // Sets the first-response flag; true for the caller that set it.
    bool claimFirstResponse() { return !m_firstResponse.exchange(true); }
    void resetServerType();

    std::atomic<std::int32_t> firstConnectionTime{0};
    // The milliseconds of the last request answered, by any reader.
    std::atomic<std::int32_t> lastRequestTime{0};
    // 0 until read from the settings store.
    std::atomic<std::uint32_t> maxInternetReadSize{0};

private:
    friend class ::CFetchContext;
    InternetState() = default;

    mutable std::mutex m_sessionLock;
    std::shared_ptr<platform::inet::Session> m_session;
    mutable std::mutex m_tableLock;
    std::map<std::string, std::shared_ptr<const platform::inet::Connection>> m_connections;
    mutable std::mutex m_serverTypeLock;
    std::string m_serverType = "Unknown";
    std::atomic<bool> m_firstResponse{false};
};

}  // namespace vfile_detail
