#pragma once

// One UTF-8 sequence decoded, for the code that checks or converts texts by code point.

#include <cstddef>

// Decodes the sequence at text, reading at most available bytes: its length in bytes, or 0
// when it is not valid (a stray continuation byte, overlong forms, surrogates, values past
// U+10FFFF, a sequence cut short).
inline int DecodeUtf8(const unsigned char* text, std::size_t available, char32_t& out)
{
    if (available == 0)
        return 0;
    const unsigned char lead = text[0];
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (length > available)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (text[i] & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    out = value;
    return static_cast<int>(length);
}
