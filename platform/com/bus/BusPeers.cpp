/*
 * Keeps the user of each bus connection it was asked about until the bus announces that the
 * connection went. checkCaller takes the sender of the current call, gets its user through userOf
 * and compares it with the effective user of this process. Lookups fill the map and the signal
 * handler empties it, so a mutex guards it.
 */
#include "BusPeers.h"

#include "BusStatus.h"

#include <sdbus-c++/sdbus-c++.h>

#include <unistd.h>

namespace platform::com::bus {

namespace {
constexpr const char* kBusName = "org.freedesktop.DBus";
}

CBusPeers::CBusPeers(sdbus::IConnection& connection, NameLost onLost)
    : m_onLost(std::move(onLost)), m_bus(sdbus::createProxy(connection, kBusName, "/org/freedesktop/DBus"))
{
    m_bus->uponSignal("NameOwnerChanged")
        .onInterface(kBusName)
        .call([this](const std::string& name, const std::string& oldOwner, const std::string& newOwner) {
            nameOwnerChanged(name, oldOwner, newOwner);
        });
    m_bus->finishRegistration();
}

CBusPeers::~CBusPeers() = default;

void CBusPeers::nameOwnerChanged(const std::string& name, const std::string&, const std::string& newOwner)
{
    // Only a unique name that loses its owner means a connection went.
    if (name.empty() || name.front() != ':' || !newOwner.empty())
        return;
    {
        // The lock ends before m_onLost runs, so the callback may call userOf without a deadlock.
        std::lock_guard lock(m_mutex);
        m_users.erase(name);
    }
    if (m_onLost)
        m_onLost(name);
}

std::optional<uid_t> CBusPeers::userOf(const std::string& uniqueName)
{
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_users.find(uniqueName); it != m_users.end())
            return it->second;
    }
    std::uint32_t uid = 0;
    try {
        // Asked without the lock, so a slow answer does not hold up other lookups; two threads may
        // both ask for the same name.
        m_bus->callMethod("GetConnectionUnixUser").onInterface(kBusName).withArguments(uniqueName).storeResultsTo(uid);
    } catch (const sdbus::Error&) {
        return std::nullopt;
    }
    // Only unique names are kept: a well-known name may change hands.
    if (!uniqueName.empty() && uniqueName.front() == ':') {
        std::lock_guard lock(m_mutex);
        m_users[uniqueName] = static_cast<uid_t>(uid);
    }
    return static_cast<uid_t>(uid);
}

std::string CBusPeers::checkCaller(const sdbus::IObject& object)
{
    // Without a current message the sender stays empty, and the call is refused like one whose
    // user is unknown.
    const sdbus::Message* message = object.getCurrentlyProcessedMessage();
    const std::string sender = message ? message->getSender() : std::string();
    const std::optional<uid_t> user = sender.empty() ? std::nullopt : userOf(sender);
    if (!user || *user != ::geteuid())
        throw sdbus::Error(kAccessDeniedError, "the engine serves only the user it runs for");
    return sender;
}

}  // namespace platform::com::bus
