/*
 * Checks the URI text helpers against tables of inputs and expected results: splitting, clean-up,
 * entity and percent coding, relative links, path segments, dot segments and session id rules.
 * Most tests loop over rows, run one helper on a fresh copy and compare both text and return
 * value, so a new case is usually a new row. The long-text tests slide a delimiter or piece
 * through growing strings, to reach each offset of a 16-byte search. The session id rules and URI
 * options are set through free functions and outlast the call, so that test puts the options back
 * at its end.
 */
#include <gtest/gtest.h>

#include "SessionIdRules.h"
#include "UriText.h"
#include "UriUtils.h"

#include <string>

namespace {

TEST(UriText, ParseUriSplitsIntoFiveParts)
{
    struct Row {
        const char* text;
        int count;
        UriPartList parts;
    };
    const Row rows[] = {
        {"http://h/p?q#f", 5, {"http", "h", "/p", "q", "f"}},
        {"http://host", 2, {"http", "host", "", "", ""}},
        {"http://host/", 3, {"http", "host", "/", "", ""}},
        {"http://h", 2, {"http", "h", "", "", ""}},
        {"http://", 1, {"http", "", "", "", ""}},
        {"http:", 1, {"http", "", "", "", ""}},
        {"a/b#c", 2, {"", "", "a/b", "", "c"}},
        {"mailto:a@b.c", 2, {"mailto", "", "a@b.c", "", ""}},
        {"//h/p", 2, {"", "h", "/p", "", ""}},
        {"file:///x", 3, {"file", "", "/x", "", ""}},
        {"http://h?x", 4, {"http", "h", "", "x", ""}},
        {"?q", 2, {"", "", "", "q", ""}},
        {"#", 2, {"", "", "", "", ""}},
        {"", 0, {"", "", "", "", ""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        UriPartList parts;
        EXPECT_EQ(parseUri(row.text, parts), row.count);
        EXPECT_EQ(parts, row.parts);
    }
    // Parts that the text lacks are not written: "x:y" sets scheme and path and leaves the other
    // three at "keep". A caller that reuses a list must clear it first if it wants empty parts.
    UriPartList held = {"keep", "keep", "keep", "keep", "keep"};
    EXPECT_EQ(parseUri("x:y", held), 2);
    EXPECT_EQ(held, (UriPartList{"x", "keep", "y", "keep", "keep"}));
}

TEST(UriText, LongTextsSplitAtTheirFirstDelimiterWhereverItLies)
{
    // The delimiters are searched 16 bytes at a time, the last bytes of a text among the
    // 16 before its end: a delimiter at each place in texts of up to 55 bytes.
    for (std::size_t size = 0; size <= 40; ++size) {
        const std::string name(size, 'n');
        SCOPED_TRACE(size);
        const auto split = [](const std::string& text, int count, const UriPartList& expected) {
            SCOPED_TRACE(text);
            UriPartList parts;
            EXPECT_EQ(parseUri(text, parts), count);
            EXPECT_EQ(parts, expected);
        };
        // Delimiters after the first of their kind are plain text: the "/" stays in the query "q/"
        // and the second "?" in the fragment "f?".
        split("http://h/" + name + "?q/#f?", 5, {"http", "h", "/" + name, "q/", "f?"});
        // The "#" ends the host before any "/" is seen, so the "/" belongs to the fragment. The
        // count of 4 covers scheme, host, the empty path and the fragment.
        split("http://" + name + "x#/f", 4, {"http", name + "x", "", "", "/f"});
        // With size 0 the text is "a/b?", whose query is empty but still counted, so the count
        // stays 2 for each size.
        split(name + "a/b?" + name, 2, {"", "", name + "a/b", name, ""});
        split("http://h/" + name, 3, {"http", "h", "/" + name, "", ""});
    }
}

TEST(UriText, CleanupReportsOnlyRemovalsAndDecodedBackslashes)
{
    struct Row {
        const char* text;
        const char* cleaned;
        // The expected return value, which is not the same as "the text differs": "a&amp;b"
        // becomes "a&b" and " a.htm " loses its outer spaces, yet both expect false. Quotes and
        // angle brackets that end up percent-encoded do count as a change.
        bool changed;
    };
    // Order matters inside the clean-up: literal quotes around a link are dropped, while quotes
    // that come from &quot; or &#34; survive as %22. "&amp;lt;" is decoded only one level, to
    // "&lt;". A run of spaces vanishes as a whole, and only the upper-case %5C turns into a
    // backslash.
    const Row rows[] = {
        {"\tpage&#65;\r\n.htm ", "pageA.htm", true},
        {"a&amp;b", "a&b", false},
        {"&amp;lt;x&amp;gt;", "&lt;x&gt;", false},
        {"&quot;page.htm&quot;", "%22page.htm%22", true},
        {"\"page.htm\"", "page.htm", true},
        {"<a.htm>", "%3Ca.htm%3E", true},
        {"a  b", "ab", true},
        {"a b", "a b", false},
        {"   ", "", true},
        {"dir%5Cpage", "dir\\page", true},
        {"dir%5cpage", "dir%5cpage", false},
        {"&#x41;bc", "&#x41;bc", false},
        {"a&#0;b", "a&#0;b", false},
        {"a%00b", "a%00b", false},
        {"x\x7f\x01y", "xy", true},
        {"caf\xC3\xA9", "caf\xC3\xA9", false},
        {"&#233;t&#233;", "\xC3\xA9t\xC3\xA9", false},
        {"&#34;x&#34;", "%22x%22", true},
        {" a.htm ", "a.htm", false},
        {"/dir/page-1.htm?q=a;b#top", "/dir/page-1.htm?q=a;b#top", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string text = row.text;
        EXPECT_EQ(cleanupUri(text), row.changed);
        EXPECT_EQ(text, row.cleaned);
    }
    std::string empty;
    EXPECT_FALSE(cleanupUri(empty));
}

TEST(UriText, CleanupFindsWhatItCleansAtEveryPlaceOfALongLink)
{
    // Links are tested 16 bytes at a time for what the clean-up acts on, the last bytes among
    // the 16 that end the link: each such piece at each place of links of up to 60 bytes;
    // letters, digits and bytes above 127 leave a link as it is.
    struct Row {
        const char* piece;
        const char* cleaned;
    };
    const Row rows[] = {
        {"\x01", ""},   {"\x1f", ""},      {"\x7f", ""}, {"<", "%3C"},  {">", "%3E"},  {"\"", ""},
        {"  ", ""},     {"%5C", "\\"},     {"&amp;", "&"}, {"\xc3\xa9", "\xc3\xa9"}, {"~-_.", "~-_."},
    };
    for (const Row& row : rows) {
        // At least one letter stands on either side of the piece, so these rows test the inside of
        // a link and not the trimming at its ends.
        for (std::size_t before = 1; before <= 40; ++before) {
            // With 1 or 2 letters behind it the piece lies among the last 16 bytes. With 16
            // letters behind it the closing 16 bytes hold only letters, so the piece must be found
            // by the search before them.
            for (const std::size_t after : {std::size_t {1}, std::size_t {2}, std::size_t {16}}) {
                std::string link = std::string(before, 'a') + row.piece + std::string(after, 'b');
                SCOPED_TRACE(link);
                // The result is not checked here because it differs by row: decoding "&amp;"
                // changes the link without being reported.
                cleanupUri(link);
                EXPECT_EQ(link, std::string(before, 'a') + row.cleaned + std::string(after, 'b'));
            }
        }
    }
}

TEST(UriText, NumericReferencesNeverBecomeANulByte)
{
    struct Row {
        const char* text;
        const char* converted;
        bool changed;
    };
    // One to three decimal digits are converted, and the result is written as UTF-8: 300 is 0x12C
    // and becomes C4 AC. Four digits, hexadecimal forms and a missing ";" leave the reference
    // alone, but the scan goes on to later ones. In "&#38;#65;" the decoded "&" joins the text
    // behind it to form "&#65;", which is converted in turn to "A".
    const Row rows[] = {
        {"&#65;", "A", true},
        {"a&#066;b", "aBb", true},
        {"&#255;", "\xC3\xBF", true},
        {"&#300;", "\xC4\xAC", true},
        {"&#1234;", "&#1234;", false},
        {"&#1234;&#65;", "&#1234;A", true},
        {"&#x41;", "&#x41;", false},
        {"&#X4;", "&#X4;", false},
        {"&#6a;", "&#6a;", false},
        {"&#;", "&#;", false},
        {"&#0;", "&#0;", false},
        {"&#000;x", "&#000;x", false},
        {"&#38;#65;", "A", true},
        {"&#65", "&#65", false},
        {"no references", "no references", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string text = row.text;
        EXPECT_EQ(convertEntityNumbersToChar(text), row.changed);
        EXPECT_EQ(text, row.converted);
        // A zero reference stays as text, since a NUL byte would end the string early for code
        // that reads it through c_str().
        EXPECT_EQ(text.find('\0'), std::string::npos);
    }
    std::string empty;
    EXPECT_FALSE(convertEntityNumbersToChar(empty));
}

TEST(UriText, SingleStepsOfTheCleanUp)
{
    // A decoded "&" is looked at again together with what follows, so "&amp;amp;amp;" shrinks to a
    // single "&". The unlisted name &nbsp; stays and does not count as a change.
    std::string text = "&amp;amp;amp; &quot;q&quot; &lt;&gt; &nbsp;";
    EXPECT_TRUE(convertNamedEntities(text));
    EXPECT_EQ(text, "& \"q\" <> &nbsp;");
    text = "&nbsp;";
    EXPECT_FALSE(convertNamedEntities(text));

    // Runs of two or more spaces are removed altogether, not shortened to one, while single spaces
    // stay. A second call therefore finds nothing and returns false.
    text = "one  two three   four";
    EXPECT_TRUE(removeSpaceRuns(text));
    EXPECT_EQ(text, "onetwo threefour");
    EXPECT_FALSE(removeSpaceRuns(text));

    text = "a\r\nb\tc";
    EXPECT_EQ(removeControlCharacters(text), 3);
    EXPECT_EQ(text, "abc");
    text.clear();
    // An empty string gives -1 and not 0, so callers must not add up these results or read them as
    // true or false.
    EXPECT_EQ(removeControlCharacters(text), -1);
    EXPECT_EQ(removeTheseCharactersFromString("<>", text), -1);
    text = "<a><b>";
    EXPECT_EQ(removeTheseCharactersFromString("<>", text), 4);
    EXPECT_EQ(text, "ab");

    // The result counts the decoded pieces: the two upper-case %5C are turned into backslashes and
    // the lower-case %5c between them is kept.
    text = "%5C%5c%5C";
    EXPECT_EQ(decodeEncodedBackslashes(text), 2);
    EXPECT_EQ(text, "\\%5c\\");
}

TEST(UriText, PercentCoding)
{
    struct Row {
        const char* text;
        const char* decoded;
    };
    // Incomplete or non-hexadecimal escapes stay as written, and so does %00, which keeps NUL
    // bytes out. In "%%41" the first "%" starts no valid escape and is copied, then "%41" becomes
    // "A". "%e9" yields the single byte E9, with no conversion to UTF-8.
    const Row rows[] = {
        {"100%.htm", "100%.htm"}, {"%4", "%4"},   {"%41%42", "AB"},     {"%5c", "\\"},   {"%4g", "%4g"},
        {"a%2Fb", "a/b"},         {"%e9", "\xE9"}, {"x%00y", "x%00y"}, {"%%41", "%A"}, {"%", "%"},
    };
    for (const Row& row : rows) {
        std::string text = row.text;
        percentDecode(text);
        EXPECT_EQ(text, row.decoded) << row.text;
    }
    std::string text = "a b-c";
    percentEncode(text);
    EXPECT_EQ(text, "a%20b%2dc");
    // The encoder writes lower-case hex and also encodes "-", "_" and "/", so it suits a single
    // component and not a whole path. "$" and "." pass through.
    text = "$x.Y9_/\xE9";
    percentEncode(text);
    EXPECT_EQ(text, "$x.Y9%5f%2f%e9");
}

TEST(UriText, RelativeLinkBetweenTwoAddresses)
{
    struct Row {
        const char* target;
        const char* base;
        const char* root;
        const char* relative;
    };
    // The first row shares the folder /a/, so the result climbs once out of d and goes down into
    // b. Folders are matched without regard to case, but the target's own spelling is returned, as
    // in "X.htm". Backslash paths come out with forward slashes.
    const Row rows[] = {
        {"http://h/a/b/c.htm", "http://h/a/d/page.htm", "", "../b/c.htm"},
        {"http://h/a/x.htm", "http://h/a/page.htm", "", "x.htm"},
        {"http://h/A/X.htm", "http://h/a/page.htm", "", "X.htm"},
        {"http://h/x.htm", "http://h/a/b/page.htm", "", "../../x.htm"},
        {"http://h/a/x.htm", "http://h/a/<default>", "", "x.htm"},
        {"http://h/a/b.htm", "http://h/c/d.htm", "http://h/", "../a/b.htm"},
        {"/site/a/b.htm", "/site/c/p.htm", "", "../a/b.htm"},
        {"C:\\site\\a\\b.htm", "C:\\site\\c\\p.htm", "", "../a/b.htm"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.target) + " from " + row.base);
        // The old content shows that the result is replaced and not appended to.
        std::string result = "stale";
        makeRelativePath(row.target, row.base, row.root, result);
        EXPECT_EQ(result, row.relative);
    }
}

TEST(UriText, PathSegmentsAndSchemeStripping)
{
    struct Row {
        const char* text;
        int position;
        int next;
        const char* segment;
    };
    // The returned position lies one past the segment's separator, or one past the end as if a
    // separator stood there: "b" at 2 in the three-byte "a/b" returns 4. Starting at the end gives
    // -1 and an empty segment. A leading "//" is one segment when more text follows, but "//"
    // alone yields "/".
    const Row rows[] = {
        {"//h/x", 0, 2, "//"}, {"a/b", 0, 2, "a/"}, {"a/b", 2, 4, "b"},
        {"a/b", 3, -1, ""},     {"a\\b", 0, 2, "a\\"}, {"//", 0, 1, "/"},
    };
    for (const Row& row : rows) {
        std::string segment;
        EXPECT_EQ(nextPathSegment(row.text, row.position, segment), row.next) << row.text << " @" << row.position;
        EXPECT_EQ(segment, row.segment) << row.text << " @" << row.position;
    }

    // The slash after the host goes too, leaving a path without a leading slash. With no slash
    // after the host, or no scheme, the text is left alone and the result is false.
    std::string text = "http://h/a/b";
    EXPECT_TRUE(stripSchemeAndHost(text));
    EXPECT_EQ(text, "a/b");
    for (const char* unchanged : {"http://h", "no scheme/x"}) {
        text = unchanged;
        EXPECT_FALSE(stripSchemeAndHost(text));
        EXPECT_EQ(text, unchanged);
    }

    text = "file://C:\\x";
    insertFileUriSlash(text);
    EXPECT_EQ(text, "file:///C:\\x");
    text = "file://h/x";
    insertFileUriSlash(text);
    EXPECT_EQ(text, "file://h/x");
}

TEST(UriText, DotSegmentsAreFoundAndRemovedWhereverASegmentStartsWithADotOrAPercent)
{
    struct Row {
        const char* path;
        const char* removed;
        bool dots;  // hasDotSegment
    };
    // Only whole segments of one or two dots count, so ".b", "..c" and "..." are ordinary names.
    // %2e stands for a dot in either case. A trailing ".." leaves the slash of the parent folder,
    // and a leading ".." with nothing before it is simply dropped.
    const Row rows[] = {
        {"/a/b.htm", "/a/b.htm", false},
        {"/a/.b/..c/...", "/a/.b/..c/...", false},
        {"/a%2/b", "/a%2/b", false},
        {"/%41/b", "/%41/b", false},
        {"", "", false},
        {"/a/./b", "/a/b", true},
        {"/a/../b", "/b", true},
        {"/a/b/..", "/a/", true},
        {"/a/%2e%2E/b", "/b", true},
        {"./a", "a", true},
        {"../a/b", "a/b", true},
        {"%2e/a", "a", true},
        {"a/.", "a/", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        std::string out = "left over";
        uri_text::removeDotSegments(row.path, out);
        EXPECT_EQ(out, row.removed);
        EXPECT_EQ(uri_text::hasDotSegment(row.path), row.dots);
    }
}

TEST(UriText, DotSegmentsAreFoundAtEveryPlaceOfALongPath)
{
    // Paths are looked at 16 bytes at a time, each byte beside the one before it: a dot
    // segment at each place, and dots and escapes inside names at each place.
    for (std::size_t size = 0; size <= 40; ++size) {
        const std::string name(size, 'n');
        SCOPED_TRACE(size);
        EXPECT_TRUE(uri_text::hasDotSegment("/" + name + "/../a"));
        EXPECT_TRUE(uri_text::hasDotSegment("/" + name + "/%2e"));
        EXPECT_TRUE(uri_text::hasDotSegment("/" + name + "/."));
        // The "n" after the first slash matters at size 0: without it the first segment would be a
        // lone "." and the expectation would be wrong.
        EXPECT_FALSE(uri_text::hasDotSegment("/n" + name + "./a..b/c%2e/d.e"));
        EXPECT_FALSE(uri_text::hasDotSegment("/" + name + "/.a/..b/%41"));
        std::string out;
        // At size 0 the path is "//x/../y" and must give "//y": removing x must not also swallow
        // the empty segment before it.
        uri_text::removeDotSegments("/" + name + "/x/../y", out);
        EXPECT_EQ(out, "/" + name + "/y");
    }
}

TEST(UriText, SessionIdRulesAreTriedFromTheLast)
{
    int position = 0;
    // Each rule is name, delimiter and scope split by "|" and closed by "||"; text after the last
    // "||" is not a rule.
    setSessionIdRules("sid|&|query||tok|;|path||ignored after the last bars");
    // Both names occur in the text, but tok stands later in the list and is tried first. Its
    // position 4 is the offset just after "a=1&".
    SessionIdRule rule = findSessionIdRule("a=1&tok=2&sid=3", position);
    EXPECT_EQ(rule.name, "tok");
    EXPECT_EQ(rule.delimiter, ";");
    EXPECT_EQ(rule.scope, "path");
    EXPECT_EQ(position, 4);
    // The name is searched as a plain substring, so "sid" is found at offset 1 inside "xsid". The
    // search heeds case, which is why "SID" below finds nothing and yields an empty rule and -1.
    rule = findSessionIdRule("xsid=1", position);
    EXPECT_EQ(rule.name, "sid");
    EXPECT_EQ(position, 1);
    rule = findSessionIdRule("SID=1", position);
    EXPECT_EQ(rule.name, "");
    EXPECT_EQ(position, -1);
    EXPECT_FALSE(matchesSessionIdRule("ignored"));

    // Without the closing "||" the only rule is not taken, so nothing can match.
    setSessionIdRules("sid|&|query");
    findSessionIdRule("sid=1", position);
    EXPECT_EQ(position, -1);

    // A rule with an empty name is kept, and an empty name is found at offset 0 of any text.
    setSessionIdRules("|&|query||");
    rule = findSessionIdRule("anything", position);
    EXPECT_EQ(position, 0);
    setSessionIdRules("");
    EXPECT_FALSE(matchesSessionIdRule("anything"));

    EXPECT_FALSE(isManagingCookies());
    setUriOptions(true);
    EXPECT_TRUE(isManagingCookies());
    setUriOptions(false);
}

}  // namespace
