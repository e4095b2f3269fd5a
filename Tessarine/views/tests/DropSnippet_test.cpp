// The HTML a file dropped on the source editor inserts, by the file's type, and where it
// goes: a style sheet after the head's start tag in any letter case; file names with quotes,
// "<", blanks and "&" stay inside their attribute.

#include "DropSnippet.h"

#include <gtest/gtest.h>

namespace {

TEST(DropSnippet, BuildsTheElementOfTheFileType)
{
    struct Case {
        int type;
        const char* link;
        const char* text;  // empty: nothing is inserted
    };
    const Case cases[] = {
        {3, "img/a.gif", "<img src=\"img/a.gif\" alt=\"img/a.gif\">"},
        {30, "a.png", "<img src=\"a.png\" alt=\"a.png\">"},
        {14, "classes/Clock.class", "<applet codebase=\"classes/\" code=\"Clock.class\" width=\"100\" height=\"100\"></applet>"},
        {14, "Clock", "<applet code=\"Clock\" width=\"100\" height=\"100\"></applet>"},
        {15, "x.ocx", "<object data=\"x.ocx\" width=\"100\" height=\"100\"></object>"},
        {29, "js/a.js", "<script type=\"text/javascript\" src=\"js/a.js\"></script>"},
        {1, "../b.html", "<a href=\"../b.html\">../b.html</a>"},
        {42, "z.dat", "<a href=\"z.dat\">z.dat</a>"},
        {7, "a.swf", ""},
        {18, "x", ""},
        {43, "movie.swf", ""},
        // A quote, "<", a blank, "&" and a stray "%" cannot leave the attribute.
        {3, "a\"b<c d&e%.gif", "<img src=\"a%22b%3Cc%20d&amp;e%25.gif\" alt=\"a&quot;b&lt;c d&amp;e%.gif\">"},
        {1, "it's%20here.html", "<a href=\"it%27s%20here.html\">it&#39;s%20here.html</a>"},
    };
    const std::string page = "<html><body>text</body></html>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const auto snippet = MakeDropSnippet(c.type, c.link, page, 12);
        if (*c.text == '\0') {
            EXPECT_FALSE(snippet.has_value());
            continue;
        }
        ASSERT_TRUE(snippet.has_value());
        EXPECT_EQ(snippet->text, c.text);
        EXPECT_EQ(snippet->offset, 12u);
    }
}

TEST(DropSnippet, AStyleSheetGoesAfterTheHeadStartTag)
{
    const std::string page = "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY>x<head></BODY></HTML>";
    const std::size_t afterHead = page.find("<HEAD>") + 6;
    const auto dropped = MakeDropSnippet(31, "css/site.css", page, page.find("<BODY>"));
    ASSERT_TRUE(dropped.has_value());
    EXPECT_EQ(dropped->text, "\n<link rel=\"stylesheet\" type=\"text/css\" href=\"css/site.css\">");
    // A "<head>" after the drop point comes first; without one, and without "</head>"
    // after the point, the page's first; with "</head>" after the point, the point itself.
    EXPECT_EQ(dropped->offset, page.find("<head>") + 6);
    EXPECT_EQ(StyleSheetOffset(page, 0), afterHead);
    EXPECT_EQ(StyleSheetOffset("<HEAD></HEAD><p>x", 15), 6u);
    EXPECT_EQ(StyleSheetOffset("<p>x</head>", 2), 2u);
    EXPECT_EQ(StyleSheetOffset("<p>no head", 4), 4u);
}

}  // namespace
