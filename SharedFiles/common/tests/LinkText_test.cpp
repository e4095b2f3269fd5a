/*
 * Checks the helpers that match, cut up and classify link and attribute texts. Each test runs
 * small tables or single calls through free functions and compares either the returned value or
 * the string that the function changed. Several helpers write into a string passed by the caller,
 * so some tests reuse one variable to show that its earlier content does not survive. The
 * classification table puts each link through four predicates at once, which also fixes the
 * classes a link must not fall into.
 */
#include <gtest/gtest.h>

#include "LinkText.h"

#include <string>

namespace {

TEST(LinkText, WildcardMatchCoversTheWholeText)
{
    // A star that is not last must take at least one character. In "abcbc" against "a*bc" the star
    // therefore cannot be empty before the first "bc"; it takes that "bc", and the pattern's own
    // "bc" matches the second one.
    const struct {
        const char* text;
        const char* pattern;
        bool matches;
    } rows[] = {
        {"abc", "abc", true},   {"abc", "ABC", false},  {"abc", "ab", false},   {"ab", "abc", false},
        {"abc", "a?c", true},   {"ac", "a?c", false},   {"abc", "a*", true},    {"a", "a*", true},
        {"axb", "a*b", true},   {"axxb", "a*b", true},  {"ab", "a*b", false},   // only a final "*" matches nothing
        {"abcbc", "a*bc", true}, {"a.gif", "*.gif", true}, {".gif", "*.gif", false}, {"", "*", true},
        {"", "", true},         {"a", "", false},       {"", "?", false},       {"a*c", "a*c", true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(WildcardMatch(row.text, row.pattern), row.matches) << row.text << " / " << row.pattern;
    }
    // Many stars against a long text that does not match.
    EXPECT_FALSE(WildcardMatch(std::string(400, 'a'), "*a*a*a*a*a*a*a*a*a*a*b"));
    // One more "b" turns the same text into a match. A matcher that tried every way to share the
    // text among the stars would hardly finish the failing case above.
    EXPECT_TRUE(WildcardMatch(std::string(400, 'a') + "b", "*a*a*a*a*a*a*a*a*a*a*b"));
}

TEST(LinkText, PiecesOfAttributeTexts)
{
    std::string name;
    // The cut is at the first "=", so "a=b" is not looked at; a text without one is taken whole.
    TextBeforeEquals(name, "href=a=b");
    EXPECT_EQ(name, "href");
    TextBeforeEquals(name, "nothing");
    EXPECT_EQ(name, "nothing");

    EXPECT_EQ(TokenLength("abc def"), 3);
    EXPECT_EQ(TokenLength("abc"), 3);
    EXPECT_EQ(TokenLength(" abc"), 0);
    EXPECT_EQ(TokenLength("a\xC3\xA9"), 1);  // a byte from 128 on is negative as a signed byte
    EXPECT_EQ(TokenLength(""), 0);

    std::string value = "previous";
    // The value ends at the end character or, lacking one, at the end of the text. If the start
    // text does not occur, the old value is cleared.
    TextBetween(value, "text/html; charset=utf-8; x", "charset=", ';');
    EXPECT_EQ(value, "utf-8");
    TextBetween(value, "charset=latin1", "charset=", ';');
    EXPECT_EQ(value, "latin1");
    TextBetween(value, "text/html", "charset=", ';');
    EXPECT_EQ(value, "");

    const struct {
        const char* input;
        const char* expected;
    } quotes[] = {{"\"a'", "a"}, {"'a", "a"}, {"a\"", "a"}, {"\"", ""}, {"\"\"\"", "\""}, {"a", "a"}, {"", ""}};
    // One quote of either kind goes from each end, and the two need not match. Three quotes leave
    // the middle one; a lone quote is removed once and leaves nothing.
    for (const auto& row : quotes) {
        std::string text = row.input;
        StripQuotes(text);
        EXPECT_EQ(text, row.expected) << row.input;
    }

    std::string spaced = " a b  c ";
    RemoveSpaces(spaced);
    EXPECT_EQ(spaced, "abc");
}

TEST(LinkText, LinkClassification)
{
    const struct {
        const char* link;
        bool anchorOrScript;
        bool nonWeb;
        bool driveOrUnc;
        bool absolute;
    } rows[] = {
        {"#top", true, false, false, false},
        {"JavaScript:go()", true, false, false, false},
        {"javascript", false, false, false, false},
        {"MAILTO:a@b", false, true, false, false},
        {"news:x", false, true, false, false},
        {"telnet://h", false, true, false, false},
        {"gopher://h", false, true, false, false},
        {"ftp://h/x", false, false, false, false},
        {"c:\\dir\\a.htm", false, false, true, true},
        {"//server/share", false, false, true, true},
        {"HTTPS://h/", false, false, false, true},
        {"http:x", false, false, false, true},
        {"a.htm", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(IsAnchorOrScriptLink(row.link), row.anchorOrScript) << row.link;
        EXPECT_EQ(IsNonWebScheme(row.link), row.nonWeb) << row.link;
        EXPECT_EQ(IsDriveOrUncPath(row.link), row.driveOrUnc) << row.link;
        EXPECT_EQ(IsAbsoluteLink(row.link), row.absolute) << row.link;
    }

    EXPECT_TRUE(StartsWithCommentOpen("<!-- x"));
    // Leading blanks are not skipped for the opening mark, while the closing mark may stand
    // anywhere.
    EXPECT_FALSE(StartsWithCommentOpen(" <!--"));
    EXPECT_TRUE(HasCommentClose("x --> y"));
    EXPECT_FALSE(HasCommentClose("x -- >"));
}

TEST(LinkText, GetUrlExtension)
{
    // Only the last path segment before the "?" counts, so the dot in "a.b/c" gives nothing. A
    // fieldelemformat parameter, in any letter case, overrides that rule. The extension keeps the
    // case it has in the URL.
    const struct {
        const char* url;
        const char* extension;
    } rows[] = {
        {"http://h/a/b.GIF?x=1", "GIF"},
        {"http://h/db.nsf/pic?OpenElement&FieldElemFormat=jpg", "jpg"},
        {"http://h/db.nsf/pic?openelement&fieldelemformat=png", "png"},
        {"http://h/a.b/c", ""},
        {"http://www.h.com", ""},          // a host name is no file name
        {"http://www.h.com/", ""},
        {"c:\\dir.x\\page.htm", "htm"},
        {"c:\\dir.x\\page", ""},             // backslashes count as slashes
        {"page.tar.gz", "gz"},
        {"page?x=a.htm", ""},
        {"page.", ""},
        {"", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(GetUrlExtension(row.url), row.extension) << row.url;
    }
}

}  // namespace
