/*
 * Turns link texts into href values and complete HTML anchors. A link is first resolved, with or
 * without a context that gives a root and a base address, then escaped and placed in the tag
 * beside its label. The wrapped form cuts a long label into pieces and repeats the whole anchor
 * around each, so the escaping and cutting rules are checked on the finished markup.
 */
#include <gtest/gtest.h>

#include "HtmlAnchor.h"

#include <string>

namespace {

TEST(LinkRewriteAnchor, MakeHrefText)
{
    const LinkContext siteBelowBase{2, "/site", "http://www.x.com/"};
    // Here the root is put in front of a relative link, while a link that already begins with the
    // root does not get it twice.
    const LinkContext driveRoot{1, "c:\\site", ""};
    const LinkContext webRoot{1, "http://h/", ""};
    const LinkContext emptyBase{2, "/site", ""};
    // A null context leaves the link to be judged by its own form. Blanks are encoded in web and
    // relative links, but only up to the "?", and file links keep theirs.
    const struct {
        const char* link;
        const LinkContext* context;
        const char* expected;
    } rows[] = {
        {"http://h/a b.htm?q=x y", nullptr, "http://h/a%20b.htm?q=x y"},
        {"file:///c:/a b.htm", nullptr, "file:///c:/a b.htm"},
        {"c:\\dir\\a.htm", nullptr, "file://c:\\dir\\a.htm"},
        {"//srv/share/a.htm", nullptr, "file://srv/share/a.htm"},
        {"a b.htm", nullptr, "a%20b.htm"},
        {"/site/a b.htm", &siteBelowBase, "http://www.x.com/a%20b.htm"},
        {"\\site\\d\\a.htm", &siteBelowBase, "http://www.x.com/d/a.htm"},
        {"a b.htm", &driveRoot, "file://c:\\site/a b.htm"},
        {"c:\\site\\a.htm", &driveRoot, "file://c:\\site\\a.htm"},
        {"a b.htm", &webRoot, "http://h/a%20b.htm"},
        {"/site/x y.htm", &emptyBase, "/site/x y.htm"},  // begins with the root: taken as it is
        {"x.htm", &emptyBase, "/site/x.htm"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(MakeHrefText(row.link, row.context), row.expected) << row.link;
    }
}

TEST(LinkRewriteAnchor, MakeAnchor)
{
    EXPECT_EQ(MakeAnchor("http://h/a.htm"), "<a href = \"http://h/a.htm\">http://h/a.htm</a>");
    // Only the address has its blanks encoded; the label is text for the reader.
    EXPECT_EQ(MakeAnchor("http://h/a b.htm", "Home"), "<a href = \"http://h/a%20b.htm\">Home</a>");
    const LinkContext root{1, "http://h/", ""};
    // Without a label the link is shown as it was passed in, not as the context resolved it.
    EXPECT_EQ(MakeAnchor("a.htm", std::nullopt, &root), "<a href = \"http://h/a.htm\">a.htm</a>");
}

TEST(LinkRewriteAnchor, AnchorsEscapeLinksAndLabelsFromPages)
{
    // A link and a label taken from a scanned page cannot end the attribute or add markup.
    const std::string link = "http://h/x?a=1&b=\"><script>alert(1)</script>";
    EXPECT_EQ(MakeAnchor(link, "<b>Tom & Jerry</b>"),
              "<a href = \"http://h/x?a=1&amp;b=&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">"
              "&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;</a>");
    EXPECT_EQ(MakeAnchor("a\"b<i>.htm"), "<a href = \"a&quot;b&lt;i&gt;.htm\">a&quot;b&lt;i&gt;.htm</a>");

    const std::string wrapped = MakeWrappedAnchor(link, "<img src=x onerror=alert(1)>");
    // The search from position 1 skips the opening tag. The next "<" must then be that of the
    // closing tag, so no markup from the link or the label got in between.
    EXPECT_EQ(wrapped.find('<', 1), wrapped.find("</a>"));
    EXPECT_EQ(wrapped.find("\"><"), std::string::npos);
    EXPECT_NE(wrapped.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
}

TEST(LinkRewriteAnchor, MakeWrappedAnchorCutsLongLabels)
{
    // 120 characters make pieces of 50, 50 and 20, each in an anchor of its own with the same
    // address.
    const std::string label = std::string(50, 'a') + std::string(50, 'b') + std::string(20, 'c');
    const std::string href = "<a href = \"http://h/x.htm\"> ";
    EXPECT_EQ(MakeWrappedAnchor("http://h/x.htm", label),
              href + std::string(50, 'a') + " </a>" + " <br> &nbsp;&nbsp\r\n" + href + std::string(50, 'b') + " </a>" +
                  " <br> &nbsp;&nbsp\r\n" + href + std::string(20, 'c') + " </a>");

    EXPECT_EQ(MakeWrappedAnchor("x.htm", "short"), "<a href = \"x.htm\"> short </a>");
    // An empty label still yields one anchor, with just the two blanks that surround a label.
    EXPECT_EQ(MakeWrappedAnchor("x.htm", ""), "<a href = \"x.htm\">  </a>");

    // A piece never ends inside a UTF-8 character.
    const std::string accented = std::string(49, 'a') + "\xC3\xA9" + "b";
    // The two-byte character would fill bytes 50 and 51. The first piece therefore stops after 49
    // bytes, and the character opens the next piece together with "b".
    EXPECT_EQ(MakeWrappedAnchor("x.htm", accented), "<a href = \"x.htm\"> " + std::string(49, 'a') +
                                                        " </a> <br> &nbsp;&nbsp\r\n<a href = \"x.htm\"> \xC3\xA9"
                                                        "b </a>");
}

}  // namespace
