#pragma once

// What a server knows of the peers on its bus connection: the user each connection runs
// as (asked of the bus once per connection, then kept until the connection goes) and the
// loss of a connection, which the bus announces. A server refuses every call from another
// user: on a session bus only the same user gets through anyway, but a bus that lets
// others connect must not let them drive this user's engine.

#include <sdbus-c++/IConnection.h>
#include <sdbus-c++/IObject.h>
#include <sdbus-c++/IProxy.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

namespace platform::com::bus {

class CBusPeers {
public:
    using NameLost = std::function<void(const std::string& uniqueName)>;

    // Watches the connection's bus for lost connections; onLost runs on the connection's
    // event loop for each unique name that goes.
    CBusPeers(sdbus::IConnection& connection, NameLost onLost);
    ~CBusPeers();
    CBusPeers(const CBusPeers&) = delete;
    CBusPeers& operator=(const CBusPeers&) = delete;

    // The unique name of the caller of the call the object is handling; throws the bus
    // error AccessDenied when the caller runs as another user than this process (or its
    // user cannot be learnt). Call it first thing in every method handler.
    std::string checkCaller(const sdbus::IObject& object);
    // The user a connection runs as, or nothing when the bus does not know the name.
    std::optional<uid_t> userOf(const std::string& uniqueName);

private:
    void nameOwnerChanged(const std::string& name, const std::string& oldOwner, const std::string& newOwner);

    NameLost m_onLost;
    std::unique_ptr<sdbus::IProxy> m_bus;
    std::mutex m_mutex;
    std::map<std::string, uid_t> m_users;  // unique name → user
};

}  // namespace platform::com::bus
