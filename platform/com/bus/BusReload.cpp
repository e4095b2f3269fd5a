#include "BusReload.h"

#include <sdbus-c++/sdbus-c++.h>

namespace platform::com::bus {

namespace {
constexpr const char* kBusName = "org.freedesktop.DBus";
}

bool ReloadSessionBusConfig(std::string& message)
{
    std::unique_ptr<sdbus::IConnection> connection;
    try {
        connection = sdbus::createSessionBusConnection();
    } catch (const sdbus::Error&) {
        return true;  // no session bus: the next one reads the service file when it starts
    }
    try {
        auto bus = sdbus::createProxy(*connection, kBusName, "/org/freedesktop/DBus");
        bus->callMethod("ReloadConfig").onInterface(kBusName);
    } catch (const sdbus::Error& error) {
        message = error.getName() + ": " + error.getMessage();
        return false;
    }
    return true;
}

}  // namespace platform::com::bus
