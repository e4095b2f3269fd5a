#pragma once

// Key paths of the product profile in the current user's settings store, for the lists
// that keep their registry form below a section of it.

#include <string>

// "Software\Varlo Software Inc.\VARLO Tessarine\6.0\" followed by section and subkey (such
// as "\aliases"), with a trailing backslash while the NT switch is set.
std::string ProfileListKeyPath(const std::string& section, const std::string& subkey);
