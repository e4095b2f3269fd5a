/*
 * Splits a server text into host and port, leaving port 0 unless the whole text after the colon is
 * a valid number.
 */
#include "FtpHostPort.h"

#include <charconv>

void SplitHostPort(const std::string& server, std::string& host, std::uint16_t& port)
{
    port = 0;
    const std::size_t colon = server.rfind(':');
    if (colon == std::string::npos) {
        host = server;
        return;
    }
    host = server.substr(0, colon);
    const char* first = server.data() + colon + 1;
    const char* last = server.data() + server.size();
    unsigned value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // "host:2121" gives 2121; "host:21x" stops before the end and keeps 0, though the host is
    // still cut to "host".
    if (error == std::errc() && end == last && value >= 1 && value <= 65535)
        port = static_cast<std::uint16_t>(value);
}
