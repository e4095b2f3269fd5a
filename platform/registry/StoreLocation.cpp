/*
 * Works out which database file backs a registry root and whether it can be written. The
 * environment is read afresh on each call. The resulting location feeds the read-only check, which
 * creates the missing folders itself when the file does not exist yet.
 */
#include "StoreLocation.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registry {
namespace detail {
namespace {

std::string environment(const char* name)
{
    // getenv returns null for an unset variable; callers see unset and empty alike.
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::filesystem::path homeFolder()
{
    if (std::string home = environment("HOME"); !home.empty())
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::filesystem::path configHome()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
    std::filesystem::path config = environment("XDG_CONFIG_HOME");
    if (config.empty() || config.is_relative())
        config = homeFolder() / ".config";
    return config;
}

}  // namespace

StoreLocation storeLocation(Root root)
{
    const bool user = root == Root::CurrentUser;
    // One folder serves both roots here, so the file names must differ.
    if (std::string dir = environment("VARLO_SETTINGS_DIR"); !dir.empty())
        return {std::filesystem::path(dir) / (user ? "user.db" : "machine.db"), 0700};
    if (user)
        return {configHome() / "varlo" / "settings.db", 0700};
    return {"/var/lib/varlo/machine.db", 0755};
}

bool createStoreFolder(const StoreLocation& location)
{
    std::filesystem::path prefix;
    // For /a/b/x.db this tries /, /a and /a/b in turn. EEXIST is no failure, also when another
    // process makes the folder first.
    for (const auto& part : location.file.parent_path()) {
        prefix /= part;
        if (::mkdir(prefix.c_str(), location.folderMode) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is reported for a plain file too, so this confirms that the path ends in a folder.
    struct stat info {};
    return ::stat(location.file.parent_path().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool storeIsReadOnly(const StoreLocation& location)
{
    // Returns before createStoreFolder can run, so a forced read-only store leaves no folders
    // behind.
    if (environment("VARLO_SETTINGS_READONLY") == "1")
        return true;
    // SQLite writes its -wal and -shm files beside the database, so the folder must be
    // writable as well as the file.
    const std::filesystem::path folder = location.file.parent_path();
    if (::access(location.file.c_str(), F_OK) == 0)
        return ::access(location.file.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK | X_OK) != 0;
    return !createStoreFolder(location) || ::access(folder.c_str(), W_OK | X_OK) != 0;
}

}  // namespace detail

std::string storeFile(Root root)
{
    return detail::storeLocation(root).file.string();
}

}  // namespace platform::registry
