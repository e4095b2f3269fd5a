/*
 * Writes a service file and a bus configuration into a folder, starts a message bus daemon on them
 * and points DBUS_SESSION_BUS_ADDRESS at it. The overload without a folder makes a temporary one
 * and hands over to the other. The variable belongs to the whole process, so session connections
 * opened afterwards reach this bus until the destructor puts the old value back.
 * SessionBusServesEngine is independent of the class and asks whichever bus the variable names.
 */
#include "PrivateEngineBus.h"

#include "CrandleClient.h"
#include "PathHelpers.h"
#include "com/bus/BusServiceFile.h"
#include "process/MessageBusDaemon.h"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

}  // namespace

bool CPrivateEngineBus::Start(const fs::path& folder, std::string& message)
{
    const fs::path services = folder / "services";
    fs::create_directories(services);
    {
        // The inner block closes the stream, so the file is written out before the daemon starts.
        // GetAppFolder() is joined to the program name without a separator and so has to end in
        // one.
        std::ofstream service(services / (std::string(CCrandleClient::kBusName) + ".service"));
        service << platform::com::bus::BusServiceFileText(CCrandleClient::kBusName, GetAppFolder() + "varlo-crandle",
                                                          "-Embedding");
    }
    const fs::path socket = folder / "bus";
    const fs::path config = folder / "bus.conf";
    {
        std::ofstream out(config);
        // The limits allow messages of 1,000,000,000 bytes and give a service 60,000 ms, one
        // minute, to start.
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path=" << socket.string() << "</listen>"
            << "<auth>EXTERNAL</auth><servicedir>" << services.string() << "</servicedir>"
            << "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
            << "<allow own=\"*\"/></policy>"
            << "<limit name=\"max_message_size\">1000000000</limit>"
            << "<limit name=\"service_start_timeout\">60000</limit></busconfig>\n";
    }
    std::string address;
    if (!platform::process::StartMessageBusDaemon(config.string(), (folder / "bus.log").string(), m_pid, address,
                                                  message))
        return false;
    // An unset variable leaves m_previous empty, which differs from one set to an empty text: the
    // destructor unsets the first and restores the second.
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        m_previous = previous;
    // Reached only with the daemon running, so a failed start leaves the environment alone, and
    // the destructor does too.
    m_replaced = true;
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    return true;
}

bool CPrivateEngineBus::Start(std::string& message)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/varlo-bus-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data())) {
        message = "no folder for the private message bus in " + fs::path(pattern).parent_path().string();
        return false;
    }
    // Stored before the start, so that the destructor removes the folder even if the daemon fails
    // to come up.
    m_ownFolder = pattern;
    return Start(m_ownFolder, message);
}

CPrivateEngineBus::~CPrivateEngineBus()
{
    if (m_replaced) {
        if (m_previous)
            setenv("DBUS_SESSION_BUS_ADDRESS", m_previous->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    // The daemon goes before the folder, which holds its socket and log.
    platform::process::StopMessageBusDaemon(m_pid);
    std::error_code ignored;
    if (!m_ownFolder.empty())
        fs::remove_all(m_ownFolder, ignored);
}

bool SessionBusServesEngine()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return false;
    try {
        const auto connection = sdbus::createSessionBusConnection();
        const auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        // The first list finds a running server, the second one that the bus could start; asking
        // starts nothing.
        for (const char* method : {"ListNames", "ListActivatableNames"}) {
            std::vector<std::string> names;
            bus->callMethod(method).onInterface("org.freedesktop.DBus").storeResultsTo(names);
            if (std::find(names.begin(), names.end(), CCrandleClient::kBusName) != names.end())
                return true;
        }
    } catch (const sdbus::Error&) {
        // No bus at that address, or one that does not answer.
    }
    return false;
}
