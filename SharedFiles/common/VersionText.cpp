#include "VersionText.h"

#include <mutex>
#include <unistd.h>

namespace {

std::mutex g_lock;
std::string g_versionText;

}  // namespace

std::string VersionTextOf(const ProductVersion& version)
{
    std::string text = std::to_string(version.major) + "." + std::to_string(version.minor);
    if (version.revision != 0) {
        return text + "." + std::to_string(version.build) + "." + std::to_string(version.revision);
    }
    if (version.build != 0) {
        return text + "." + std::to_string(version.build);
    }
    return text;
}

bool ReadFileVersionText(const std::string& fileName)
{
    if (fileName.empty() || access(fileName.c_str(), R_OK) != 0) {
        return false;
    }
    std::lock_guard guard(g_lock);
    g_versionText = VersionTextOf(kProductVersion);
    return true;
}

std::string GetProductVersionText(bool shortForm)
{
    std::string text;
    {
        std::lock_guard guard(g_lock);
        text = g_versionText;
    }
    if (shortForm) {
        const std::size_t first = text.find('.');
        const std::size_t second = first == std::string::npos ? first : text.find('.', first + 1);
        if (second != std::string::npos) {
            text.resize(second);
        }
    }
    return text;
}
