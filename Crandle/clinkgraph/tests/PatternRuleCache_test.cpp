// The syntax of regular-expression page rules: what a rule's pattern finds in a page.

#include "PatternRuleCache.h"

#include <gtest/gtest.h>

#include <string>

TEST(PatternRuleCache, RulePatternsKeepTheirSyntax)
{
    struct Case {
        std::string pattern;
        std::string text;
        bool caseSensitive;
        bool found;
    };
    const Case cases[] = {
        // Groups, alternatives, repeats and back-references.
        {"(ab)+c", "xxababcyy", true, true},
        {"cat|dog", "a dog", true, true},
        {"colou?r", "color", true, true},
        {"(to)-\\1", "to-to", true, true},
        {"(to)-\\1", "to-do", true, false},
        {"TITLE", "<title>", false, true},
        {"TITLE", "<title>", true, false},
        // Braces are text, not repeat counts.
        {"a{2}", "aa", true, false},
        {"a{2}", "xa{2}x", true, true},
        {"id}", "id}", true, true},
        // Inside brackets there are no class names: "[[:digit:]]" is a set of "[", ":",
        // "d", "i", "g", "t" followed by "]".
        {"[[:digit:]]", "room 7", true, false},
        {"[[:digit:]]", "t]", true, true},
        // A backslash inside brackets escapes.
        {"[\\]x]", "]", true, true},
        {"[^]a]", "]]aab", true, true},
        {"[^]a]", "]]aa", true, false},
    };
    CPatternRuleCache cache;
    for (const Case& c : cases) {
        const auto expression = cache.expression_of(c.pattern, c.caseSensitive);
        ASSERT_TRUE(expression) << c.pattern;
        EXPECT_EQ(boost::regex_search(c.text, *expression), c.found) << c.pattern << " in " << c.text;
    }
    // A pattern the library rejects raises its error each time it is asked for.
    EXPECT_THROW(cache.expression_of("(open", true), boost::regex_error);
    EXPECT_THROW(cache.expression_of("(open", true), boost::regex_error);
}
