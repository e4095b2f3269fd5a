/*
 * Checks two helpers on header text with tables of cases: redactHeaderText() hides the values of
 * credential and cookie headers in a block, and headerLineValue() finds the value of a named
 * header in one line. Both compare whole names without regard to case.
 */
#include "HeaderText.h"

#include <gtest/gtest.h>

using namespace platform::inet;

namespace {

// The name keeps its spelling and the line its ending, while the value is replaced after ": " even
// where the input had no blank. "GET /a?Cookie:1" stays, since the text before its first colon is
// not a header name as a whole.
TEST(HeaderTextTest, RedactsCredentialsAndCookiesOnly)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Authorization: Basic dXNlcjpzZWNyZXQ=\r\n", "Authorization: [redacted]\r\n"},
        {"proxy-authorization:Basic eHl6\r\n", "proxy-authorization: [redacted]\r\n"},
        {"Cookie: a=1; b=2\n", "Cookie: [redacted]\n"},
        {"SET-COOKIE: s=1; Path=/", "SET-COOKIE: [redacted]"},
        {"X-Authorization: keep\r\n", "X-Authorization: keep\r\n"},
        {"GET /a?Cookie:1 HTTP/1.1\r\n", "GET /a?Cookie:1 HTTP/1.1\r\n"},
        {"Host: h\r\nCookie: c=1\r\nAccept: */*\r\n\r\n", "Host: h\r\nCookie: [redacted]\r\nAccept: */*\r\n\r\n"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(redactHeaderText(c.in), c.out) << c.in;
}

TEST(HeaderTextTest, FindsHeaderValuesByName)
{
    std::string value;
    EXPECT_TRUE(headerLineValue("Content-Type:  text/html \r", "content-type", value));
    EXPECT_EQ(value, "text/html");
    // A header without a value counts as found, with an empty result.
    EXPECT_TRUE(headerLineValue("Location:", "Location", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(headerLineValue("Content-Typo: x", "Content-Type", value));
    EXPECT_FALSE(headerLineValue("no colon here", "no colon here", value));

    // Blanks around the name, names that only begin alike, colons in the value, and names
    // that are not plain tokens.
    const struct {
        const char* line;
        const char* name;
        // Whether the name is found. A line's name ends at the first colon, so "a:b" cannot match
        // "a:b: c"; blanks around it are dropped in the line but not in the name asked for.
        bool found;
        const char* value;
    } cases[] = {
        {" \tContent-Length \t: 12 ", "content-length", true, "12"},
        {"Content-Length\r: 12", "Content-Length", true, "12"},
        {"Content-Length", "Content-Length", false, ""},
        {"Content-Length12", "Content-Length", false, ""},
        {"Content-Length-Extra: 1", "Content-Length", false, ""},
        {"X-Content-Length: 1", "Content-Length", false, ""},
        {"Content-Len: 1", "Content-Length", false, ""},
        {"Content Length: 1", "Content-Length", false, ""},
        {"Location: http://h:80/a:b", "location", true, "http://h:80/a:b"},
        {"Location:http://h/", "LOCATION", true, "http://h/"},
        {": empty name", "", true, "empty name"},
        {"a:b: c", "a:b", false, ""},
        {"Name : v", " Name", false, ""},
        {"", "Name", false, ""},
    };
    for (const auto& c : cases) {
        // A marker that no case yields as a value: it shows that a failed search leaves the
        // caller's string untouched.
        value = "unchanged";
        EXPECT_EQ(headerLineValue(c.line, c.name, value), c.found) << c.line << " / " << c.name;
        EXPECT_EQ(value, c.found ? c.value : "unchanged") << c.line << " / " << c.name;
    }
}

}  // namespace
