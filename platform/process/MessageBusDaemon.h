#pragma once

// A D-Bus message bus daemon (/usr/bin/dbus-daemon) of a program's own, started with a
// configuration file: the daemon's messages go to a log file and its address is read once it
// listens. It runs in a process group of its own, out of reach of the signals sent to its
// starter's group (a terminal's Ctrl+C). The caller stops it (SIGTERM) and waits for it; a
// daemon whose starter ends without stopping it (killed, crashed) gets SIGTERM from the
// kernel and ends with it.

#include <string>
#include <sys/types.h>

namespace platform::process {

// Starts the daemon and waits up to ten seconds for its address; pid receives its process
// (also when it did not come up, then already stopped: -1). False with the reason.
bool StartMessageBusDaemon(const std::string& configFile, const std::string& logFile, pid_t& pid,
                           std::string& address, std::string& message);
// Stops a daemon started above and waits for its end.
void StopMessageBusDaemon(pid_t pid);

}  // namespace platform::process
