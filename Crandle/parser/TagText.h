#pragma once

// Text helpers of the page parser: keyword tests on tag tokens, attribute values, image-map
// lines and link texts. Every function works within the view it is given and never reads
// past its end. Case is folded for ASCII letters only. Scheme, prefix and "=" tests come
// from the common helpers (UrlText.h, LinkText.h, LinkAttribute.h).

#include "ByteSearch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tag_text {

// A byte of 32 or less, or 127. Bytes of 128 and above are word characters.
constexpr bool IsBlankOrControl(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u <= 32 || u == 127;
}

constexpr char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when a and b, which differ, are one ASCII letter in its two cases: they differ in the
// case bit alone, and with it set they are a lower-case letter.
constexpr bool SameLetterOtherCase(char a, char b)
{
    const auto lower = static_cast<unsigned char>(a | 0x20);
    return (a ^ b) == 0x20 && lower >= 'a' && lower <= 'z';
}

// True when the text begins with the prefix, ASCII letters in either case. Inline: the tag
// readers ask it for many short words of every tag. Most bytes equal the prefix's as they
// stand, and are passed with one comparison.
inline bool HasPrefixNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (text[i] != prefix[i] && !SameLetterOtherCase(text[i], prefix[i]))
            return false;
    }
    return true;
}

// Lower-case needles, each beginning with a letter (at most 32), looked for in many texts:
// the tables of the needles each byte may start and may stand second in, in either case,
// are made once, and so are the pairs of their first two letters, which a text's bytes are
// compared with 16 at a time.
class NeedleSet {
public:
    constexpr explicit NeedleSet(std::span<const std::string_view> lowerNeedles)
        : m_needles(lowerNeedles.first(std::min<std::size_t>(lowerNeedles.size(), 32)))
    {
        for (std::size_t i = 0; i < m_needles.size(); ++i) {
            const std::uint32_t bit = 1u << i;
            const char first = m_needles[i][0];
            m_starting[static_cast<unsigned char>(first)] |= bit;
            m_starting[static_cast<unsigned char>(first - 'a' + 'A')] |= bit;
            if (m_needles[i].size() == 1) {
                // Any byte, or the end of the text, may follow a needle of one letter.
                for (std::uint32_t& second : m_second)
                    second |= bit;
                m_single |= bit;
                continue;
            }
            const char second = m_needles[i][1];
            m_second[static_cast<unsigned char>(second)] |= bit;
            if (second >= 'a' && second <= 'z')
                m_second[static_cast<unsigned char>(second - 'a' + 'A')] |= bit;
            addPair(first, second);
        }
        m_all = m_needles.size() == 32 ? ~0u : (1u << m_needles.size()) - 1;
    }

    // How many bytes the search compares at a time: 32 where the processor has AVX2 (read
    // once), else 16. Wide falls back to 16 on a processor without it. Tests ask for each.
    enum class Width { Best, Narrow, Wide };
    static bool WideSearchAvailable();

    // Which needles the text holds in any case, found in one pass: bit i is set when it holds
    // needle i.
    std::uint32_t FoundIn(std::string_view text, Width width = Width::Best) const;

private:
    // Bytes with the case bit (0x20) set: a letter of either case then equals its lower
    // case; another byte may equal a pair's byte it is not, and is ruled out afterwards.
    static constexpr unsigned char kCaseBit = 0x20;
    constexpr void addPair(char first, char second)
    {
        const auto a = static_cast<unsigned char>(first | kCaseBit);
        const auto b = static_cast<unsigned char>(second | kCaseBit);
        for (std::size_t k = 0; k < m_pairCount; ++k) {
            if (m_pairs[k][0][0] == a && m_pairs[k][1][0] == b)
                return;
        }
        for (std::size_t j = 0; j < 16; ++j) {
            m_pairs[m_pairCount][0][j] = a;
            m_pairs[m_pairCount][1][j] = b;
        }
        ++m_pairCount;
    }
    // The needles found at the place at of the text, beyond those in found.
    std::uint32_t foundAt(std::string_view text, std::size_t at, std::uint32_t found) const;
    // FoundIn's search 16 places at a time, for Count pairs (0: m_pairCount, read at run
    // time). A count known when compiled lets the pairs' comparisons be laid out one after
    // another, with no loop over them for every 16 bytes.
    template <std::size_t Count>
    std::uint32_t foundByPairs(std::string_view text) const;
    // The same 32 places at a time, for a text of at least 33 bytes; compiled for AVX2.
    template <std::size_t Count>
    std::uint32_t foundByPairsWide(std::string_view text) const;
    template <std::size_t Count>
    std::uint32_t foundByPairsOf(std::string_view text, bool wide) const;
    // FoundIn's search one byte at a time, for sets with needles of one letter.
    std::uint32_t foundByBytes(std::string_view text) const;
    // The needles found at the places at + i for each bit i of places, beyond those in found.
    std::uint32_t foundAtPlaces(std::string_view text, std::size_t at, std::uint32_t places, std::uint32_t found) const;

    std::span<const std::string_view> m_needles;
    std::uint32_t m_starting[256] {};
    std::uint32_t m_second[256] {};
    std::uint32_t m_single = 0;  // the needles of one letter
    std::uint32_t m_all = 0;
    // The distinct pairs of first and second letters (with the case bit), each letter
    // repeated 16 times.
    alignas(16) unsigned char m_pairs[32][2][16] {};
    std::size_t m_pairCount = 0;
};

// The first place at or after from that holds byte a, b or c; the text's size when none.
inline std::size_t FindAnyOfThree(std::string_view text, std::size_t from, char a, char b, char c)
{
    return FindFirstOfBytes(text, from, a, b, c);
}

// The first place at or after from that holds byte a or byte b; the text's size when none.
inline std::size_t FindEitherByte(std::string_view text, std::size_t from, char a, char b)
{
    return FindFirstOfBytes(text, from, a, b);
}

// The same for needles used once. UTL::FindNoCase answers for one but copies both texts.
std::uint32_t ContainsEachNoCase(std::string_view text, std::span<const std::string_view> lowerNeedles);
inline bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && HasPrefixNoCase(a, b);
}
void LowerInPlace(std::string& text);
// Removes bytes of 32 or less from both ends.
void Trim(std::string& text);
// The text from offset from on (empty past its end). Unlike string_view::substr it has no
// throwing path, so it stays inline where the tag readers take it for every tag.
constexpr std::string_view Tail(std::string_view text, std::size_t from)
{
    from = std::min(from, text.size());
    return std::string_view(text.data() + from, text.size() - from);
}
// The text without its leading blanks and control characters.
inline std::string_view SkipBlanks(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlankOrControl(text[i]))
        ++i;
    return std::string_view(text.data() + i, text.size() - i);
}

// True when the text begins with the keyword (any case) and the keyword is followed by a
// blank, a control character, a byte of 128 or more, ">" or the end of the text.
inline bool MatchesTagName(std::string_view text, std::string_view keyword)
{
    if (!HasPrefixNoCase(text, keyword))
        return false;
    if (text.size() == keyword.size())
        return true;
    const char after = text[keyword.size()];
    return IsBlankOrControl(after) || static_cast<unsigned char>(after) >= 128 || after == '>';
}

// The first offset at which the keyword (any case) stands as an attribute: the byte before
// it, when there is one, is a blank, a control character, a byte of 128 or more, "#", a
// double quote or an apostrophe; the byte after it is "=", a blank, a control character, a
// byte of 128 or more, or the end of the text. npos when there is none.
std::size_t FindAttributeKeyword(std::string_view text, std::string_view keyword);

enum class ValueStatus { Ok, NoEqualSign, NoOpeningChar };

// The value of the attribute at the start of the text: the first "=" counts only when at
// most one word stands before it; after it blanks, control characters and ">" are skipped;
// a double quote or an apostrophe opens a value that runs to the same quote (or the end),
// any other value runs to the next blank, control character or ">". Control characters
// inside the value are dropped, and the value is trimmed.
// Not parse_primary_link: here a DEL byte ends an unquoted value, and no error record is filled.
ValueStatus ReadAttributeValue(std::string_view text, std::string& value);

// Calls visit(name, value) for each attribute of a start tag "<tag a=1 b='2' c>", in order.
// A value runs to its closing quote (double quote or apostrophe) or, unquoted, to the next
// blank, control character or ">"; an attribute without "=" has an empty value.
template <class Visit>
void ForEachAttribute(std::string_view tag, Visit&& visit);

enum class MapLineStatus { Ok, NoBlankAfterWord };

// The link of an image-map line: after the line's first word, digits, blanks, control
// characters, "(", ")" and "," are skipped; the next character starts the link when a blank
// or tab stands before it, and the link runs to the next blank or control character. The
// link is trimmed and decoded with the common UnescapeLinkText (so it never holds a NUL
// byte); offset receives its place in the line (0 and an empty link
// when the line holds none).
// Not parse_map_link: it reports a line without a blank after its first word.
MapLineStatus ReadMapLineLink(std::string_view line, std::string& link, std::size_t& offset);

namespace detail {
// Reads the attribute that starts at or after i; false at the end of the tag.
bool NextAttribute(std::string_view tag, std::size_t& i, std::string_view& name, std::string_view& value);
}  // namespace detail

template <class Visit>
void ForEachAttribute(std::string_view tag, Visit&& visit)
{
    std::size_t i = tag.starts_with('<') ? 1 : 0;
    while (i < tag.size() && !IsBlankOrControl(tag[i]) && tag[i] != '>')
        ++i;
    std::string_view name;
    std::string_view value;
    while (detail::NextAttribute(tag, i, name, value))
        visit(name, value);
}

}  // namespace tag_text
