#pragma once

// HTTP date texts and times as seconds since 1970-01-01 UTC.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::inet {

// "Sun, 06 Nov 1994 08:49:37 GMT" (the preferred form), independent of the locale.
std::string formatHttpDate(std::int64_t secondsSince1970);

// Reads any of the date forms servers send (preferred, RFC 850, asctime). False when the
// text is no date or names a time before 1970.
bool parseHttpDate(std::string_view text, std::int64_t& secondsSince1970);

}  // namespace platform::inet
