// Telling, without making an object, that an absolute HTTP address is its own key: most
// links of a site are written plainly, and the crawl files those by their text alone.

#include "UriFactory.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <emmintrin.h>

namespace {

// Which bytes a plain host keeps: lower-case letters, digits, "-" and ".".
constexpr std::array<bool, 256> kHostBytes = [] {
    std::array<bool, 256> bytes {};
    for (const unsigned char c : std::string_view("abcdefghijklmnopqrstuvwxyz0123456789-."))
        bytes[c] = true;
    return bytes;
}();

// Which path bytes reach the key as they are: letters (capitals only where the site keeps
// case), digits and "-._~". A "/" ends a segment; every other byte is changed on its way.
constexpr std::array<bool, 256> plainPathBytes(bool capitals)
{
    std::array<bool, 256> bytes {};
    for (const unsigned char c : std::string_view("abcdefghijklmnopqrstuvwxyz0123456789-._~"))
        bytes[c] = true;
    for (unsigned char c = 'A'; c <= 'Z'; ++c)
        bytes[c] = capitals;
    return bytes;
}
constexpr std::array<bool, 256> kPathBytesKeepingCase = plainPathBytes(true);
constexpr std::array<bool, 256> kPathBytesLowerCase = plainPathBytes(false);

// The segment of path from start to end is "." or "..".
bool isDotSegment(std::string_view path, std::size_t start, std::size_t end)
{
    const std::size_t size = end - start;
    return (size == 1 && path[start] == '.') || (size == 2 && path[start] == '.' && path[start + 1] == '.');
}

// What the 16 bytes at at tell of a path: a byte that is neither plain nor "/", a "/" after a
// "/" (an empty segment inside the path), a "." after a "/" (a segment that may be a dot
// segment); each a bit mask of the bytes.
struct BlockMarks {
    int changed;
    int emptySegment;
    int dotStart;
};

BlockMarks blockMarks(const char* at, bool lowerCase)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
    const auto within = [](__m128i value, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(value, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(value, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    const auto is = [](__m128i value, char c) { return _mm_cmpeq_epi8(value, _mm_set1_epi8(c)); };
    // With the case bit set a capital reads as its small letter, and no other byte as a letter.
    const __m128i letters = lowerCase ? bytes : _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i slash = is(bytes, '/');
    const __m128i plain = _mm_or_si128(
        _mm_or_si128(within(letters, 'a', 'z'), within(bytes, '0', '9')),
        _mm_or_si128(_mm_or_si128(is(bytes, '-'), is(bytes, '.')), _mm_or_si128(_mm_or_si128(is(bytes, '_'), is(bytes, '~')), slash)));
    const __m128i afterSlash = is(before, '/');
    return {_mm_movemask_epi8(plain) ^ 0xFFFF, _mm_movemask_epi8(_mm_and_si128(slash, afterSlash)),
            _mm_movemask_epi8(_mm_and_si128(is(bytes, '.'), afterSlash))};
}

// A path (starting with "/") of plain bytes without an empty segment ("//") or a "." or ".."
// segment, in one pass over its bytes: the plain run of each segment is skipped in a tight
// loop, and only its end is looked at.
bool isPlainPathByBytes(std::string_view path, bool lowerCase)
{
    const std::array<bool, 256>& plain = lowerCase ? kPathBytesLowerCase : kPathBytesKeepingCase;
    const std::size_t size = path.size();
    std::size_t i = 1;
    for (;;) {
        const std::size_t segment = i;
        while (i < size && plain[static_cast<unsigned char>(path[i])])
            ++i;
        if (i < size && path[i] != '/')
            return false;
        // An empty segment is allowed only at the end (a folder's "/").
        if ((i == segment && i < size) || isDotSegment(path, segment, i))
            return false;
        if (i == size)
            return true;
        ++i;
    }
}

// isPlainPathByBytes, 16 bytes at a time: a path without a segment that starts with "." is
// told from its blocks alone (the last block overlaps the one before it).
bool isPlainPath(std::string_view path, bool lowerCase)
{
    const std::size_t size = path.size();
    if (size < 17)
        return isPlainPathByBytes(path, lowerCase);
    bool dotStart = false;
    for (std::size_t i = 1;; i += 16) {
        const std::size_t at = std::min(i, size - 16);
        const BlockMarks marks = blockMarks(path.data() + at, lowerCase);
        if (marks.changed != 0 || marks.emptySegment != 0)
            return false;
        dotStart = dotStart || marks.dotStart != 0;
        if (at + 16 == size)
            break;
    }
    return !dotStart || isPlainPathByBytes(path, lowerCase);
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
    std::size_t i = 0;
    while (i < rest.size() && kHostBytes[static_cast<unsigned char>(rest[i])])
        ++i;
    if (i == 0 || i == rest.size())
        return false;
    if (rest[i] == ':') {
        const std::size_t portStart = i + 1;
        i = portStart;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9')
            ++i;
        const std::string_view port = rest.substr(portStart, i - portStart);
        if (port.empty() || port == defaultPort)
            return false;
    }
    if (i == rest.size() || rest[i] != '/')
        return false;
    return isPlainPath(rest.substr(i), lowerCase);
}
