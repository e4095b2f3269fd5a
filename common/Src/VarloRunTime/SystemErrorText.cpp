// System error texts and the UTF-16 conversion of the runtime.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Utf8Decode.h"
#include "VarloRunTime.h"

// Returns false when the text did not fit or there is no buffer, with size set to the bytes
// needed, terminator included. An unknown code returns true with size 0 and a substitute text; a
// fit leaves size unchanged.
bool GetSystemErrorText(int code, char* buffer, std::uint32_t& size)
{
    if (!strerrorname_np(code)) {
        RuntimeWarning(crGeneral1, "FormatMessage() failed: %d\n", EINVAL);
        if (buffer && size > 0)
            std::snprintf(buffer, size, "Error (No name): %d", code);
        size = 0;
        return true;
    }
    char scratch[256];
    // The GNU strerror_r may return a static string instead of filling scratch, so only the
    // returned pointer is used.
    const char* text = strerror_r(code, scratch, sizeof scratch);
    const std::size_t length = std::strlen(text);
    if (buffer && length + 1 <= size) {
        std::memcpy(buffer, text, length + 1);
        return true;
    }
    if (buffer && size > 0) {
        std::memcpy(buffer, text, size - 1);
        buffer[size - 1] = '\0';
    }
    size = static_cast<std::uint32_t>(length + 1);
    return false;
}

int ToWideText(char16_t* buffer, int bufferSize, const char* text)
{
    if (!buffer || !text)
        return -1;
    // bufferSize counts bytes. Each UTF-8 byte gives at most one 2-byte unit, so "abc" needs 8;
    // for multi-byte characters this is an upper limit.
    const std::size_t needed = 2 * std::strlen(text) + 2;
    if (bufferSize < 0 || static_cast<std::size_t>(bufferSize) < needed)
        return static_cast<int>(needed);
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const auto* end = in + std::strlen(text);
    char16_t* out = buffer;
    while (*in) {
        char32_t value = 0;
        const int used = DecodeUtf8(in, static_cast<std::size_t>(end - in), value);
        if (used == 0)
            return -1;
        in += used;
        if (value >= 0x10000) {
            // Surrogate pair: 0x1F600 becomes 0xF600, which gives 0xD83D and 0xDE00.
            value -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (value >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(value);
        }
    }
    *out = u'\0';
    return 0;
}
