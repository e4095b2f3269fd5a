#pragma once

// A server text "host" or "host:port" split at its last ":". A port that is not a number
// from 1 to 65535 gives port 0 (the service's usual port).

#include <cstdint>
#include <string>

void SplitHostPort(const std::string& server, std::string& host, std::uint16_t& port);
