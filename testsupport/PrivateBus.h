#pragma once

// A private D-Bus message bus (/usr/bin/dbus-daemon) for one test, so that no test touches
// a user's session bus and tests run on machines without one. It listens on a socket of its
// own folder, activates services from $XDG_DATA_HOME/dbus-1/services (the folder service
// registration writes to; point XDG_DATA_HOME at a private folder first, as
// IsolatedEnvironment does) and is named by DBUS_SESSION_BUS_ADDRESS for the object's
// lifetime, so this process, its children and the services the bus starts all use it.
// The constructor returns once the bus accepts connections; the destructor stops it.

#include "TestEnvironment.h"

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>

namespace testsupport {

class PrivateBus {
public:
    struct Options {
        // Let connections of every user in (a session bus admits only its own user), for
        // tests of what a server does with callers of another user. The socket's folder is
        // then open to all.
        bool otherUsers = false;
    };

    PrivateBus();
    explicit PrivateBus(Options options);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return m_address; }
    pid_t pid() const { return m_pid; }
    // What the daemon has written to its log so far (activations, refusals, limits).
    std::string log() const;

private:
    TempDir m_dir;
    std::filesystem::path m_openDir;  // the socket's folder when others may connect
    std::string m_address;
    pid_t m_pid = -1;
    std::unique_ptr<ScopedEnv> m_env;
};

}  // namespace testsupport
