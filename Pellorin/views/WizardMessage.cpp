/*
 * Checks, trims and fills in the short texts of the event sheet's pages.
 */
#include "WizardMessage.h"

bool HasLineBreakOrNul(std::string_view text)
{
    // The explicit length 3 keeps the NUL in the set.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool HasControlCharacter(std::string_view text)
{
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes would be negative and count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

std::string TrimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string FormatMessage(std::string_view message, std::string_view value)
{
    std::string out(message);
    const auto at = out.find("%s");
    // A message without "%s" comes back unchanged.
    if (at != std::string::npos)
        out.replace(at, 2, value);
    return out;
}
