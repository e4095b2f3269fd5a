// Symbolic links and desktop-entry link files resolved to their targets.

#include "ShortcutResolution.h"

#include "UriUtils.h"
#include "UrlText.h"
#include "VarloRunTime.h"
#include "profile/ProfileText.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Desktop entries are small; a larger file is no link file.
constexpr std::uintmax_t kMaxLinkFileSize = 64 * 1024;

bool Exists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

std::optional<std::string> ReadLinkFile(const fs::path& path)
{
    std::error_code error;
    // The size is checked before anything is read, so a huge file is never loaded; exactly 65536
    // bytes still pass.
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > kMaxLinkFileSize)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return text;
}

// The path of a "file:" URL ("file:///a/b" or "file:/a/b"), percent escapes decoded.
std::string FileUrlPath(std::string url)
{
    // Drops "file:"; the caller has already checked for that prefix in any case.
    url.erase(0, 5);
    if (url.rfind("//", 0) == 0) {
        // The search starts behind the two slashes, so a host name is skipped: "//host/a/b"
        // becomes "/a/b" and "///a/b" becomes "/a/b". A host without a path gives "/".
        const std::size_t pathStart = url.find('/', 2);
        url = pathStart == std::string::npos ? std::string("/") : url.substr(pathStart);
    }
    // Decoding comes last, so an escaped slash (%2F) cannot be mistaken for the one that ends the
    // host.
    percentDecode(url);
    return url;
}

std::optional<std::string> DesktopLinkTarget(const fs::path& path)
{
    const std::optional<std::string> text = ReadLinkFile(path);
    if (!text)
        return std::nullopt;
    const platform::profile::ProfileText entry(*text);
    // A missing Type reads as empty and is refused like any type other than "Link".
    if (entry.getString("Desktop Entry", "Type", "") != "Link")
        return std::nullopt;
    const std::string url = entry.getString("Desktop Entry", "URL", "");
    if (url.empty())
        return std::nullopt;
    if (StartsWithNoCase(url, "file:")) {
        const std::string local = FileUrlPath(url);
        if (local.empty() || !Exists(local))
            return std::nullopt;
        return local;
    }
    // A network address cannot be checked from here; it is the preferred form anyway.
    return url;
}

}  // namespace

// A symbolic link is tried first, then the content of a regular file, whatever its extension.
// targetPath is written only on success, so callers keep their old value when the answer is false.
bool ResolveShortcut(std::uintptr_t /*window*/, const std::string& shortcutPath, std::string& targetPath)
{
    std::error_code error;
    const fs::path shortcut(shortcutPath);
    // symlink_status looks at the link itself; status would follow it, and the symbolic link
    // branch would never be taken.
    const fs::file_status status = fs::symlink_status(shortcut, error);
    if (error) {
        RuntimeTrace(crGeneral2, "ResolveShortcut: %s: %s", shortcutPath.c_str(), error.message().c_str());
        return false;
    }
    if (fs::is_symlink(status)) {
        // canonical follows a whole chain of links to an absolute path and fails when the end does
        // not exist or the links form a loop. A link to a desktop entry gives the path of that
        // entry; its URL is not read.
        const fs::path target = fs::canonical(shortcut, error);
        if (error) {
            RuntimeTrace(crGeneral2, "ResolveShortcut: %s leads nowhere: %s", shortcutPath.c_str(),
                         error.message().c_str());
            return false;
        }
        targetPath = target.string();
        return true;
    }
    if (fs::is_regular_file(status)) {
        if (const std::optional<std::string> target = DesktopLinkTarget(shortcut)) {
            targetPath = *target;
            return true;
        }
    }
    RuntimeTrace(crGeneral2, "ResolveShortcut: %s is no shortcut that leads to a target", shortcutPath.c_str());
    return false;
}
