/*
 * Builds the service entry, adding the switches only when there are some.
 */
#include "BusServiceFile.h"

namespace platform::com::bus {

std::string BusServiceFileText(const std::string& busName, const std::string& programPath,
                               const std::string& switches)
{
    std::string exec = "'";
    // A quote closes the word, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
    for (char c : programPath)
        exec += c == '\'' ? std::string("'\\''") : std::string(1, c);
    exec += "'";
    if (!switches.empty())
        exec += " " + switches;
    return "[D-BUS Service]\nName=" + busName + "\nExec=" + exec + "\n";
}

}  // namespace platform::com::bus
