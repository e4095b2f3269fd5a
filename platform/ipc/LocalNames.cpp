/*
 * Turns the names of mailslots, windows and mutexes into file paths inside a per-user folder. The
 * path functions adjust the name and hand it to pathIn, which joins the result of runtimeFolder
 * with that of localFileName. Processes of one user with the same XDG_RUNTIME_DIR get the same
 * path for the same name. An empty string means that no path could be made, so callers must test
 * for it.
 */
#include "LocalNames.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::ipc {
namespace {

// A socket path must fit sockaddr_un::sun_path with its NUL; the longest file derived from
// a local name is its lock file, five bytes longer.
constexpr std::size_t kLockSuffixLength = 5;
constexpr std::size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

bool ensurePrivateFolder(const std::string& folder)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // mkdir may have found an existing entry. lstat does not follow a symbolic link, so a link, a
    // plain file or another user's folder is refused before chmod is reached.
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    if ((info.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

bool keepsByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

std::uint64_t fnv1a(const std::string& text)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::string pathIn(const std::string& name, bool foldCase)
{
    const std::string folder = runtimeFolder();
    if (folder.empty())
        return {};
    // For "/tmp/varlo-1000" used is 15 + 1 + 5 = 21, which on Linux leaves 107 - 21 = 86 for the
    // file name. Demanding 24 keeps maxLength above the 17 that localFileName subtracts.
    const std::size_t used = folder.size() + 1 + kLockSuffixLength;
    if (used + 24 > kMaxSocketPath)
        return {};
    return folder + "/" + localFileName(name, foldCase, kMaxSocketPath - used);
}

}  // namespace

std::string runtimeFolder()
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') {
        const std::string folder = std::string(xdg) + "/varlo";
        return ensurePrivateFolder(folder) ? folder : std::string();
    }
    const std::string folder = "/tmp/varlo-" + std::to_string(geteuid());
    return ensurePrivateFolder(folder) ? folder : std::string();
}

std::string localFileName(const std::string& name, bool foldCase, std::size_t maxLength)
{
    std::string out;
    for (unsigned char c : name) {
        // Dots in the name itself are escaped, so "a\b" gives "a.b" while "a.b" gives "a%2Eb".
        if (c == '\\') {
            out += '.';
            continue;
        }
        if (foldCase && c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        if (keepsByte(c)) {
            out += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    if (out.size() <= maxLength)
        return out;
    // The "~" and 16 hex digits take 17 characters. The hash covers the whole escaped text, so
    // long names with a common start still differ, barring a collision.
    char hash[20];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(fnv1a(out)));
    return out.substr(0, maxLength - 17) + hash;
}

std::string mailslotSocketPath(const std::string& mailslotName)
{
    // Drop "\\server\" so that "\\.\", "\\*\" and a named computer all reach the local slot.
    std::string local = mailslotName;
    // "\\.\mailslot\Foo" becomes "mailslot\Foo" and then the file "mailslot.foo"; "\\server" alone
    // gives an empty path.
    if (local.rfind("\\\\", 0) == 0) {
        const std::size_t end = local.find('\\', 2);
        local = end == std::string::npos ? std::string() : local.substr(end + 1);
    }
    if (local.empty())
        return {};
    return pathIn(local, true);
}

std::string windowSocketPath(const std::string& title)
{
    return pathIn("window\\" + title, true);
}

std::string mutexLockPath(const std::string& mutexName)
{
    // Case is kept here, so "Job" and "job" are two mutexes, unlike window titles and mailslots.
    return pathIn("mutex\\" + mutexName, false);
}

}  // namespace platform::ipc
