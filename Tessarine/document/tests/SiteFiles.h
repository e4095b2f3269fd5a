#pragma once

// Every entry below a folder as the site-maintenance tests compare it before and after a
// change and its undo, and one file's bytes. Each entry has "<path> :entry" with its kind
// and mode ("file 644", "folder 755", "link -> target": a link is never followed, an empty
// folder is listed); a regular file has "<path>" with its bytes as well.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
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
    namespace fs = std::filesystem;
    SiteBytes bytes;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().lexically_relative(folder).string();
        const fs::file_status status = entry.symlink_status();
        std::ostringstream mode;
        mode << std::oct << static_cast<unsigned>(status.permissions() & fs::perms::mask);
        switch (status.type()) {
        case fs::file_type::symlink:
            bytes[path + " :entry"] = "link -> " + fs::read_symlink(entry.path()).string();
            break;
        case fs::file_type::directory:
            bytes[path + " :entry"] = "folder " + mode.str();
            break;
        case fs::file_type::regular:
            bytes[path + " :entry"] = "file " + mode.str();
            bytes[path] = fileText(entry.path());
            break;
        default:
            bytes[path + " :entry"] = "other " + mode.str();
            break;
        }
    }
    return bytes;
}

}  // namespace sitefiles
