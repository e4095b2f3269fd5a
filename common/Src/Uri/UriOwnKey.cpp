// Telling, without making an object, that an absolute HTTP address is its own key: most
// links of a site are written plainly, and the crawl files those by their text alone.

#include "UriFactory.h"

#include <array>

namespace {

bool isPlainHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The path bytes that reach the key as they are; capitals too where the site keeps case.
constexpr std::array<bool, 256> kPlainPathBytes = [] {
    std::array<bool, 256> bytes {};
    for (const unsigned char c : std::string_view("abcdefghijklmnopqrstuvwxyz0123456789-._~/")) {
        bytes[c] = true;
    }
    return bytes;
}();

bool isPlainPathChar(char c, bool lowerCase)
{
    return kPlainPathBytes[static_cast<unsigned char>(c)] || (!lowerCase && c >= 'A' && c <= 'Z');
}

// A path of plain bytes without an empty segment ("//") or a "." or ".." segment, in one pass.
bool isPlainPath(std::string_view path, bool lowerCase)
{
    std::size_t segment = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') {
            if (!isPlainPathChar(path[i], lowerCase))
                return false;
            continue;
        }
        const std::string_view name = path.substr(segment, i - segment);
        if (name == "." || name == "..")
            return false;
        if (i < path.size() && i > 0 && path[i - 1] == '/')
            return false;
        segment = i + 1;
    }
    return true;
}

}  // namespace

bool isOwnHttpKey(std::string_view text, bool lowerCase)
{
    std::string_view rest;
    std::string_view defaultPort;
    if (text.starts_with("http://")) {
        rest = text.substr(7);
        defaultPort = "80";
    } else if (text.starts_with("https://")) {
        rest = text.substr(8);
        defaultPort = "443";
    } else {
        return false;
    }
    // A lower-case host without user or escapes, a port of digits other than the scheme's
    // own, then a path of plain characters without empty or dot segments: no part of such
    // a text changes on its way to the key.
    const std::size_t slash = rest.find('/');
    if (slash == 0 || slash == std::string_view::npos)
        return false;
    const std::string_view authority = rest.substr(0, slash);
    const std::size_t colon = authority.find(':');
    for (const char c : authority.substr(0, colon))
        if (!isPlainHostChar(c))
            return false;
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port == defaultPort || colon == 0)
            return false;
        for (const char c : port)
            if (c < '0' || c > '9')
                return false;
    }
    return isPlainPath(rest.substr(slash), lowerCase);
}
