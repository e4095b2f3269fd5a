# Run as a script (cmake -DADAPTOR=<header> -P GuardBusAdaptor.cmake) on an adaptor header
# that sdbus-c++-xml2cpp made: each method's results then pass through
# platform::com::bus::GuardReply, which answers a status in place of an answer too large for
# the bus, so that the server is never dropped by the bus daemon.
file(READ ${ADAPTOR} text)
string(REGEX REPLACE "\\{ return this->([A-Za-z0-9_]+)\\(([^)]*)\\); \\}\\);"
       "{ return ::platform::com::bus::GuardReply(\"\\1\", this->\\1(\\2)); });" text "${text}")
string(REPLACE "#include <sdbus-c++/sdbus-c++.h>\n"
       "#include <sdbus-c++/sdbus-c++.h>\n#include \"com/bus/BusReplyLimit.h\"\n" text "${text}")
# A generator that writes its methods another way would leave them unguarded: stop the build.
string(REGEX MATCHALL "implementedAs\\(" methods "${text}")
string(REGEX MATCHALL "GuardReply\\(\"|withNoReply\\(\\)" covered "${text}")
list(LENGTH methods method_count)
list(LENGTH covered covered_count)
if(NOT method_count EQUAL covered_count)
  message(FATAL_ERROR "${ADAPTOR}: ${method_count} methods, ${covered_count} of them guarded or without reply")
endif()
file(WRITE ${ADAPTOR} "${text}")
