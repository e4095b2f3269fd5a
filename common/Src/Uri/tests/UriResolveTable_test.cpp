/*
 * Feeds tables of links to the resolver and to the clean-up, separately, and compares both the
 * text and the return value. The links for the resolver are not cleaned first, so its rows show
 * what it does by itself with backslashes, spaces and escapes. The resolver rows are built by a
 * function, since the very long ones are put together at run time, and they run in two orders with
 * one shared result text.
 */
#include <gtest/gtest.h>

#include "UriUtils.h"

#include <string>
#include <vector>

// The resolver and the clean-up work in place and on per-thread working texts; these tables
// pin the exact texts they give, so that a faster form can never change a link.

namespace {

struct ResolveRow {
    std::string base;
    std::string link;
    std::string root;
    // Written as numbers: 0x04 when the link adds at most a fragment to the base, 0x08 when it has
    // its own scheme, 0x20 when the base has none.
    unsigned flags;
    std::string result;
};

constexpr const char* kPage = "http://www.example.com/docs/guide/index.html";
constexpr const char* kLocal = "file:///srv/site/docs/index.html";

std::vector<ResolveRow> resolveRows()
{
    // Some rows hold rules that are easy to break. "..." is an ordinary name, and an empty segment
    // survives, so "a//b/../c" gives "a//c". Two leading slashes name a host, but two leading
    // backslashes become a path on the same host.
    std::vector<ResolveRow> rows = {
    {kPage, "intro.html", "", 0x00, "http://www.example.com/docs/guide/intro.html"},
    {kPage, "./intro.html", "", 0x00, "http://www.example.com/docs/guide/intro.html"},
    {kPage, "../api/ref.html", "", 0x00, "http://www.example.com/docs/api/ref.html"},
    {kPage, "../../../../up.html", "", 0x00, "http://www.example.com/up.html"},
    {kPage, "/contact.html", "", 0x00, "http://www.example.com/contact.html"},
    {kPage, "/a/./b/../c.html", "", 0x00, "http://www.example.com/a/c.html"},
    {kPage, "sub/", "", 0x00, "http://www.example.com/docs/guide/sub/"},
    {kPage, "..", "", 0x00, "http://www.example.com/docs/"},
    {kPage, ".", "", 0x00, "http://www.example.com/docs/guide/"},
    {kPage, "a/%2e%2E/b.html", "", 0x00, "http://www.example.com/docs/guide/b.html"},
    {kPage, "a/.../b.html", "", 0x00, "http://www.example.com/docs/guide/a/.../b.html"},
    {kPage, "a//b/../c", "", 0x00, "http://www.example.com/docs/guide/a//c"},
    {kPage, "?q=1", "", 0x00, "http://www.example.com/docs/guide/index.html?q=1"},
    {kPage, "#top", "", 0x04, "http://www.example.com/docs/guide/index.html#top"},
    {kPage, "", "", 0x04, "http://www.example.com/docs/guide/index.html"},
    {kPage, "p.html?x=1&y=2#f", "", 0x00, "http://www.example.com/docs/guide/p.html?x=1&y=2#f"},
    {kPage, "p.html#", "", 0x00, "http://www.example.com/docs/guide/p.html"},
    {kPage, "?", "", 0x04, "http://www.example.com/docs/guide/index.html"},
    {"http://h/a/b.html?old=1#x", "#y", "", 0x04, "http://h/a/b.html?old=1#y"},
    {"http://h/a/b.html?old=1", "?new=2", "", 0x00, "http://h/a/b.html?new=2"},
    {kPage, "HTTP://Other.COM/X/../Y.html", "", 0x08, "HTTP://Other.COM/Y.html"},
    {kPage, "https://h:8443/a/./b?q#f", "", 0x08, "https://h:8443/a/b?q#f"},
    {kPage, "//cdn.example.com/lib/../x.js", "", 0x00, "http://cdn.example.com/x.js"},
    {kPage, "mailto:someone@example.com", "", 0x08, "mailto:someone@example.com"},
    {kPage, "javascript:void(0)", "", 0x08, "javascript:void(0)"},
    {kPage, "ftp://h/pub/../file.zip", "", 0x08, "ftp://h/file.zip"},
    {kPage, "http:relative.html", "", 0x08, "http:relative.html"},
    {kPage, "//", "", 0x04, "http://www.example.com/docs/guide/index.html"},
    {kPage, "sub\\dir\\page.html", "", 0x00, "http://www.example.com/docs/guide/sub/dir/page.html"},
    {"http://h/a\\b\\c.html", "..\\d.html", "", 0x00, "http://h/a/d.html"},
    {kPage, "a b/c%20d.html", "", 0x00, "http://www.example.com/docs/guide/a b/c%20d.html"},
    {kPage, "UPPER/Case.HTML", "", 0x00, "http://www.example.com/docs/guide/UPPER/Case.HTML"},
    {kPage, "\\\\server\\share", "", 0x00, "http://www.example.com//server/share"},
    {"http://h", "a.html", "", 0x00, "http://h/a.html"},
    {"http://h", "?q", "", 0x00, "http://h?q"},
    {"", "a/b.html", "", 0x20, "/a/b.html"},
    {"/x/y/", "../z", "", 0x20, "/x/z"},
    {"a/b", "c", "", 0x20, "a/c"},
    {"http://h/", "", "", 0x04, "http://h/"},
    {kLocal, "/img/logo.gif", "/srv/site", 0x00, "file:///srv/site/img/logo.gif"},
    {kLocal, "../../../../etc/passwd", "/srv/site/", 0x00, "file:///etc/passwd"},
    {kLocal, "sub/../p.html", "/srv/site\\", 0x00, "file:///srv/site/docs/p.html"},
    {kLocal, "p.html?v=2", "/srv/site", 0x00, "file:///srv/site/docs/p.html?v=2"},
    {kLocal, "/a.html", "", 0x00, "file:///a.html"},
    {"file:///other/x.html", "../y.html", "/srv/site", 0x00, "file:///y.html"},
    {"file:///C:/site/d/e.html", "..\\f.html", "C:/site", 0x00, "file:///C:/site/f.html"},
    {"file://C:\\site\\d\\e.html", "g.html", "", 0x00, "file://C:\\site\\d\\e.html/g.html"},
    };
    // Very long texts: a link longer than any working text kept between calls.
    const std::string segment(300, 'x');
    // The first long segment is removed by ".." and only the second may be left, so the result is
    // shorter than the text worked on.
    rows.push_back({kPage, segment + "/../" + segment + ".html", "", 0x00,
                    "http://www.example.com/docs/guide/" + segment + ".html"});
    rows.push_back({"http://h/" + segment + "/", "../a.html?" + segment, "", 0x00, "http://h/a.html?" + segment});
    const std::string huge(100000, 'y');
    rows.push_back({kPage, huge + "/./z.html#f", "", 0x00, "http://www.example.com/docs/guide/" + huge + "/z.html#f"});
    return rows;
}

TEST(UriResolveTable, EveryLinkResolvesToTheSameTextAsBefore)
{
    const std::vector<ResolveRow> rows = resolveRows();
    // Twice, the second time backwards, with the result text of the previous link left in
    // place: working texts kept from one call must never show in the next.
    std::string result = "left from an earlier call";
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t n = 0; n < rows.size(); ++n) {
            // Since n stays below the size, the index cannot wrap below zero.
            const ResolveRow& row = rows[pass == 0 ? n : rows.size() - 1 - n];
            // Cuts the link to 80 characters so that the row with 100000 letters does not flood
            // the failure message.
            SCOPED_TRACE(row.base + " + " + row.link.substr(0, 80) + " (root " + row.root + ")");
            EXPECT_EQ(uriUtils::resolveRelativePath(row.base, row.link, result, row.root), row.flags);
            EXPECT_EQ(result, row.result);
        }
    }
}

TEST(UriResolveTable, CleanupGivesTheSameTextAsBefore)
{
    struct CleanRow {
        std::string dirty;
        // The expected return value, which is not the same as the text being different:
        // "a&amp;amp;b" becomes "a&amp;b" and still gives false, as decoding character references
        // alone does not count.
        bool changed;
        std::string clean;
    };
    // References are decoded once only, so "&#38;#66;" stops at "&#66;". A single inner space
    // stays but a run of two goes entirely: "a  b c" gives "ab c". A plain quote is dropped, while
    // "&quot;" becomes "%22".
    const std::vector<CleanRow> rows = {
    {"  a.html  ", true, "a.html"},
    {"a&amp;amp;b", false, "a&amp;b"},
    {"x?a=1&amp;b=2&quot;&lt;&gt;", true, "x?a=1&b=2%22%3C%3E"},
    {"&#65;&#38;#66;", false, "A&#66;"},
    {"a  b c", true, "ab c"},
    {"\x09""p\x0d""\x0a"".html\x01""", true, "p.html"},
    {"a%5Cb%5C%5Cc", true, "a\\b\\\\c"},
    {"<\"q.html\">", true, "%3Cq.html%3E"},
    {"&#200;x", false, "\xc3""\x88""x"},
    {"&#x41;&#0;&#1234;", false, "&#x41;&#0;&#1234;"},
    {"a &amp;  b", true, "a &b"},
    {"   ", true, ""},
    {"\x7f""", true, ""},
    };
    for (const CleanRow& row : rows) {
        SCOPED_TRACE(row.dirty);
        // The clean-up edits its argument, so it works on a copy and the row keeps the original.
        std::string text = row.dirty;
        EXPECT_EQ(cleanupUri(text), row.changed);
        EXPECT_EQ(text, row.clean);
    }
}

}  // namespace
