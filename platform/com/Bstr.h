#pragma once

// Texts of the component interfaces. A BSTR is a UTF-8 std::string: it carries its length,
// may hold NUL bytes, and the side that receives one owns its copy.

#include <string>

using BSTR = std::string;
