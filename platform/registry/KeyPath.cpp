/*
 * Turns a backslash-separated key path into its names and back; the split refuses empty names, so
 * each name it yields stands for one level.
 */
#include "KeyPath.h"

namespace platform::registry::detail {

bool splitKeyPath(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    std::string text = path;
    // Only one backslash is taken off: "A\" gives A, while a second one would leave an empty last
    // name and fail.
    if (!text.empty() && text.back() == '\\')
        text.pop_back();
    if (text.empty())
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\\', start);
        std::string name = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (name.empty())
            return false;
        names.push_back(std::move(name));
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

std::string joinKeyPath(const std::vector<std::string>& names)
{
    std::string path;
    for (const auto& name : names) {
        if (!path.empty())
            path += '\\';
        path += name;
    }
    return path;
}

}  // namespace platform::registry::detail
