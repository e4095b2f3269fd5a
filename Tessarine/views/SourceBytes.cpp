/*
 * Walks text sequence by sequence, taking each step's length from the lead byte, to test pages for
 * UTF-8 and to convert text and offsets between UTF-8 and one byte a character. The test refuses a
 * malformed sequence. The conversions out of UTF-8 accept one and still advance at least one byte,
 * so their loops end on any input. No state is kept between calls.
 */
#include "SourceBytes.h"

#include <algorithm>
#include <string>

namespace {

// The length of the UTF-8 sequence that starts with the byte, 0 for a byte no sequence
// starts with.
std::size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

}  // namespace

bool IsUtf8Text(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = SequenceLength(lead);
        if (length == 0 || i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        // One-byte characters leave this at 0, which is harmless because the checks below look
        // only at three- and four-byte leads.
        const auto second = static_cast<unsigned char>(length > 1 ? bytes[i + 1] : 0);
        // Overlong forms, surrogates and code points beyond U+10FFFF.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
            (lead == 0xF4 && second > 0x8F))
            return false;
        i += length;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // Two bytes hold every value from 0x80 to 0xFF: 0xE9 gives 0xC3 (0xC0 | 3), then 0xA9
            // (0x80 | 0x29).
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::string Utf8ToLatin1(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A byte that starts no sequence counts as one character, and a sequence cut off by the
        // end of the text is shortened to what is left, so the inner loop cannot read past the
        // end.
        const std::size_t length = std::max<std::size_t>(1, std::min(SequenceLength(lead), text.size() - i));
        // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for two, three or four
        // bytes. E2 82 AC gives 2, then 130, then 8364.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (code <= 0xFF)
            bytes += static_cast<char>(code);
        else
            bytes += "&#" + std::to_string(code) + ";";
        i += length;
    }
    return bytes;
}

std::size_t Latin1OffsetToUtf8(std::string_view bytes, std::size_t offset)
{
    offset = std::min(offset, bytes.size());
    // Starts from one byte a character, then adds one for each earlier byte that takes two in
    // UTF-8.
    std::size_t position = offset;
    for (std::size_t i = 0; i < offset; ++i)
        position += static_cast<unsigned char>(bytes[i]) >= 0x80 ? 1 : 0;
    return position;
}

std::size_t Utf8PositionToLatin1(std::string_view text, std::size_t position)
{
    std::size_t offset = 0;
    for (std::size_t i = 0; i < text.size() && i < position; ++offset) {
        const std::size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
        i += length == 0 ? 1 : length;
    }
    return offset;
}
