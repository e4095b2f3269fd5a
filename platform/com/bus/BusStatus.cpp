/*
 * Turns a bus error into a status code by its name alone; the message text plays no part. Exact
 * names are compared first, then the System.Error. prefix, and whatever is left becomes E_FAIL.
 */
#include "BusStatus.h"

#include <array>
#include <string_view>

namespace platform::com::bus {

HRESULT StatusOfBusError(const sdbus::Error& error)
{
    const std::string& name = error.getName();
    // NoReply is in this list, so it answers RPC_E_DISCONNECTED; only Timeout and TimedOut below
    // give RPC_E_TIMEOUT.
    static constexpr std::array<std::string_view, 7> kGone = {
        "org.freedesktop.DBus.Error.NoReply",         "org.freedesktop.DBus.Error.ServiceUnknown",
        "org.freedesktop.DBus.Error.NameHasNoOwner",  "org.freedesktop.DBus.Error.UnknownObject",
        "org.freedesktop.DBus.Error.Disconnected",    "org.freedesktop.DBus.Error.NoServer",
        "org.freedesktop.DBus.Error.Spawn.ChildExited",
    };
    for (std::string_view gone : kGone)
        if (name == gone)
            return RPC_E_DISCONNECTED;
    // kAccessDeniedError is what CBusPeers::checkCaller throws for a caller it refuses.
    if (name == kAccessDeniedError || name == "org.freedesktop.DBus.Error.AuthFailed")
        return E_ACCESSDENIED;
    if (name == "org.freedesktop.DBus.Error.Timeout" || name == "org.freedesktop.DBus.Error.TimedOut")
        return RPC_E_TIMEOUT;
    if (name == "org.freedesktop.DBus.Error.UnknownMethod" || name == "org.freedesktop.DBus.Error.UnknownInterface")
        return E_NOINTERFACE;
    // A connection the library could not make or lost while sending ("System.Error.*").
    if (name.starts_with("System.Error."))
        return RPC_E_DISCONNECTED;
    return E_FAIL;
}

}  // namespace platform::com::bus
