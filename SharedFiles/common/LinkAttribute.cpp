/*
 * Extracts link values from the text of an HTML attribute and from the lines of an image map. The
 * attribute functions share two steps: find the "=" that belongs to the first word, then the first
 * character that can open a value. They differ in what they give back: the value as written, the
 * value unescaped, or its extent in the text. Failures of the two parsing functions are reported
 * through the CError argument, those of the span function by a 0.
 */
#include "LinkAttribute.h"

#include "Error.h"
#include "LinkTextCoding.h"

namespace {

constexpr std::string_view kParseClass = "CParse";

bool isBlankOrControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 32 || byte == 127;
}

// Control characters proper: the blank itself is part of a quoted value.
bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
}

bool isAttributeValueChar(char c)
{
    // The unsigned comparison lets the bytes of UTF-8 characters count as part of a value.
    return static_cast<unsigned char>(c) >= 33 && c != '>';
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

void trimBlanks(std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && isBlankOrControl(text[end - 1])) {
        --end;
    }
    std::size_t begin = 0;
    while (begin < end && isBlankOrControl(text[begin])) {
        ++begin;
    }
    text = text.substr(begin, end - begin);
}

// The first attribute-value character after the "=" at eq, or npos.
std::size_t openingChar(std::string_view text, std::size_t eq)
{
    for (std::size_t i = eq + 1; i < text.size(); ++i) {
        if (isAttributeValueChar(text[i])) {
            return i;
        }
    }
    return std::string_view::npos;
}

enum class ValueStart { Found, NoEquals, NoOpening };

// Finds the opening character of the value of the attribute at the start of text, or
// reports why there is none.
ValueStart findValueStart(std::string_view text, CError& error, std::size_t& opening)
{
    // A missing "=" and a missing value are kept apart because parse_primary_link treats its
    // output differently for each.
    const std::size_t eq = FindAttributeEquals(text);
    if (eq == std::string_view::npos) {
        error.set(CError::HTML_SYNTAX_ERROR, kParseClass, "parse_primary_link(no equal sign)", "UNKNOWN");
        return ValueStart::NoEquals;
    }
    opening = openingChar(text, eq);
    if (opening == std::string_view::npos) {
        error.set(CError::HTML_SYNTAX_ERROR, kParseClass, "parse_primary_link(no opening char)", "UNKNOWN");
        return ValueStart::NoOpening;
    }
    return ValueStart::Found;
}

}  // namespace

// Counts the words before the first "=" by walking back from it. "href = x" has one and gives the
// position; "a href=x" has two, so the "=" belongs to a later attribute and the result is npos.
std::size_t FindAttributeEquals(std::string_view text)
{
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        return eq;
    }
    int words = 0;
    bool inWord = false;
    for (std::size_t i = eq; i-- > 0;) {
        const bool wordChar = !isBlankOrControl(text[i]);
        // A word is counted at its last character, the first one met when walking backwards.
        if (wordChar && !inWord && ++words > 1) {
            return std::string_view::npos;
        }
        inWord = wordChar;
    }
    return eq;
}

// Changes both arguments: value receives the link, and control characters inside a quoted value
// are removed from text itself. Without an "=" value keeps its former content; with an "=" but
// nothing after it, value is emptied.
void parse_primary_link(std::string& value, std::string& text, CError& error)
{
    std::size_t opening = 0;
    switch (findValueStart(text, error, opening)) {
    case ValueStart::NoEquals:
        return;
    case ValueStart::NoOpening:
        value.clear();
        return;
    case ValueStart::Found:
        break;
    }
    std::string collected;
    std::size_t i = opening;
    if (isQuote(text[i])) {
        const char quote = text[i++];
        while (i < text.size() && text[i] != quote) {
            if (isControl(text[i])) {
                // The next character moves into position i, so i must not advance. Offsets into
                // text that a caller took beforehand no longer fit after this point.
                text.erase(i, 1);
            } else {
                collected += text[i++];
            }
        }
    } else {
        // Without quotes, a blank, a control character below 32 or ">" ends the value.
        while (i < text.size() && isAttributeValueChar(text[i])) {
            collected += text[i++];
        }
    }
    trimBlanks(collected);
    value = std::move(collected);
}

// Empties value on either failure and leaves text unchanged, unlike parse_primary_link.
void ParsePrimaryLinkDecoded(std::string& value, std::string_view text, CError& error)
{
    std::size_t i = 0;
    value.clear();
    if (findValueStart(text, error, i) != ValueStart::Found) {
        return;
    }
    if (isQuote(text[i])) {
        ++i;
    }
    for (; i < text.size() && !isQuote(text[i]); ++i) {
        if (!isControl(text[i])) {
            value += text[i];
        }
    }
    // Trimming comes before unescaping, so blanks that were written in escaped form at the ends
    // are not cut off.
    trimBlanks(value);
    UnescapeLinkText(value);
}

// Returns the distance from the "=" to the last character of the value, a closing quote included.
// For href="ab" the "=" is at 4, the opening quote at 5 and the closing one at 8, giving 4 with an
// opening offset of 1. A found value gives at least 1, so 0 can mean none; openingOffset is then
// not written.
int AttributeValueSpan(std::string_view text, int* openingOffset)
{
    const std::size_t eq = FindAttributeEquals(text);
    if (eq == std::string_view::npos) {
        return 0;
    }
    const std::size_t opening = openingChar(text, eq);
    if (opening == std::string_view::npos) {
        return 0;
    }
    if (openingOffset) {
        *openingOffset = static_cast<int>(opening - eq);
    }
    std::size_t last = opening;
    if (isQuote(text[opening])) {
        last = text.find(text[opening], opening + 1);
        if (last == std::string_view::npos) {
            // An unclosed quote makes the value run to the end of the text.
            last = text.size() - 1;
        }
    } else {
        while (last + 1 < text.size() && !isBlankOrControl(text[last + 1])) {
            ++last;
        }
    }
    return static_cast<int>(last - eq);
}

// Skips the shape word and its coordinates, then takes the next word as the link and returns where
// it starts. In "rect (1,2) /a.html" the skipping stops at 11, the position of "/a.html".
int parse_map_link(std::string& link, std::string_view line, CError& /*error*/)
{
    std::size_t i = 0;
    while (i < line.size() && !isBlankOrControl(line[i])) {
        ++i;
    }
    while (i < line.size() &&
           ((line[i] >= '0' && line[i] <= '9') || isBlankOrControl(line[i]) || line[i] == '(' || line[i] == ')' ||
            line[i] == ',')) {
        ++i;
    }
    // The link must follow a blank: in "rect 1,2x" the skipping stops at "x" directly after a
    // digit, which counts as no link. The test for 0 keeps line[i - 1] within the line.
    if (i == line.size() || i == 0 || !isBlankOrControl(line[i - 1])) {
        link.clear();
        return 0;
    }
    std::size_t end = i;
    while (end < line.size() && !isBlankOrControl(line[end])) {
        ++end;
    }
    link.assign(line.substr(i, end - i));
    trimBlanks(link);
    UnescapeLinkText(link);
    return static_cast<int>(i);
}
