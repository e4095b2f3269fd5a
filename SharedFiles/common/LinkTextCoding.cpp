/*
 * Decodes link text in successive passes and encodes single characters back into percent codes.
 * unescape drives the decoding: decodeEntities writes into one MappedText, decodePercentEscapes
 * reads that into a second, and enclosing quotes go last. When offsets are wanted, each pass
 * carries them along, so that positions in the result lead back to the raw text. The encoders
 * build a new string and replace the old one only when something has to change.
 */
#include "LinkTextCoding.h"

#include <algorithm>

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decoded text with, when asked, the offset in the original text of each character.
class MappedText {
public:
    explicit MappedText(std::vector<std::size_t>* offsets) : m_offsets(offsets) {}

    void add(char c, std::size_t from)
    {
        text += c;
        if (m_offsets) {
            m_offsets->push_back(from);
        }
    }
    // The closing entry: the length of the original text.
    void finish(std::size_t originalSize)
    {
        if (m_offsets) {
            m_offsets->push_back(originalSize);
        }
    }

    std::string text;

private:
    std::vector<std::size_t>* m_offsets;
};

// The value of "&#" followed by two or three decimal digits and ";" at position amp of text,
// with the length of the reference; 0 when there is no such reference or it gives 0.
unsigned decimalReference(std::string_view text, std::size_t amp, std::size_t& length)
{
    for (const std::size_t digits : {std::size_t{2}, std::size_t{3}}) {
        // For "&#65;" at position 0 the semicolon is expected at 4, and for "&#233;" the second
        // turn looks at 5. One-digit references fit neither length.
        const std::size_t semicolon = amp + 2 + digits;
        if (semicolon >= text.size() || text[semicolon] != ';') {
            continue;
        }
        unsigned value = 0;
        for (std::size_t i = amp + 2; i < semicolon; ++i) {
            if (!isDigit(text[i])) {
                return 0;
            }
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        // The 3 counts "&", "#" and ";". The length is set even when the value is 0, as for
        // "&#00;", so the caller has to check the value.
        length = digits + 3;
        return value;
    }
    return 0;
}

// Pass 1: character references and "&amp;" and "&quot;".
void decodeEntities(std::string_view raw, MappedText& out)
{
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] != '&') {
            out.add(raw[i], i);
            ++i;
            continue;
        }
        const std::string_view rest = raw.substr(i + 1);
        std::size_t length = 0;
        if (rest.starts_with('#')) {
            const unsigned value = decimalReference(raw, i, length);
            if (value != 0 && value < 0x80) {
                out.add(static_cast<char>(value), i);
            } else if (value != 0) {
                // At most 999: two bytes of UTF-8.
                out.add(static_cast<char>(0xC0 | (value >> 6)), i);
                // 233 (0xE9) gives the bytes 0xC3 and 0xA9, both mapped to the "&" that began the
                // reference.
                out.add(static_cast<char>(0x80 | (value & 0x3F)), i);
            } else {
                // Undoes the length reported for a reference of value 0, so that the branch below
                // copies the "&" and the rest follows as plain text.
                length = 0;
            }
        } else if (rest.starts_with("amp;")) {
            out.add('&', i);
            length = 5;
        } else if (rest.starts_with("quot;")) {
            out.add('"', i);
            length = 6;
        }
        if (length == 0) {
            out.add('&', i);
            length = 1;
        }
        // Scanning resumes in the raw text, never in the output, so "&amp;quot;" gives "&quot;"
        // and not a quote.
        i += length;
    }
}

// Pass 2: percent escapes that begin with a decimal digit. offsets maps the input of this
// pass to the original text (or is empty when nobody asked).
void decodePercentEscapes(std::string_view text, const std::vector<std::size_t>& offsets, MappedText& out)
{
    // When offsets are asked for, the list holds at least its closing entry, so an empty one can
    // only mean that nobody asked.
    const auto origin = [&](std::size_t i) { return offsets.empty() ? i : offsets[i]; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isDigit(text[i + 1])) {
            // HexValue counts a non-hexadecimal character as 0, so "%2x" decodes to 0x20, a space.
            // As this pass reads the output of the first, "&#37;20" becomes a space too.
            const unsigned value = HexValue(text.substr(i + 1, 2));
            if (value != 0) {
                out.add(static_cast<char>(value), origin(i));
                // The loop's own increment makes the third step past the escape.
                i += 2;
                continue;
            }
        }
        out.add(text[i], origin(i));
    }
}

void unescape(std::string_view raw, std::string& decoded, std::vector<std::size_t>* rawOffsets)
{
    std::vector<std::size_t> entityOffsets;
    MappedText entities(rawOffsets ? &entityOffsets : nullptr);
    decodeEntities(raw, entities);
    entities.finish(raw.size());

    if (rawOffsets) {
        rawOffsets->clear();
    }
    MappedText escapes(rawOffsets);
    decodePercentEscapes(entities.text, entityOffsets, escapes);
    escapes.finish(raw.size());

    std::string& text = escapes.text;
    // The size test keeps a lone quote, which is both first and last character, from being removed
    // twice.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text.pop_back();
        text.erase(0, 1);
        if (rawOffsets) {
            // The entry of the first quote goes; the last quote's entry becomes the end.
            rawOffsets->pop_back();
            rawOffsets->erase(rawOffsets->begin());
        }
    }
    decoded = std::move(text);
}

void appendCode(std::string& out, char c)
{
    // A byte such as 0xE9 can be a negative char; the unsigned value keeps both table indexes
    // between 0 and 15.
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kLowerHex[byte >> 4];
    out += kLowerHex[byte & 0xF];
}

}  // namespace

void UnescapeLinkText(std::string& text)
{
    // Every change made by the passes starts from one of these three characters, so other texts
    // are left without a copy.
    if (text.find_first_of("&%\"") == std::string::npos) {
        return;
    }
    std::string decoded;
    unescape(text, decoded, nullptr);
    text = std::move(decoded);
}

void UnescapeLinkTextMapped(std::string_view raw, std::string& decoded, std::vector<std::size_t>& rawOffsets)
{
    unescape(raw, decoded, &rawOffsets);
}

unsigned HexValue(std::string_view text)
{
    unsigned value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        }
        value = value * 16 + digit;
    }
    return value;
}

void PlusToSpace(std::string& text)
{
    for (char& c : text) {
        if (c == '+') {
            c = ' ';
        }
    }
}

void PercentEncodeChar(std::string& text, char character, int wholeText)
{
    const std::size_t end = wholeText ? text.size() : std::min(text.find('?'), text.size());
    // This also covers npos, which is larger than any end. In "a?b c" the space lies after end and
    // the text stays as it is.
    if (text.find(character) >= end) {
        return;
    }
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == character) {
            appendCode(out, character);
        } else {
            out += text[i];
        }
    }
    out.append(text, end, std::string::npos);
    text = std::move(out);
}

void PercentEncodeTagChars(std::string& text)
{
    // The order does not matter: the codes "%20", "%26" and "%27" contain none of the three
    // characters, and no "?" that would move the query.
    for (const char c : {' ', '&', '\''}) {
        PercentEncodeChar(text, c, 0);
    }
}

void PercentDecodeChar(std::string& text, char character)
{
    if (character == '\0') {
        return;
    }
    std::string code;
    appendCode(code, character);
    std::string out;
    std::size_t from = 0;
    // The search goes on behind each hit, so restored characters are not read again: decoding "%"
    // in "%2525" gives "%25".
    for (std::size_t hit = text.find(code); hit != std::string::npos; hit = text.find(code, from)) {
        out.append(text, from, hit - from);
        out += character;
        from = hit + code.size();
    }
    // A hit moves from at least three characters on, so 0 means that the code did not occur.
    if (from == 0) {
        return;
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

void PercentEncodeSpecials(std::string& text)
{
    static constexpr std::string_view kSpecials = " \"#%&'+";
    if (text.find_first_of(kSpecials) == std::string::npos) {
        return;
    }
    std::string out;
    out.reserve(text.size() + 16);
    for (const char c : text) {
        // "%" is itself in the set, so a second call encodes again: "a b" becomes "a%20b" and then
        // "a%2520b".
        if (kSpecials.find(c) != std::string_view::npos) {
            // Upper-case digits here: "+" gives "%2B".
            out += '%';
            out += "0123456789ABCDEF"[static_cast<unsigned char>(c) >> 4];
            out += "0123456789ABCDEF"[static_cast<unsigned char>(c) & 0xF];
        } else {
            out += c;
        }
    }
    text = std::move(out);
}
