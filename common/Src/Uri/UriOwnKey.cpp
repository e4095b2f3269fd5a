// Telling, without making an object, that an absolute HTTP address is its own key: most
// links of a site are written plainly, and the crawl files those by their text alone.

#include "UriFactory.h"

#include <array>
#include <cstdint>

namespace {

bool isPlainHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// How a path byte reaches the key: as it is, as it is where the site keeps case (capitals),
// as a segment's end ("/"), or changed (all else).
enum PathByte : std::uint8_t { kPathChanged, kPathPlain, kPathCapital, kPathSlash };

constexpr std::array<std::uint8_t, 256> kPathBytes = [] {
    std::array<std::uint8_t, 256> bytes {};
    for (const unsigned char c : std::string_view("abcdefghijklmnopqrstuvwxyz0123456789-._~")) {
        bytes[c] = kPathPlain;
    }
    for (unsigned char c = 'A'; c <= 'Z'; ++c) {
        bytes[c] = kPathCapital;
    }
    bytes['/'] = kPathSlash;
    return bytes;
}();

// The segment of path from start to end is "." or "..".
bool isDotSegment(std::string_view path, std::size_t start, std::size_t end)
{
    const std::size_t size = end - start;
    return (size == 1 && path[start] == '.') || (size == 2 && path[start] == '.' && path[start + 1] == '.');
}

// A path (starting with "/") of plain bytes without an empty segment ("//") or a "." or ".."
// segment, in one pass over its bytes.
bool isPlainPath(std::string_view path, bool lowerCase)
{
    std::size_t segment = 1;
    for (std::size_t i = 1; i < path.size(); ++i) {
        switch (kPathBytes[static_cast<unsigned char>(path[i])]) {
        case kPathPlain:
            continue;
        case kPathCapital:
            if (lowerCase)
                return false;
            continue;
        case kPathSlash:
            if (i == segment || isDotSegment(path, segment, i))
                return false;
            segment = i + 1;
            continue;
        default:
            return false;
        }
    }
    return !isDotSegment(path, segment, path.size());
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
