/*
 * Both text functions walk their input one code point at a time through nextCodePoint, which moves
 * the position on even when a byte cannot be decoded, so the loops also end on broken input.
 * Accepted characters are copied as their original bytes, and only the replacements are produced
 * here. ReportCellNames passes each title it takes from a column layout through ReportXmlName.
 * Nothing is kept between calls.
 */
#include "XmlNames.h"

#include "ColumnInfoArray.h"
#include "Utf8Decode.h"

#include <cstdint>

namespace {

// Lies above U+10FFFF, the last Unicode code point, so it cannot be confused with a real
// character.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the UTF-8 sequence at text[pos] and advances pos past it; a byte that starts no
// valid sequence gives kInvalid and advances one byte.
char32_t nextCodePoint(std::string_view text, std::size_t& pos)
{
    char32_t value = 0;
    const int used =
        DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()) + pos, text.size() - pos, value);
    // Only one byte is given up, so a valid character right after a stray byte is still decoded.
    if (used == 0) {
        ++pos;
        return kInvalid;
    }
    pos += static_cast<std::size_t>(used);
    return value;
}

bool isXmlChar(char32_t c)
{
    // The gap between 0xD7FF and 0xE000 is the surrogate range, which stands for no characters of
    // its own.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool isNameStartChar(char32_t c)
{
    // ":" is left out: names here carry no namespace prefix.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The code point is not checked, so callers must pass a valid one. U+FFFD takes the three-byte
// branch and gives EF BF BD.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string ReportXmlName(std::string_view title)
{
    std::string name;
    name.reserve(title.size() + 1);
    bool first = true;
    for (std::size_t pos = 0; pos < title.size();) {
        const std::size_t start = pos;
        const char32_t c = nextCodePoint(title, pos);
        // Characters that the next step turns into "_" need no prefix, as "_" may start a name:
        // "28.8 bps" becomes "_28_8_bps", but ".5" becomes "_5" and not "__5".
        if (first && c != ' ' && c != '.' && c != kInvalid && isNameChar(c) && !isNameStartChar(c))
            name += '_';  // a digit, "-" or a combining mark cannot start a name
        first = false;
        // The full stop needs its own test because isNameChar accepts it.
        if (c == kInvalid || !isNameChar(c) || c == '.')
            name += '_';
        else
            name.append(title.substr(start, pos - start));
    }
    return name.empty() ? "_" : name;
}

std::vector<std::string> ReportCellNames(const ColumnInfoArray& columns)
{
    std::vector<std::string> names;
    const auto count = static_cast<std::int32_t>(columns.count());
    for (std::int32_t position = 0; position < count; ++position) {
        const ColumnInfo& column = columns.column_at_position(position);
        // Empty slots, entries whose stored position differs from the one asked for and unselected
        // columns are skipped. Names are not made unique: "A B" and "A.B" both give "A_B".
        if (column.id != ColumnInfo::kNoColumn && column.position == position && column.selected)
            names.push_back(ReportXmlName(column.title));
    }
    return names;
}

std::string XmlSafeText(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = nextCodePoint(text, pos);
        // Each undecodable byte gets its own U+FFFD, so one bad byte grows to three and the result
        // can exceed the reserved size.
        if (c != kInvalid && isXmlChar(c))
            safe.append(text.substr(start, pos - start));
        else
            appendUtf8(safe, 0xFFFD);
    }
    return safe;
}
