#pragma once

// Prefix, search and wildcard tests on texts. Case is folded for ASCII letters only.

#include <string_view>

#include "TextOrResource.h"

namespace UTL {

// Position of the needle in the text, both upper-cased, or -1; an empty needle is found at 0.
int FindNoCase(const TextOrResource& needle, const TextOrResource& text);
// True when the text begins with the prefix, byte for byte; an empty prefix always matches.
bool StartsWith(const TextOrResource& text, const TextOrResource& prefix);
// The same test without regard to case.
bool StartsWithNoCase(const TextOrResource& text, const TextOrResource& prefix);

}  // namespace UTL

// Matches a text against a pattern of exclusion rules: "?" stands for one character, "*"
// for a run up to the next occurrence of the character that follows it (a final "*" for any
// rest). A pattern without wildcards matches an equal text and a text that ends with it
// after a part that does not begin like the pattern. With caseSensitive false both texts
// are lower-cased first.
bool MatchWildcard(std::string_view text, std::string_view pattern, bool caseSensitive);
