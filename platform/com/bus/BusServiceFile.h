#pragma once

// The text of a D-Bus service file, by which a bus starts a server on the first call to its
// name: the name and the command line (the program path quoted as one word, since the bus
// splits the Exec line as a shell does, then the switches as given).

#include <string>

namespace platform::com::bus {

std::string BusServiceFileText(const std::string& busName, const std::string& programPath,
                               const std::string& switches);

}  // namespace platform::com::bus
