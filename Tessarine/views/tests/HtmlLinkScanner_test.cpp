// The source editor's links: attribute words in any case, either quote, comments over
// several lines, empty values, script calls, and every link of a line.

#include "HtmlLinkScanner.h"

#include <gtest/gtest.h>

#include <ostream>

// Failures name the link, its attribute and its place.
static void PrintTo(const LinkMatch& link, std::ostream* out)
{
    *out << link.attribute << "@" << link.position << ":" << link.link;
}

namespace {

TEST(HtmlLinkScanner, FindsEveryLinkOutsideComments)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<LinkMatch> links;
    };
    const Case cases[] = {
        {"capitals, blanks and single quotes", "<A HREF = 'Page.html'>", {{"HREF", 11, "Page.html"}}},
        {"two links on a line", "<a href=\"a.html\">a</a> <img src=\"b.png\">\n<a href='c.html'>",
         {{"href", 9, "a.html"}, {"src", 33, "b.png"}, {"href", 50, "c.html"}}},
        {"a comment over lines, then a link after it on the same line",
         "<!-- <a href=\"x.html\">\n<img src='y.png'> --><a href=\"z.html\">", {{"href", 53, "z.html"}}},
        {"an empty value is no link; the next one counts", "<a href=\"\">e</a><a href=\"f.html\">",
         {{"href", 25, "f.html"}}},
        {"mixed quotes", "<a href=\"m.html'>", {{"href", 9, "m.html"}}},
        {"a script call", "window.open(src('w.html'));", {{"src", 17, "w.html"}}},
        {"bytes beyond ASCII before a link", "caf\xe9 <a href=\"\xe9.html\">", {{"href", 14, "\xe9.html"}}},
        {"no link", "<p>plain text, hrefs and srcs</p>", {}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        CHtmlLinkScanner scanner(c.text);
        scanner.Scan();
        EXPECT_EQ(scanner.Matches(), c.links) << c.name;
        for (const LinkMatch& link : scanner.Matches())
            EXPECT_EQ(c.text.substr(link.position, link.link.size()), link.link) << c.name;
    }
}

}  // namespace
