# Run as a script (cmake -DADAPTOR=<header> [-DPROXY=<header>] -P GuardBusAdaptor.cmake) on
# the headers that sdbus-c++-xml2cpp made. Each adaptor method's results pass through
# platform::com::bus::AnswerGuarded and each proxy call with results goes through
# platform::com::bus::CallGuarded (com/bus/ReplyInFile.h): an answer too large for one bus
# message travels in a sealed memory file beside it, or is refused with a status, so that
# the server is never dropped by the bus daemon.
set(include_line "#include <sdbus-c++/sdbus-c++.h>\n")
set(guard_include "${include_line}#include \"com/bus/ReplyInFile.h\"\n")

file(READ ${ADAPTOR} text)
string(REGEX REPLACE "\\{ return this->([A-Za-z0-9_]+)\\(([^)]*)\\); \\}\\);"
       "{ return ::platform::com::bus::AnswerGuarded(object_, \"\\1\", this->\\1(\\2)); });" text "${text}")
# The adaptor's object hands out the files of its answers.
if(text MATCHES "AnswerGuarded")
  string(REGEX REPLACE "(: object_\\(object\\)\n    {\n)" "\\1        ::platform::com::bus::ServeReplyFiles(object_);\n"
         text "${text}")
  string(REPLACE "${include_line}" "${guard_include}" text "${text}")
endif()
# A generator that writes its methods another way would leave them unguarded: stop the build.
# Methods answered later (sdbus::Result) pass when their results are numbers only: those
# always fit.
string(REGEX MATCHALL "implementedAs\\(" methods "${text}")
set(numbers "(u?int(8|16|32|64)_t|bool|double)")
string(REGEX MATCHALL "AnswerGuarded\\(object_, \"|withNoReply\\(\\)|implementedAs\\(\\[this\\]\\(sdbus::Result<(${numbers}(, )?)*>&&"
       covered "${text}")
list(LENGTH methods method_count)
list(LENGTH covered covered_count)
if(NOT method_count EQUAL covered_count)
  message(FATAL_ERROR "${ADAPTOR}: ${method_count} methods, ${covered_count} of them guarded or without reply")
endif()
if(text MATCHES "AnswerGuarded" AND NOT text MATCHES "ServeReplyFiles")
  message(FATAL_ERROR "${ADAPTOR}: the adaptor does not hand out the files of its answers")
endif()
file(WRITE ${ADAPTOR} "${text}")

if(DEFINED PROXY)
  file(READ ${PROXY} text)
  set(call "proxy_\\.callMethod\\(\"([A-Za-z0-9_]+)\"\\)\\.onInterface\\(INTERFACE_NAME\\)")
  string(REGEX REPLACE "${call}\\.withArguments\\(([^)]*)\\)\\.storeResultsTo\\(result\\);"
         "::platform::com::bus::CallGuarded(proxy_, INTERFACE_NAME, \"\\1\", result, \\2);" text "${text}")
  string(REGEX REPLACE "${call}\\.storeResultsTo\\(result\\);"
         "::platform::com::bus::CallGuarded(proxy_, INTERFACE_NAME, \"\\1\", result);" text "${text}")
  string(REPLACE "${include_line}" "${guard_include}" text "${text}")
  if(text MATCHES "storeResultsTo")
    message(FATAL_ERROR "${PROXY}: a call with results is not read through CallGuarded")
  endif()
  file(WRITE ${PROXY} "${text}")
endif()
