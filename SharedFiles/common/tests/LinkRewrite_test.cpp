/*
 * Covers the link arithmetic: walking a path by segments, removing a root, and turning absolute
 * links into relative ones and back, with a special case for ".nsf" addresses. Some results depend
 * on a case switch shared by the whole program, so those rows run under a guard that restores it.
 * Output strings often start with old text to show that the functions overwrite it.
 */
#include <gtest/gtest.h>

#include "HelperSwitches.h"
#include "LinkRewrite.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Sets the URL case switch for one test and puts it back.
class CaseSwitch {
public:
    // The old value is read in the initializer, before the body changes the switch; the destructor
    // depends on this order.
    explicit CaseSwitch(int value) : m_saved(IsUrlCaseSensitive()) { SetUrlCaseSensitive(value); }
    ~CaseSwitch() { SetUrlCaseSensitive(m_saved); }

private:
    int m_saved;
};

// Each call continues at the position the last one returned, until a negative value ends the walk.
// The positions are collected too, because callers depend on them as much as on the segments.
std::vector<std::pair<std::string, int>> Segments(const std::string& text)
{
    std::vector<std::pair<std::string, int>> out;
    std::string segment;
    for (int pos = 0, next = 0; (next = NextPathSegment(text, pos, segment)) >= 0; pos = next) {
        out.emplace_back(segment, next);
    }
    return out;
}

TEST(LinkRewrite, NextPathSegmentWalksSegments)
{
    using Walk = std::vector<std::pair<std::string, int>>;
    // A segment keeps its separator. A last segment without one returns the text length plus one:
    // "//srv/a" has 7 characters and ends with 8.
    EXPECT_EQ(Segments("//srv/a"), (Walk{{"//", 2}, {"srv/", 6}, {"a", 8}}));
    EXPECT_EQ(Segments("a\\b/c"), (Walk{{"a\\", 2}, {"b/", 4}, {"c", 6}}));
    EXPECT_EQ(Segments("http://h/"), (Walk{{"http:/", 6}, {"/", 7}, {"h/", 9}}));
    EXPECT_EQ(Segments("//"), (Walk{{"/", 1}, {"/", 2}}));  // "//" is one segment only before more text
    EXPECT_EQ(Segments(""), Walk{});

    std::string segment = "previous";
    // Both the position at the end and one beyond it give -1, which is what lets a walk stop after
    // a last segment that returned length plus one.
    EXPECT_EQ(NextPathSegment("abc", 3, segment), -1);
    EXPECT_EQ(NextPathSegment("abc", 7, segment), -1);
}

TEST(LinkRewrite, StripRootPrefix)
{
    const struct {
        const char* prefix;
        const char* text;
        const char* expected;
    } rows[] = {
        {"c:\\site", "c:\\site\\a.htm", "\\a.htm"},
        {"c:\\site", "c:\\site", "/"},
        {"http://h/a/", "http://h/a/b.htm", "/b.htm"},
        {"C:\\site", "c:\\site\\a.htm", "c:\\site\\a.htm"},  // case-sensitive
        {"x", "y/x", "y/x"},
        {"", "a", "a"},
    };
    for (const auto& row : rows) {
        std::string text = row.text;
        StripRootPrefix(row.prefix, text);
        EXPECT_EQ(text, row.expected) << row.prefix << " / " << row.text;
        std::string standard = row.text;
        StripRootPrefixStd(row.prefix, standard);
        EXPECT_EQ(standard, row.expected);
    }
}

TEST(LinkRewrite, MakeRelativeLink)
{
    const struct {
        const char* target;
        const char* base;
        int caseSensitive;
        const char* expected;
    } rows[] = {
        {"http://h/a/b/c.htm", "http://h/a/x/", 0, "../b/c.htm"},
        {"http://h/a/b/c.htm", "http://h/a/", 0, "b/c.htm"},
        {"http://h/a/b/c.htm", "http://h/a", 0, "b/c.htm"},
        {"http://h/a/x.htm", "http://h/a/", 0, "x.htm"},
        {"mailto:x", "http://h/a/", 0, "mailto:x"},
        {"http://h/A/p.htm", "http://h/a/", 1, "../A/p.htm"},
        // The segments match without regard to case, but the common part is spelt as in the
        // base and is no prefix of the target: the target stays whole.
        {"http://h/A/p.htm", "http://h/a/", 0, "http://h/A/p.htm"},
        // Another server, or the same one spelt differently under case sensitivity, stays
        // absolute instead of becoming a path that climbs into the host name.
        {"http://other/x.htm", "http://h/a/", 0, "http://other/x.htm"},
        {"http://hx/x.htm", "http://h/a/", 0, "http://hx/x.htm"},
        {"http://H/a/x.htm", "http://h/a/", 1, "http://H/a/x.htm"},
        {"HTTP://H/a/x.htm", "http://h/b/", 0, "HTTP://H/a/x.htm"},
        {"/Site/a.htm", "/site/b/", 0, "/Site/a.htm"},
        {"/x.htm", "/", 0, "x.htm"},
        {"/site/a/b.htm", "/site/c/d/", 0, "../../a/b.htm"},
        {"c:\\site\\a\\b.htm", "c:\\site\\", 0, "a\\b.htm"},
        {"b.htm", "", 0, "b.htm"},
    };
    for (const auto& row : rows) {
        // The guard lives for one pass of the loop, so no row inherits the switch from the row
        // before.
        CaseSwitch caseSwitch(row.caseSensitive);
        std::string link = "previous";
        MakeRelativeLink(row.target, row.base, link);
        EXPECT_EQ(link, row.expected) << row.target << " from " << row.base;
    }
}

TEST(LinkRewrite, BuildAbsoluteLink)
{
    // The referrer loses its query and then whatever follows its last slash: "/x/y.asp?q=1" gives
    // "/x/", to which "a/b.htm" is added. A text that begins with a slash starts at the host
    // instead. A referrer without a slash offers no folder, and the link comes back empty.
    const struct {
        const char* text;
        const char* scheme;
        const char* referrer;
        const char* expected;
    } rows[] = {
        {"a/b.htm", "http", "/x/y.asp?q=1", "http://h/x/a/b.htm"},
        {"a.htm", "http", "/x/y?z=/q/", "http://h/x/a.htm"},  // the query is cut first
        {"/img\\a.gif", "https", "/x/y", "https://h/img/a.gif"},
        {"a.htm", "HTTPS", "/x/", "http://h/x/a.htm"},  // the scheme test is case-sensitive
        {"a.htm", "http", "/", "http://h/a.htm"},
        {"a.htm", "http", "y.asp", ""},
    };
    for (const auto& row : rows) {
        std::string link = "previous";
        BuildAbsoluteLink(link, row.text, row.scheme, "h", row.referrer);
        EXPECT_EQ(link, row.expected) << row.text << " on " << row.referrer;
    }
}

TEST(LinkRewrite, FixNotesDatabaseUrl)
{
    // The address is cut before the ".nsf" segment, and that segment moves to the front of the
    // file part. A bare "?Open" directly on the database is written out, and the slash before it
    // goes; the case switch decides its spelling. An ".nsf" inside the host name, or one with no
    // slash before it, changes nothing.
    const struct {
        const char* url;
        const char* file;
        int caseSensitive;
        const char* urlAfter;
        const char* fileAfter;
    } rows[] = {
        {"http://h/mail/db.nsf/view/", "doc?OpenDocument", 0, "http://h/mail", "/db.nsf/view/doc?OpenDocument"},
        {"http://h/db.nsf/", "?Open", 0, "http://h", "/db.nsf?opendatabase"},
        {"http://h/db.nsf/", "?Open", 1, "http://h", "/db.nsf?OpenDatabase"},
        {"http://h/DB.NSF/", "?OPEN&x", 0, "http://h", "/DB.NSF?OPEN&x"},
        {"http://db.nsf.example.com/x/", "a.htm", 0, "http://db.nsf.example.com/x/", "a.htm"},
        {"http://h/x/", "a.htm", 0, "http://h/x/", "a.htm"},
        {"db.nsf/", "a.htm", 0, "db.nsf/", "a.htm"},
    };
    for (const auto& row : rows) {
        CaseSwitch caseSwitch(row.caseSensitive);
        std::string url = row.url;
        std::string file = row.file;
        FixNotesDatabaseUrl(url, file);
        EXPECT_EQ(url, row.urlAfter) << row.url << row.file;
        EXPECT_EQ(file, row.fileAfter) << row.url << row.file;
    }
}

}  // namespace
