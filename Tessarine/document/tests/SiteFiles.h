#pragma once

// The bytes of every file below a folder, by relative path, and one file's bytes: what the
// site-maintenance tests compare before and after a change and its undo.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace sitefiles {

using SiteBytes = std::map<std::string, std::string>;

inline std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline SiteBytes siteBytesOf(const std::filesystem::path& folder)
{
    SiteBytes bytes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            bytes[std::filesystem::relative(entry.path(), folder).string()] = fileText(entry.path());
    return bytes;
}

}  // namespace sitefiles
