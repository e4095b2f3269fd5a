/*
 * Holds the settings, session, connection table and server type that fetches share, and selects
 * which set a thread works with. A thread-local pointer, set and restored by
 * CFetchContext::Binding, leads instance() to a context's state, or to the process's own when no
 * context is bound. The session is opened from the proxy, agent and stored time-outs, so these
 * have to be in place before openSession(). Sessions and connections are handed out as shared
 * pointers, so closing or removing one here does not pull it away from a thread still holding it.
 */
#include "InternetState.h"

#include "FetchContext.h"

#include "RegistryKey.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <utility>

namespace vfile_detail {

namespace {

// "host", "host:port" or a URL: the host in lower case and the port text (empty: any port).
void splitHostEntry(std::string entry, std::string& host, std::string& port)
{
    const std::size_t scheme = entry.find("://");
    if (scheme != std::string::npos)
        entry.erase(0, scheme + 3);
    const std::size_t pathStart = entry.find_first_of("/?#");
    if (pathStart != std::string::npos)
        entry.erase(pathStart);
    const std::size_t at = entry.rfind('@');
    if (at != std::string::npos)
        entry.erase(0, at + 1);
    port.clear();
    // A bracketed IPv6 address contains colons itself, so the port is looked for only after the
    // bracket: "[::1]:8080" gives host "[::1]" and port "8080".
    if (!entry.empty() && entry.front() == '[') {
        const std::size_t close = entry.find(']');
        host = entry.substr(0, close == std::string::npos ? std::string::npos : close + 1);
        if (close != std::string::npos && close + 1 < entry.size() && entry[close + 1] == ':')
            port = entry.substr(close + 2);
    } else {
        const std::size_t colon = entry.rfind(':');
        // Without a colon, substr receives npos as its count and the whole entry becomes the host.
        host = entry.substr(0, colon);
        if (colon != std::string::npos)
            port = entry.substr(colon + 1);
    }
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF. Lower case lets isOwnHost() compare hosts with a plain !=.
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}

// A number of the machine's settings, or the fallback when it is not stored (or stored as 0).
std::uint32_t storedNumber(const char* name, std::uint32_t fallback)
{
    using namespace platform::registry;
    CRegistryKey key("Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings", Access::Read,
                     Root::LocalMachine, false);
    std::uint32_t value = 0;
    if (key.ReadDword(name, value) && value > 0)
        return value;
    return fallback;
}

// A time-out of the machine's settings in milliseconds.
std::chrono::milliseconds storedTimeout(const char* name, std::chrono::milliseconds fallback)
{
    return std::chrono::milliseconds(storedNumber(name, static_cast<std::uint32_t>(fallback.count())));
}

}  // namespace

namespace {
// The context the thread is bound to (CFetchContext::Binding); null for the process's own.
thread_local CFetchContext* t_context = nullptr;
}

InternetState& InternetState::instance()
{
    if (t_context)
        return *t_context->m_state;
    // Created on the first call from a thread without a context; C++ makes this initialisation run
    // once even when several threads arrive together.
    static InternetState state;
    return state;
}

std::shared_ptr<platform::inet::Session> InternetState::session() const
{
    std::lock_guard<std::mutex> lock(m_sessionLock);
    // The copy is made under the lock and shares ownership, so the caller can use the session
    // after the lock is released.
    return m_session;
}

bool InternetState::openSession()
{
    // Serialised, so that the first requests of several threads share one session.
    std::lock_guard<std::mutex> lock(m_sessionLock);
    // An open session is kept as it is. Changes to the proxy, agent or time-outs therefore take
    // effect only after closeSession() and another opening.
    if (m_session)
        return true;
    platform::inet::SessionSettings settings;
    settings.userAgent = userAgent;
    settings.proxy.address = proxy.m_sProxyAddress;
    settings.proxy.bypass = proxy.m_sProxyExceptions;
    settings.proxy.user = proxy.m_sProxyUserName;
    settings.proxy.password = proxy.m_sProxyPassword;
    // The machine's settings may shorten or lengthen the time-outs ("InternetConnectTimeout",
    // "InternetReceiveTimeout", "InternetTransferLimit", milliseconds) and the least rate a
    // request must keep ("InternetMinimumRate", bytes a second), for slow sites or quick
    // checks.
    settings.connectTimeout = storedTimeout("InternetConnectTimeout", std::chrono::milliseconds(60000));
    settings.sendTimeout = std::chrono::milliseconds(30000);
    settings.receiveTimeout = storedTimeout("InternetReceiveTimeout", std::chrono::milliseconds(30000));
    // Here and for the least rate, the fallback is the default that SessionSettings came with, so
    // a missing entry leaves it unchanged.
    settings.transferLimit = storedTimeout("InternetTransferLimit", settings.transferLimit);
    settings.minimumRate = storedNumber("InternetMinimumRate", settings.minimumRate);
    const platform::inet::Status status = platform::inet::Session::open(settings, m_session);
    if (status != platform::inet::Status::Ok) {
        RuntimeWarning(crGeneral2, "The internet session could not be opened: %s", platform::inet::statusText(status));
        return false;
    }
    return true;
}

void InternetState::closeSession()
{
    std::lock_guard<std::mutex> lock(m_sessionLock);
    // Gives up this state's share; a caller that got the session earlier still holds its own.
    m_session.reset();
}

bool InternetState::isOwnHost(const std::string& host, std::uint16_t port, bool secure) const
{
    std::string wantedHost;
    std::string ignored;
    // A port written inside the host text is dropped, since the request's port comes as a
    // parameter.
    splitHostEntry(host, wantedHost, ignored);
    // Port 0 stands for the scheme's default, so a secure request with port 0 matches an entry
    // "example.com:443" but not "example.com:8080".
    const std::uint16_t effectivePort = port != 0 ? port : (secure ? 443 : 80);
    for (const std::string& entry : trust.m_ownHosts) {
        std::string entryHost;
        std::string entryPort;
        splitHostEntry(entry, entryHost, entryPort);
        // An entry without a host is passed over; otherwise it would match a request whose host is
        // empty too. With no entries at all, no host is trusted.
        if (entryHost.empty() || entryHost != wantedHost)
            continue;
        // The ports are compared as text, and an entry that names none admits all ports of its
        // host.
        if (entryPort.empty() || entryPort == std::to_string(effectivePort))
            return true;
    }
    return false;
}

std::shared_ptr<const platform::inet::Connection> InternetState::findConnection(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    const auto it = m_connections.find(key);
    // Null tells the caller that the key has no connection.
    return it == m_connections.end() ? nullptr : it->second;
}

bool InternetState::addConnection(const std::string& key, std::shared_ptr<const platform::inet::Connection> connection)
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    // Read under the same lock as the insertion, so when several threads add to an empty table,
    // one of them gets true. A key already present has its connection replaced.
    const bool wasEmpty = m_connections.empty();
    m_connections[key] = std::move(connection);
    return wasEmpty;
}

void InternetState::replaceConnection(const std::string& key,
                                      std::shared_ptr<const platform::inet::Connection> connection)
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    // A key not yet in the table is entered as well; unlike addConnection(), the caller does not
    // learn whether the table was empty.
    m_connections[key] = std::move(connection);
}

void InternetState::removeConnection(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    // Erasing a key that is not present does nothing.
    m_connections.erase(key);
}

void InternetState::clearConnections()
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    m_connections.clear();
}

int InternetState::connectionCount() const
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    // The count may be out of date once the lock is released, so it does not reserve anything for
    // the caller.
    return static_cast<int>(m_connections.size());
}

std::string InternetState::serverType() const
{
    std::lock_guard<std::mutex> lock(m_serverTypeLock);
    // Returned as a copy, because another thread may replace the text after the lock is released.
    return m_serverType;
}

void InternetState::setServerType(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_serverTypeLock);
    m_serverType = text;
}

void InternetState::resetServerType()
{
    // setServerType() takes the lock itself, and a std::mutex must not be locked twice by one
    // thread, so no lock is held here. Clearing the flag afterwards lets the next
    // claimFirstResponse() answer true again.
    setServerType("Unknown");
    m_firstResponse = false;
}

}  // namespace vfile_detail

// The constructor of InternetState is private and this class is its friend, so the object is
// created with new here; std::make_unique would have no access.
CFetchContext::CFetchContext() : m_state(new vfile_detail::InternetState) {}

CFetchContext::~CFetchContext() = default;

std::shared_ptr<CFetchContext> CFetchContext::current()
{
    // shared_from_this() gives a further owner of the same context, which requires that the
    // context is already held by a shared_ptr.
    return vfile_detail::t_context ? vfile_detail::t_context->shared_from_this() : nullptr;
}

// The second initialiser reads m_context after the parameter was moved into it, so m_context must
// stay declared before m_previous. A null context binds the thread to the process's own state.
CFetchContext::Binding::Binding(std::shared_ptr<CFetchContext> context)
    : m_context(std::move(context)), m_previous(std::exchange(vfile_detail::t_context, m_context.get()))
{
}

CFetchContext::Binding::~Binding()
{
    // Nested bindings must end in reverse order, and on the thread that made them, because the
    // pointer restored is that thread's own.
    vfile_detail::t_context = m_previous;
}
