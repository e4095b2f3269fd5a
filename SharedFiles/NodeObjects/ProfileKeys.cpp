#include "ProfileKeys.h"

#include "HelperSwitches.h"

namespace {

// Ends in a backslash, so a section is appended without a leading one, while a subkey has to bring
// its own.
constexpr const char* kProfileRoot = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\";

}  // namespace

std::string ProfileListKeyPath(const std::string& section, const std::string& subkey)
{
    std::string path = kProfileRoot + section + subkey;
    if (IsWindowsNT())
        path += '\\';
    return path;
}
