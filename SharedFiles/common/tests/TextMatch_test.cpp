/*
 * Tests prefix, search and wildcard matching through tables of inputs and expected results. The
 * prefix and search functions take either a text or the number of a registered string, so two
 * strings are registered before any test runs. The wildcard test uses plain texts only and does
 * not depend on them.
 */
#include <gtest/gtest.h>

#include "TextMatch.h"
#include "framework/StringTable.h"

namespace {

const platform::framework::StringRow g_rows[] = {{62001, "Index.HTM"}, {62002, "index"}};
// Registering in an initialiser makes the strings available before the tests start. The result is
// kept so that the test can stop at once when registration failed.
const bool g_strings = platform::framework::RegisterStrings(g_rows);

}  // namespace

TEST(TextMatch, PrefixAndSearchTestsTakeTextsAndStringNumbers)
{
    ASSERT_TRUE(g_strings);
    // Each row runs through both the exact and the case-insensitive test. An empty or null prefix
    // matches any text in the table, even the empty one.
    const struct {
        TextOrResource text;
        TextOrResource prefix;
        bool startsWith;
        bool startsWithNoCase;
    } prefixCases[] = {
        {"Index.HTM", "index", false, true},
        {"Index.HTM", "Index", true, true},
        {"Index.HTM", "", true, true},
        {"Index.HTM", nullptr, true, true},
        {"", "", true, true},
        {"ab", "abc", false, false},
        {"xindex", "index", false, false},
        {62001, 62002, false, true},
        {62001, "INDEX.htm", false, true},
        {62001, 62999, true, true},  // a string that cannot be loaded is the empty prefix
        {62999, "a", false, false},
    };
    for (const auto& c : prefixCases) {
        EXPECT_EQ(UTL::StartsWith(c.text, c.prefix), c.startsWith) << c.text.text() << " / " << c.prefix.text();
        EXPECT_EQ(UTL::StartsWithNoCase(c.text, c.prefix), c.startsWithNoCase) << c.text.text() << " / " << c.prefix.text();
    }

    // The text searched for comes first and the text searched in second. An empty needle is found
    // at 0, and -1 means not found.
    const struct {
        TextOrResource needle;
        TextOrResource text;
        int position;
    } findCases[] = {
        {"B", "abc", 1},
        {"x", "abc", -1},
        {"", "abc", 0},
        {"", "", 0},
        {"ABC", "ab", -1},
        {".htm", 62001, 5},
        {62002, "My INDEX page", 3},
    };
    for (const auto& c : findCases)
        EXPECT_EQ(UTL::FindNoCase(c.needle, c.text), c.position) << c.needle.text() << " in " << c.text.text();
}

TEST(TextMatch, MatchWildcard)
{
    // A match has to reach the end of the text: "ab" fails on "abc", and so does "*b", because the
    // "c" is left over. In "a*?c" the "?" loses its wildcard meaning, so only a text with a real
    // question mark matches.
    const struct {
        const char* text;
        const char* pattern;
        bool caseSensitive;
        bool matches;
    } cases[] = {
        {"index.HTM", "*.htm", false, true},
        {"index.HTM", "*.htm", true, false},
        {"abc", "a?c", true, true},
        {"abc", "a*", true, true},
        {"abc", "*b", true, false},
        {"abc", "abc", true, true},
        {"abc", "ab", true, false},
        {"abcxyz", "xyz", true, true},   // restarts until the pattern fits the end
        {"aab", "ab", true, false},      // ... but not when the text begins like the pattern
        {"", "*", true, true},
        {"", "", true, true},
        {"a", "", true, false},
        {"", "a", true, false},
        {"/private/x.htm", "/private/*", true, true},
        {"/public/x.htm", "/private/*", true, false},
        {"a?c", "a*?c", true, true},      // the character after "*" is taken literally
        {"abc", "a*?c", true, false},
        {"abc", "a*x", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchWildcard(c.text, c.pattern, c.caseSensitive), c.matches)
            << c.text << " ~ " << c.pattern << " case-sensitive " << c.caseSensitive;
}
