#pragma once

#include <string>
#include <vector>

namespace platform::registry::detail {

// Splits a key path at its backslashes. False for an empty path, a leading backslash or an
// empty name between two backslashes; one trailing backslash is allowed.
bool splitKeyPath(const std::string& path, std::vector<std::string>& names);

// The names joined with backslashes.
std::string joinKeyPath(const std::vector<std::string>& names);

}  // namespace platform::registry::detail
