// Pointing a page's links at another file: a table of pages in which the values that name
// the target change and every other byte stays (letter case, line ends of all kinds, a NUL,
// Latin-1), with the count; values on another host, unquoted values and end tags stay; a
// query or fragment of the old link is kept; nothing is written outside the site's folder,
// into a read-only folder, or when nothing matched.

#include "HtmlLinkRewriter.h"

#include "TestEnvironment.h"
#include "WithoutFileOverride.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class HtmlLinkRewriter : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
    fs::path site = environment.root() / "site";
    std::string root = "file://" + site.string() + "/";
    std::string target = "file://" + site.string() + "/img/logo.gif";

    void SetUp() override { fs::create_directories(site / "sub"); }
};

TEST_F(HtmlLinkRewriter, ChangesExactlyTheValuesThatNameTheTarget)
{
    struct Case {
        const char* name;
        std::string page;       // the page's bytes; "@" marks each value that changes
        std::string newValue;   // what each marked value becomes
        const char* file = "page.html";
        bool caseSensitive = false;
    };
    const std::string nul("\0", 1);
    const Case cases[] = {
        {"upper-case tag, attribute and value", "<BODY>\r\n<IMG SRC=\"@IMG/LOGO.GIF@\" ALT=\"Logo\"></BODY>",
         "pics/new.gif"},
        {"an iframe selects frame and iframe: once", "<iframe src='@img/logo.gif@' width=\"5\"></iframe>",
         "pics/new.gif"},
        {"a meta refresh's url", "<meta http-equiv=\"refresh\" content=\"0; url=@img/logo.gif@\">", "pics/new.gif"},
        {"a start tag inside a comment", "<!-- old: <a href=\"@img/logo.gif@\">logo</a> -->", "pics/new.gif"},
        {"an unquoted value and end tags stay", "<a href=img/logo.gif>x</a></img/logo.gif>", ""},
        // An anchor whose attribute follows a line break selects no key ("a " has a blank).
        {"mixed line ends", "<p>\r\n<a href=\"@img/logo.gif@\">\r</a>\n\r\n<a\nhref=\"img/logo.gif\"><td width=\"1\" background=\"@img/logo.gif@\">\r",
         "pics/new.gif"},
        {"a NUL byte", "<p>a" + nul + "b</p><img src=\"@img/logo.gif@\">" + nul + "tail after the NUL\r\n",
         "pics/new.gif"},
        {"Latin-1 text", "<p>caf\xe9</p><a href='@img/logo.gif@'>na\xefve</a>\xff", "pics/new.gif"},
        {"another host", "<a href=\"@http://www.example.com/img/logo.gif@\"><a href=\"http://other.example.com/img/logo.gif\">",
         "pics/new.gif"},
        {"a query and a fragment stay", "<a href=\"@img/logo.gif?v=2@\"><a href=\"@img/logo.gif#top@\">",
         "pics/new.gif"},
        {"a new fragment replaces the old", "<a href=\"@img/logo.gif#top@\">", "pics/new.gif#bottom"},
        {"from the site's root and from a sub-folder", "<a href=\"@/img/logo.gif@\"><a href=\"@../img/logo.gif@\">"
                                                         "<a href=\"logo.gif\"><area shape=\"rect\" href=\"@../img/logo.gif@\">",
         "../pics/new.gif", "sub/page.html"},
        {"a case-sensitive site keeps other spellings", "<img src=\"IMG/LOGO.GIF\"><img src=\"@img/logo.gif@\">",
         "pics/new.gif", "page.html", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string page, expected;
        int count = 0;
        bool inside = false;
        std::string value;
        for (const char ch : c.page) {
            if (ch != '@') {
                page += ch;
                (inside ? value : expected) += ch;
                continue;
            }
            if (inside) {
                expected += CHtmlLinkRewriter::ReplacementOf(value, c.newValue);
                value.clear();
                ++count;
            }
            inside = !inside;
        }
        const std::string targetHere = std::string(c.name) == "another host" ? "http://www.example.com/img/logo.gif" : target;
        const fs::path file = site / c.file;
        testsupport::writeFile(file, page);

        CHtmlLinkRewriter counter(site.string(), c.caseSensitive);
        ASSERT_TRUE(counter.LoadFile(file.string()));
        EXPECT_EQ(counter.Text(), page);
        EXPECT_EQ(counter.CountLinks(targetHere, root), count);
        EXPECT_EQ(testsupport::readFile(file), page);

        EXPECT_EQ(CHtmlLinkRewriter_RewriteFile(file.string(), targetHere, c.newValue, root, site.string(),
                                                c.caseSensitive),
                  count > 0);
        EXPECT_EQ(testsupport::readFile(file), count > 0 ? expected : page);
    }
}

TEST_F(HtmlLinkRewriter, AnOldQueryOrFragmentFollowsANewLinkWithoutOne)
{
    EXPECT_EQ(CHtmlLinkRewriter::ReplacementOf("a.gif?v=1#x", "b.gif"), "b.gif?v=1#x");
    EXPECT_EQ(CHtmlLinkRewriter::ReplacementOf("a.gif#x", "b.gif?w=2"), "b.gif?w=2");
    EXPECT_EQ(CHtmlLinkRewriter::ReplacementOf("a.gif", "b.gif"), "b.gif");
}

TEST_F(HtmlLinkRewriter, WritesNothingOutsideTheSiteIntoAReadOnlyFolderOrWithoutAMatch)
{
    const std::string page = "<img src=\"img/logo.gif\">\r\n";
    // A page outside the site's folder is neither read nor written.
    const fs::path outside = environment.root() / "outside.html";
    testsupport::writeFile(outside, page);
    CHtmlLinkRewriter rewriter(site.string());
    EXPECT_FALSE(rewriter.LoadFile(outside.string()));
    EXPECT_FALSE(rewriter.LoadFile((site / ".." / "outside.html").string()));
    EXPECT_FALSE(CHtmlLinkRewriter_RewriteFile(outside.string(), target, "x.gif", root, site.string(), false));
    EXPECT_EQ(testsupport::readFile(outside), page);
    // A missing page, and "/" as the site, give nothing to rewrite.
    EXPECT_FALSE(CHtmlLinkRewriter_RewriteFile((site / "missing.html").string(), target, "x.gif", root, site.string(), false));
    EXPECT_FALSE(CHtmlLinkRewriter_RewriteFile(outside.string(), target, "x.gif", "file:///", "/", false));
    EXPECT_EQ(testsupport::readFile(outside), page);

    // No matching link: the page is not written.
    const fs::path other = site / "other.html";
    testsupport::writeFile(other, "<img src=\"img/other.gif\">");
    const auto before = fs::last_write_time(other);
    EXPECT_FALSE(CHtmlLinkRewriter_RewriteFile("file://" + other.string(), target, "x.gif", root, site.string(), false));
    EXPECT_EQ(fs::last_write_time(other), before);

    // A page in a read-only folder stays as it was, and keeps its mode after a rewrite elsewhere.
    const fs::path locked = site / "locked";
    fs::create_directories(locked);
    testsupport::writeFile(locked / "page.html", page);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    testsupport::runWithoutOverride([&] {
        EXPECT_FALSE(CHtmlLinkRewriter_RewriteFile((locked / "page.html").string(), target, "x.gif", root,
                                                   site.string(), false));
    });
    EXPECT_EQ(testsupport::readFile(locked / "page.html"), page);
    fs::permissions(locked, fs::perms::owner_all);

    const fs::path shared = site / "shared.html";
    testsupport::writeFile(shared, page);
    ::chmod(shared.c_str(), 0640);
    EXPECT_TRUE(CHtmlLinkRewriter_RewriteFile(shared.string(), target, "x.gif", root, site.string(), false));
    EXPECT_EQ(testsupport::readFile(shared), "<img src=\"x.gif\">\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(shared.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
