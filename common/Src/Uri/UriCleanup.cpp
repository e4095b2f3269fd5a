#include "UriUtils.h"

#include "UriText.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <array>

#include <emmintrin.h>

namespace {

// Removes the bytes for which drop is true; returns how many.
template <typename Predicate>
int removeBytes(std::string& text, Predicate drop)
{
    const auto kept = std::remove_if(text.begin(), text.end(), [&](char c) { return drop(static_cast<unsigned char>(c)); });
    const auto removed = static_cast<int>(text.end() - kept);
    text.erase(kept, text.end());
    return removed;
}

void appendUtf8(std::string& out, unsigned codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

bool isTrimmedSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

int removeControlCharacters(std::string& text)
{
    if (text.empty()) {
        RuntimeWarning(crGeneral2, "Empty string passed to removeControlCharacters()");
        return -1;
    }
    return removeBytes(text, [](unsigned char c) { return c < 32 || c == 127; });
}

int removeTheseCharactersFromString(std::string_view characters, std::string& text)
{
    if (text.empty()) {
        RuntimeWarning(crGeneral2, "Empty string passed to removeTheseCharactersFromString()");
        return -1;
    }
    std::array<bool, 256> listed{};
    for (const char c : characters) {
        listed[static_cast<unsigned char>(c)] = true;
    }
    return removeBytes(text, [&](unsigned char c) { return listed[c]; });
}

bool convertNamedEntities(std::string& text)
{
    if (text.find('&') == std::string::npos) {
        return false;
    }
    // "&amp;" first, in place. A replacement can only start a new match to its right, so
    // checking the end of the text written so far after each ";" gives what searching
    // again from the start would.
    bool changed = false;
    std::size_t write = 0;
    for (const char c : text) {
        text[write++] = c;
        if (c == ';' && write >= 5 && text.compare(write - 5, 5, "&amp;") == 0) {
            write -= 4;
            changed = true;
        }
    }
    text.resize(write);
    static constexpr std::pair<std::string_view, std::string_view> kOthers[] = {
        {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}};
    for (const auto& [entity, replacement] : kOthers) {
        if (uri_text::replaceAll(text, entity, replacement) > 0) {
            changed = true;
        }
    }
    return changed;
}

bool convertEntityNumbersToChar(std::string& text)
{
    if (text.empty()) {
        RuntimeWarning(crGeneral2, "Empty string passed to convertEntityNumbersToChar()");
        return false;
    }
    if (text.find("&#") == std::string::npos) {
        return false;
    }
    bool changed = false;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t amp = text.find("&#", pos);
        const std::size_t semi = amp == std::string::npos ? amp : text.find(';', amp + 2);
        if (semi == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        out.append(text, pos, amp - pos);
        const std::string_view digits = std::string_view(text).substr(amp + 2, semi - amp - 2);
        unsigned value = 0;
        bool decimal = semi - amp <= 5 && !digits.empty();
        for (const char c : digits) {
            decimal = decimal && c >= '0' && c <= '9';
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (decimal && value != 0) {
            changed = true;
            if (value < 0x80) {
                // The character takes the place of the ";" and the search goes on at it, so
                // "&#38;#65;" ends as "A".
                text[semi] = static_cast<char>(value);
                pos = semi;
            } else {
                appendUtf8(out, value);
                pos = semi + 1;
            }
        } else {
            // Longer, hexadecimal, zero or non-numeric references stay as they are.
            out.append(text, amp, semi + 1 - amp);
            pos = semi + 1;
        }
    }
    if (changed) {
        text = std::move(out);
    }
    return changed;
}

bool removeSpaceRuns(std::string& text)
{
    if (text.find("  ") == std::string::npos) {
        return false;
    }
    // In place: a single space stays, a run of two or more goes.
    std::size_t write = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        while (end < text.size() && text[end] == ' ') {
            ++end;
        }
        if (end - i == 1) {
            text[write++] = ' ';
        }
        if (end == i) {
            text[write++] = text[i];
            ++end;
        }
        i = end;
    }
    text.resize(write);
    return true;
}

int decodeEncodedBackslashes(std::string& text)
{
    return static_cast<int>(uri_text::replaceAll(text, "%5C", "\\"));
}

namespace {

// The decimal reference of one to three digits at text[amp] ("&#65;"): its value and length,
// or 0 when there is none or it gives 0.
unsigned decimalReferenceAt(std::string_view text, std::size_t amp, std::size_t& length)
{
    if (text.compare(amp, 2, "&#") != 0) {
        return 0;
    }
    const std::size_t semi = text.find(';', amp + 2);
    if (semi == std::string_view::npos || semi - amp > 5 || semi == amp + 2) {
        return 0;
    }
    unsigned value = 0;
    for (std::size_t i = amp + 2; i < semi; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return 0;
        }
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    length = semi + 1 - amp;
    return value;
}

}  // namespace

bool decodeCharacterReferences(std::string& text, bool forAddress)
{
    if (text.find_first_of(forAddress ? "&<>\"" : "&") == std::string::npos) {
        return false;
    }
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}};
    bool changed = false;
    std::string out;
    out.reserve(text.size());
    // In an address a character that may not stand there as written is sent percent-encoded.
    const auto put = [&](char c) {
        if (forAddress && (c == '<' || c == '>' || c == '"')) {
            out += c == '<' ? "%3C" : c == '>' ? "%3E" : "%22";
            changed = true;
        } else {
            out += c;
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c != '&') {
            if (forAddress && c == '"') {
                changed = true;  // a quote as written only delimits the link
            } else {
                put(c);
            }
            ++i;
            continue;
        }
        std::size_t length = 0;
        if (const unsigned value = decimalReferenceAt(text, i, length); value != 0) {
            if (value < 0x80) {
                put(static_cast<char>(value));
            } else {
                appendUtf8(out, value);
            }
            i += length;
            continue;
        }
        bool named = false;
        for (const auto& [entity, character] : kNamed) {
            if (text.compare(i, entity.size(), entity) == 0) {
                put(character);
                i += entity.size();
                named = true;
                break;
            }
        }
        if (!named) {
            out += c;
            ++i;
        }
    }
    text = std::move(out);
    return changed;
}

namespace {

// The bytes a step of cleanupUri acts on: controls, references and the characters they may
// give, spaces and the "%" of an encoded backslash.
constexpr std::array<bool, 256> kCleanedBytes = [] {
    std::array<bool, 256> bytes {};
    for (unsigned c = 0; c < 32; ++c) {
        bytes[c] = true;
    }
    for (const unsigned char c : std::string_view("\x7f&<>\" %")) {
        bytes[c] = true;
    }
    return bytes;
}();

// Whether text holds a byte of kCleanedBytes, 16 bytes at a time (every link of a page is
// tested, and nearly every one holds none).
bool holdsCleanedByte(std::string_view text)
{
    const auto any = [](__m128i bytes) {
        const auto is = [&bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
        // Controls: 0 to 31 (as signed bytes, above -1 and below 32), and 127.
        const __m128i control = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-1)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(32)));
        const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_or_si128(is('&'), is('<')), _mm_or_si128(is('>'), is('"'))),
                                           _mm_or_si128(_mm_or_si128(is(' '), is('%')), is('\x7f')));
        return _mm_movemask_epi8(_mm_or_si128(control, marks)) != 0;
    };
    const std::size_t size = text.size();
    if (size < 16) {
        return std::any_of(text.begin(), text.end(), [](char c) { return kCleanedBytes[static_cast<unsigned char>(c)]; });
    }
    for (std::size_t i = 0; i + 16 <= size; i += 16) {
        if (any(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i)))) {
            return true;
        }
    }
    // The last bytes, in the 16 that end the text.
    return size % 16 != 0 && any(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + size - 16)));
}

}  // namespace

bool cleanupMayChange(std::string_view text)
{
    return holdsCleanedByte(text);
}

bool cleanupUri(std::string& text)
{
    if (text.empty()) {
        RuntimeWarning(crGeneral2, "Empty string passed to cleanupUri()");
        return false;
    }
    // Nearly every link holds none of them and is left as it is in one pass.
    if (!holdsCleanedByte(text)) {
        return false;
    }
    bool changed = removeControlCharacters(text) > 0;
    // References are decoded once; "<", ">" and a double quote written as references are
    // kept percent-encoded, as a browser requests them.
    changed = decodeCharacterReferences(text, true) || changed;
    changed = removeSpaceRuns(text) || changed;
    changed = decodeEncodedBackslashes(text) > 0 || changed;
    std::size_t first = 0;
    while (first < text.size() && isTrimmedSpace(text[first])) {
        ++first;
    }
    std::size_t last = text.size();
    while (last > first && isTrimmedSpace(text[last - 1])) {
        --last;
    }
    text.erase(last);
    text.erase(0, first);
    return changed;
}
