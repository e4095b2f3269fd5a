/*
 * Turns URLs into item paths and back by cutting and joining text, and finds the spelling on disk
 * of a path whose case may differ. The URL functions neither decode escapes nor touch the disk;
 * only RealCasePath asks the file system. EqualNoCase serves both the scheme test and the search
 * through a folder's entries.
 */
#include "FileTreePaths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string UrlToItemPath(std::string_view url)
{
    // scheme ":" ["//" authority] path ["?" query] ["#" fragment]
    if (const std::size_t hash = url.find('#'); hash != std::string_view::npos)
        url = url.substr(0, hash);
    std::string_view scheme;
    // A colon ends a scheme only when it comes before the first "/" or "?", so "/a:b" keeps its
    // colon. Without either character the search gives npos, which is greater than the colon's
    // position.
    if (const std::size_t colon = url.find(':');
        colon != std::string_view::npos && url.find_first_of("/?") > colon) {
        scheme = url.substr(0, colon);
        url.remove_prefix(colon + 1);
    }
    std::string_view authority;
    if (url.starts_with("//")) {
        url.remove_prefix(2);
        const std::size_t end = std::min(url.find_first_of("/?"), url.size());
        authority = url.substr(0, end);
        url.remove_prefix(end);
    }
    std::string_view query;
    if (const std::size_t mark = url.find('?'); mark != std::string_view::npos) {
        query = url.substr(mark + 1);
        url = url.substr(0, mark);
    }
    std::string path;
    if (scheme.size() >= 4 && EqualNoCase(scheme.substr(0, 4), "http"))
        path.append("/").append(authority);
    path.append(url);
    if (!query.empty())
        path.append("?").append(query);
    return path;
}

std::string CutAtDefault(std::string_view text)
{
    return std::string(text.substr(0, std::min(text.find("<default>"), text.size())));
}

std::string ItemPathToUrl(std::string_view itemPath, int homePageType, std::string_view startScheme)
{
    if (itemPath.empty())
        return {};
    std::string url;
    if (homePageType == 1)
        url.append(startScheme).append(":/").append(itemPath);
    else if (homePageType == 2)
        url.append("file://").append(itemPath);
    return CutAtDefault(url);
}

std::string RealCasePath(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (path.empty() || fs::exists(path, error))
        return path;
    fs::path real = fs::path(path).root_path();
    for (const fs::path& part : fs::path(path).relative_path()) {
        fs::path next = real / part;
        if (!fs::exists(next, error)) {
            for (fs::directory_iterator entry(real, error), end; !error && entry != end; entry.increment(error)) {
                if (EqualNoCase(entry->path().filename().string(), part.string())) {
                    next = entry->path();
                    break;
                }
            }
        }
        // A component without a match is still appended as written; the check after the loop then
        // returns the original path.
        real = next;
    }
    return fs::exists(real, error) ? real.string() : path;
}
