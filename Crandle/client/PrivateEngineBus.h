#pragma once

// A message bus of a program's own with the engine server beside the program activatable on
// it, for runs that have no session bus or none that can start the engine server (a
// container, a CI machine, a login over ssh). While it runs, DBUS_SESSION_BUS_ADDRESS names
// it, so the engine client and the reporter component reach it; the previous value comes
// back when the object goes, and the daemon is stopped.

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

class CPrivateEngineBus {
public:
    CPrivateEngineBus() = default;
    ~CPrivateEngineBus();
    CPrivateEngineBus(const CPrivateEngineBus&) = delete;
    CPrivateEngineBus& operator=(const CPrivateEngineBus&) = delete;

    // Starts the daemon with its files in the folder (which must exist); false with the
    // reason.
    bool Start(const std::filesystem::path& folder, std::string& message);
    // The same in a folder of its own in the temporary folder, removed at the end.
    bool Start(std::string& message);

private:
    std::filesystem::path m_ownFolder;
    pid_t m_pid = -1;
    bool m_replaced = false;
    std::optional<std::string> m_previous;
};

// True when the session bus can be reached and has the engine server running or can start
// it.
bool SessionBusServesEngine();
