#pragma once

// Decoding and encoding of the raw text of links: character entities, percent escapes and
// the percent codes of single characters. No decoded text ever holds a NUL byte.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Three passes over the text:
// 1. Entities, left to right, each decoded once: "&#" with two or three decimal digits and
//    ";" becomes that character (written in UTF-8 from 128 on), "&amp;" becomes "&" and
//    "&quot;" a double quote. Any other "&" stays, and so do references that are not
//    decimal ("&#x41;") or give 0 ("&#0;", "&#00;").
// 2. Percent escapes, left to right: "%" followed by a decimal digit and one more character
//    becomes the byte that HexValue gives for those two characters, unless that is 0 ("%00"
//    stays). Any other "%" stays.
// 3. A result that begins and ends with a double quote loses both.
void UnescapeLinkText(std::string& text);
inline void UnescapeLinkTextStd(std::string& text)
{
    UnescapeLinkText(text);
}

// UnescapeLinkText of raw into decoded, noting where each decoded character comes from:
// rawOffsets[i] is the offset in raw of the text that gave decoded[i], and one further entry
// holds raw.size(). The raw text of decoded[i, j) is raw[rawOffsets[i], rawOffsets[j]).
void UnescapeLinkTextMapped(std::string_view raw, std::string& decoded, std::vector<std::size_t>& rawOffsets);

// The text read as hexadecimal, digit by digit; a character that is no hexadecimal digit
// counts as a 0 digit. The value wraps around past 32 bits.
unsigned HexValue(std::string_view text);

// Every "+" becomes " ".
void PlusToSpace(std::string& text);

// Replaces every occurrence of character by "%" and its byte in two lower-case hexadecimal
// digits ("%20", "%e9"). With wholeText 0 the text from its first "?" on is left as it is.
void PercentEncodeChar(std::string& text, char character, int wholeText);
inline void PercentEncodeCharStd(std::string& text, char character, int wholeText)
{
    PercentEncodeChar(text, character, wholeText);
}
// Space, "&" and apostrophe encoded before the query.
void PercentEncodeTagChars(std::string& text);
// Every code that PercentEncodeChar writes for character (lower-case digits only) becomes
// the character again. The NUL character is never decoded.
void PercentDecodeChar(std::string& text, char character);
// Space, double quote, "#", "%", "&", apostrophe and "+" encoded over the whole text, in one
// pass (an inserted "%" is not encoded again).
void PercentEncodeSpecials(std::string& text);
