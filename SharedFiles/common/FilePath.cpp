/*
 * Splits, joins and tests POSIX paths as plain text, without looking at the file system. Both
 * public joins run through one helper that builds the path in a string and copies it to the
 * caller's buffer only once it is known to fit. The size argument goes in as the buffer's capacity
 * and is overwritten only when the buffer is too small.
 */
#include "FilePath.h"

#include <cstring>
#include <string>

namespace {

constexpr char kSeparator = '/';

bool failWithSize(char* buffer, std::uint32_t& size, std::size_t needed)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
    // The extra one is for the terminator.
    size = static_cast<std::uint32_t>(needed + 1);
    return false;
}

bool joinParts(bool trailingSeparator, char* buffer, std::uint32_t& size, std::initializer_list<std::string_view> parts)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
    std::string joined;
    // Stays true until a part has been added, so after an empty first part the next one still
    // keeps its leading "/".
    bool first = true;
    for (std::string_view part : parts) {
        if (!first) {
            const auto start = part.find_first_not_of(kSeparator);
            part = start == std::string_view::npos ? std::string_view() : part.substr(start);
        }
        // An empty part would otherwise add a separator of its own and turn a relative
        // path into an absolute one.
        if (part.empty())
            continue;
        if (joined.size() + part.size() >= size)
            return failWithSize(buffer, size, joined.size() + part.size());
        joined += part;
        if (joined.back() != kSeparator)
            joined += kSeparator;
        first = false;
    }
    // For "/usr" and "/lib" the string is now "/usr/lib/"; dropping the end leaves 8 characters,
    // which need a size of 9. The length test keeps a lone "/" from becoming empty.
    if (!trailingSeparator && joined.size() > 1 && joined.back() == kSeparator)
        joined.pop_back();
    if (joined.size() + 1 > size)
        return failWithSize(buffer, size, joined.size());
    std::memcpy(buffer, joined.c_str(), joined.size() + 1);
    return true;
}

}  // namespace

const char* FileNameFromPath(const char* path)
{
    if (!path)
        return "";
    const char* last = std::strrchr(path, kSeparator);
    return last ? last + 1 : path;
}

std::string_view FileNameFromPath(std::string_view path)
{
    const auto last = path.rfind(kSeparator);
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

namespace UTL {

bool MakePath(bool trailingSeparator, char* buffer, std::uint32_t& size, std::initializer_list<std::string_view> parts)
{
    return joinParts(trailingSeparator, buffer, size, parts);
}

bool GetPathRoot(std::string_view path, char* buffer, std::uint32_t& size)
{
    // Besides emptying the result for a relative path, the zeros supply the terminator after the
    // "/" written below.
    if (buffer && size > 0)
        std::memset(buffer, 0, size);
    if (path.empty() || path.front() != kSeparator)
        return false;
    if (size < 2) {
        size = 2;
        return false;
    }
    buffer[0] = kSeparator;
    return true;
}

}  // namespace UTL

bool MakePathEx(bool trailingSeparator, char* buffer, std::uint32_t& size, std::initializer_list<std::string_view> parts)
{
    return joinParts(trailingSeparator, buffer, size, parts);
}

bool IsAbsoluteFilePath(const TextOrResource& path)
{
    const std::string text = path.text();
    return !text.empty() && text.front() == kSeparator;
}
