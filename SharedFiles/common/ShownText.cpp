/*
 * Copies text with control characters made visible; text without them is appended in one go.
 */
#include "ShownText.h"

#include <algorithm>

void AppendShownText(std::string& out, std::string_view text)
{
    const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
    if (std::none_of(text.begin(), text.end(), control)) {
        out.append(text);
        return;
    }
    constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        // Unsigned, so bytes above 0x7F are not negative and UTF-8 passes unchanged. A tab becomes
        // "%09".
        const auto byte = static_cast<unsigned char>(c);
        if (control(byte)) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
}

std::string ShownText(std::string_view text)
{
    std::string shown;
    AppendShownText(shown, text);
    return shown;
}
