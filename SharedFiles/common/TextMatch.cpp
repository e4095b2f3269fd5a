/*
 * Compares texts by working on copies, folded to one case where case is to be ignored. The prefix
 * and search tests resolve both arguments through TextOrResource first, while the wildcard match
 * walks text and pattern side by side with one index each.
 */
#include "TextMatch.h"

#include <string>

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folding swaps byte for byte, so a position found in the folded copy holds for the original text
// too; bytes beyond ASCII stay unchanged.
std::string folded(std::string text, char (*fold)(char))
{
    for (char& c : text)
        c = fold(c);
    return text;
}

}  // namespace

namespace UTL {

int FindNoCase(const TextOrResource& needle, const TextOrResource& text)
{
    const std::string upperNeedle = folded(needle.text(), upper);
    const auto found = folded(text.text(), upper).find(upperNeedle);
    return found == std::string::npos ? -1 : static_cast<int>(found);
}

bool StartsWith(const TextOrResource& text, const TextOrResource& prefix)
{
    return std::string_view(text.text()).starts_with(prefix.text());
}

bool StartsWithNoCase(const TextOrResource& text, const TextOrResource& prefix)
{
    return std::string_view(folded(text.text(), upper)).starts_with(folded(prefix.text(), upper));
}

}  // namespace UTL

bool MatchWildcard(std::string_view textIn, std::string_view patternIn, bool caseSensitive)
{
    const std::string text = caseSensitive ? std::string(textIn) : folded(std::string(textIn), lower);
    const std::string pattern = caseSensitive ? std::string(patternIn) : folded(std::string(patternIn), lower);

    std::size_t t = 0;
    std::size_t p = 0;
    while (t < text.size() && p < pattern.size()) {
        if (text[t] == pattern[p] || pattern[p] == '?') {
            ++t;
            ++p;
            continue;
        }
        if (pattern[p] == '*') {
            if (p + 1 == pattern.size())
                return true;
            // The character after the star is taken literally, also when it is "?".
            const auto next = text.find(pattern[p + 1], t);
            if (next == std::string::npos)
                return false;
            // The run may be empty and ends at the first such character, with no later one tried:
            // "a*c" matches "abc" but not "acbc".
            t = next + 1;
            p += 2;
            continue;
        }
        // Mismatch: retry the whole pattern one character further on while it still fits.
        if (pattern.size() - p < text.size() - t) {
            ++t;
            // With "ab" against "xab", the x fails at 0 and the second try matches through to the
            // end.
            p = 0;
            continue;
        }
        return false;
    }
    if (t < text.size())
        return false;
    // The text is used up here; "ab" still matches "ab*", since one final star may stand for
    // nothing.
    return p == pattern.size() || std::string_view(pattern).substr(p) == "*";
}
