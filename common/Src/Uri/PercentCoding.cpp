/*
 * Encodes and decodes percent escapes in place; each function builds its result in a new string
 * and moves it over the argument.
 */
#include "UriUtils.h"

#include "UriText.h"

void percentEncode(std::string& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Room for the worst case, in which one byte becomes three characters.
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = c == '$' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (plain) {
            out += c;
        } else {
            // A blank, 0x20, becomes "%20": first the digit of the high half, then that of the low
            // half.
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    text = std::move(out);
}

void percentDecode(std::string& text)
{
    if (text.find('%') == std::string::npos) {
        return;
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 1 < text.size() ? uri_text::hexValue(text[i + 1]) : -1;
        const int low = high >= 0 && i + 2 < text.size() ? uri_text::hexValue(text[i + 2]) : -1;
        // "%41" gives 4 * 16 + 1, the letter 'A'; a cut-off "%4" at the end stays as written.
        if (low >= 0 && (high | low) != 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            // Also "%00": a decoded text never holds a NUL byte.
            out += text[i];
        }
    }
    text = std::move(out);
}
