#include "SiteFileChecks.h"

#include "Error.h"
#include "HelperSwitches.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

constexpr std::uint64_t kLeastFreeMemory = 2097152;

}  // namespace

bool IsFileAccessError(const CError& error)
{
    switch (error.code_of()) {
    case CError::PERMISSION_DENIED:
    case CError::ACCESS_DENIED:
    case CError::WRITE_PROTECT:
    case CError::SHARING_VIOLATION:
    case CError::LOCK_VIOLATION:
        return true;
    default:
        return false;
    }
}

int CheckAvailableMemory()
{
    struct sysinfo info {};
    if (IsWindowsNT() || sysinfo(&info) != 0)
        return 1;
    const std::uint64_t free =
        (static_cast<std::uint64_t>(info.freeram) + info.freeswap) * static_cast<std::uint64_t>(info.mem_unit);
    return free < kLeastFreeMemory ? 0 : 1;
}

bool IsSiteMapFileName(std::string_view fileName)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = fileName.substr(dot + 1);
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    if (extension.size() == 3 && lower(extension[0]) == 'v' && lower(extension[1]) == 't' && lower(extension[2]) == 's')
        return true;
    return extension.size() > 1 && lower(extension[0]) == 'c' &&
           std::all_of(extension.begin() + 1, extension.end(), [](char c) { return c >= '0' && c <= '9'; });
}
