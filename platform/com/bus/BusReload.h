#pragma once

// Asks the session bus that runs now to read its configuration again, so that a service file
// written since it started is known at once: a bus watches only the service folders that
// existed when it read its configuration.

#include <string>

namespace platform::com::bus {

// True when the bus reloaded, or when no session bus runs (there is nothing to tell); false
// with the bus's answer when it refused or did not answer.
bool ReloadSessionBusConfig(std::string& message);

}  // namespace platform::com::bus
