#pragma once

// Helpers for header text as it travels on the wire ("Name: value" lines ending in CR LF).

#include <string>
#include <string_view>

namespace platform::inet {

// The text with the values of Authorization, Proxy-Authorization, Cookie and Set-Cookie
// lines replaced by "[redacted]", so that header text can be traced without credentials.
// Line ends are kept as they were.
std::string redactHeaderText(std::string_view text);

// True when the header line names the header (compared without regard to case); value
// receives the text after the colon without surrounding blanks.
bool headerLineValue(std::string_view line, std::string_view name, std::string& value);

}  // namespace platform::inet
