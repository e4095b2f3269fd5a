// The link fixer over the scan of a local folder: which links of a page's text it replaces
// and how (a table of pages), and the pages it refuses to write: outside the site's root,
// climbing out of it, or on a site that is not local.

#include "FolderSiteScan.h"

#include "Element.h"
#include "GraphNode.h"
#include "LinkFixer.h"
#include "LinkGraph.h"
#include "Uri.h"
#include "UriFactory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The parent folders come first because a file cannot be written into a folder that is not there;
// folders that exist already are no error to create_directories.
void writeMaking(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    testsupport::writeFile(file, bytes);
}

class LinkFixerTest : public FolderScanTest {
protected:
    LinkFixerTest() : FolderScanTest(1)
    {
        // The root is a subfolder of the temporary folder, which leaves room for a file beside the
        // root that is still removed with the rest.
        site = dir.path() / "site";
        setFolderScanParameters(params, "file://" + site.string(), 1);
    }

    void SetUp() override
    {
        writeMaking(site / "index.html", "<html><body><a href=\"old.html\">o</a> <a href=\"dir/page.html\">p</a></body></html>");
        writeMaking(site / "old.html", "<html><body>old</body></html>");
        writeMaking(site / "new.html", "<html><body>new</body></html>");
        writeMaking(site / "dir" / "page.html", "<html><body><a href=\"../old.html\">o</a></body></html>");
        // This page lies outside the root, yet its link leads to site/old.html. It would match the
        // old address, so finding it unchanged shows a refusal and not merely a page without
        // matches.
        writeMaking(dir.path() / "beside.html", "<html><body><a href=\"site/old.html\">o</a></body></html>");
        makeManager();
        // A fatal assertion in SetUp keeps the test body from running, so no test goes on with a
        // graph that is half filled.
        ASSERT_FALSE(startScan().is_error());
        ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    }

    // Appending an empty relative path leaves a trailing slash, so url("") is the root's address
    // as a folder. The BASE case needs that slash: without it, old.html would be resolved beside
    // site and not in it.
    std::string url(const std::string& relative) const { return "file://" + (site / relative).string(); }

    // A node for an address the scan did not find.
    CGraphNode* nodeFor(const std::string& address)
    {
        std::unique_ptr<CUri> uri = createURIObject(address);
        EXPECT_TRUE(uri) << address;
        // An ASSERT cannot be used in a function that returns a value. The null goes back to the
        // caller, whose ASSERT_NE ends the test.
        if (!uri)
            return nullptr;
        CElement element(*uri, manager.get());
        CError error;
        return manager->link_graph().insert(element, error, false);
    }

    fs::path site;
};

// Each text is treated as the content of dir/page.html, though no file is read or written for it.
// From there ../old.html means site/old.html and matches, while a plain old.html means
// dir/old.html and is another page.
TEST_F(LinkFixerTest, OnlyTheLinksToTheOldAddressChange)
{
    const CLinkFixer fixer(*manager, url("old.html"), url("new.html"));
    struct Case {
        const char* name;
        std::string page;
        std::string expected;
        int replaced;
    };
    // Built by length, because a NUL inside a literal would end the text when it is joined to the
    // others.
    const std::string nul(1, '\0');
    // With this base, old.html means site/old.html although the page lies in dir. The replacement
    // is then new.html without the leading ../, so it too is written relative to the base.
    const std::string base = "<base href=\"" + url("") + "\">";
    const std::vector<Case> cases = {
        {"relative link", "<a href=\"../old.html\">x</a>", "<a href=\"../new.html\">x</a>", 1},
        {"upper case and apostrophes", "<A HREF='../old.html'>x</A>", "<A HREF='../new.html'>x</A>", 1},
        {"absolute address", "<a href=\"" + url("old.html") + "\">", "<a href=\"../new.html\">", 1},
        {"image and second link", "<img src=\"../old.html\" lowsrc=\"../old.html\">",
         "<img src=\"../new.html\" lowsrc=\"../old.html\">", 1},
        {"another page", "<a href=\"../older.html\">x</a> <a href=\"old.html\">y</a>",
         "<a href=\"../older.html\">x</a> <a href=\"old.html\">y</a>", 0},
        {"META refresh", "<meta http-equiv=\"Refresh\" content=\"0; url=../old.html\">",
         "<meta http-equiv=\"Refresh\" content=\"0; url=../old.html\">", 0},
        {"BASE decides later links", base + "<a href=\"old.html\">x</a>", base + "<a href=\"new.html\">x</a>", 1},
        {"bytes after a NUL", "<a href=\"../old.html\">x</a>" + nul + "<a href=\"../old.html\">",
         "<a href=\"../new.html\">x</a>" + nul + "<a href=\"../new.html\">", 2},
        {"tabs and a comment kept", "<!-- <a href=\"../old.html\"> -->\n<a\thref=\"../old.html\"\tid=\"t\">",
         "<!-- <a href=\"../old.html\"> -->\n<a\thref=\"../new.html\"\tid=\"t\">", 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string text = test.page;
        CError error;
        // rewrite changes the text in place and returns how many links it replaced. The text is
        // compared as well, because a right count could still hide a change in the wrong place:
        // the image case expects 1, for src, with lowsrc left alone.
        EXPECT_EQ(fixer.rewrite(text, url("dir/page.html"), error), test.replaced);
        EXPECT_TRUE(error.is_ok()) << error.name_of();
        EXPECT_EQ(text, test.expected);
    }
}

// The new address as the user gave it: a relative one from each page, with its query and
// fragment, written so that it stays inside its attribute; a link's own fragment follows it.
TEST_F(LinkFixerTest, TheNewAddressIsWrittenWholeAndEscapedFromEachPage)
{
    struct Case {
        const char* name;
        std::string fixed;
        std::string page;
        std::string expected;
    };
    // Each page holds one matching link, so the count is 1 throughout. The quotes around the value
    // decide the escaping: a double quote becomes &quot; inside double quotes, an apostrophe
    // becomes &#39; inside apostrophes, and an unquoted value gains double quotes. When both
    // addresses have a fragment, the new one wins: #top replaces #part.
    const std::vector<Case> cases = {
        {"a relative new address", "sub/c.html", "<a href=\"../old.html\">x</a>", "<a href=\"sub/c.html\">x</a>"},
        {"query and fragment", url("sub/c.html?x=1&y=2#frag"), "<a href=\"../old.html\">x</a>",
         "<a href=\"../sub/c.html?x=1&amp;y=2#frag\">x</a>"},
        {"the old link's fragment", url("new.html"), "<a href=\"../old.html#part\">x</a>",
         "<a href=\"../new.html#part\">x</a>"},
        {"the new fragment before the old", url("new.html#top"), "<a href=\"../old.html#part\">x</a>",
         "<a href=\"../new.html#top\">x</a>"},
        {"a double quote", url("sub/c\"><b>X</b>.html"), "<a href=\"../old.html\">x</a>",
         "<a href=\"../sub/c&quot;><b>X</b>.html\">x</a>"},
        {"an apostrophe in apostrophes", url("it's.html"), "<a href='../old.html'>x</a>",
         "<a href='../it&#39;s.html'>x</a>"},
        {"an unquoted value", url("new page.html"), "<a href=../old.html>x</a>",
         "<a href=\"../new%20page.html\">x</a>"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The new address belongs to the fixer and not to the call, so each case needs its own.
        const CLinkFixer fixer(*manager, url("old.html"), test.fixed);
        std::string text = test.page;
        CError error;
        EXPECT_EQ(fixer.rewrite(text, url("dir/page.html"), error), 1);
        EXPECT_TRUE(error.is_ok()) << error.name_of();
        EXPECT_EQ(text, test.expected);
    }
}

// A page without write permission is refused (for root too) and named; it stays as it was.
TEST_F(LinkFixerTest, AReadOnlyPageIsNotRewritten)
{
    const fs::path file = site / "dir" / "page.html";
    const std::string before = testsupport::readFile(file);
    // The superuser can open a file for writing whatever its mode bits say, so a failed open alone
    // would not bring about this refusal under root.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    CLinkFixer fixer(*manager, url("old.html"), url("new.html"));
    int found = 0;
    // The graph is searched by normalized address. The temporary URI lives until the end of this
    // statement, which is long enough for the call that uses its text.
    CGraphNode* page = manager->link_graph().node_of(createURIObject(url("dir/page.html"))->normalized(), found);
    ASSERT_NE(page, nullptr);
    CError error;
    EXPECT_EQ(fixer.fix_page(*page, error), 0);
    EXPECT_EQ(error.code_of(), CError::ACCESS_DENIED) << error.name_of();
    EXPECT_NE(error.text4_of().find("dir/page.html"), std::string::npos) << error.text4_of();
    EXPECT_EQ(testsupport::readFile(file), before);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0444));
    // rfind from position 0 can only match at the start of the name, so this is a test for a
    // prefix. No file with that prefix may be left behind in the site by a refused rewrite.
    for (const auto& entry : fs::recursive_directory_iterator(site))
        EXPECT_EQ(entry.path().filename().string().rfind(".varlo-", 0), std::string::npos) << entry.path();
}

TEST_F(LinkFixerTest, PagesOutsideTheRootOrOffALocalSiteAreNotWritten)
{
    CLinkFixer fixer(*manager, url("old.html"), url("new.html"));
    const std::string beside = testsupport::readFile(dir.path() / "beside.html");
    struct Case {
        const char* name;
        std::string address;
    };
    // The second address begins with the root's own text, so comparing prefixes would take it for
    // a page of the site; only resolving the .. shows that it leads to beside.html.
    const std::vector<Case> cases = {
        {"a file beside the root", "file://" + (dir.path() / "beside.html").string()},
        {"a key climbing out of the root", url("") + "/../beside.html"},
        {"an absolute path elsewhere", "file:///etc/hostname"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The scan made no pages out of these addresses, so their nodes are put into the graph by
        // hand. The refusal must therefore come from fix_page itself and not from a failed lookup.
        CGraphNode* node = nodeFor(test.address);
        ASSERT_NE(node, nullptr);
        CError error;
        EXPECT_EQ(fixer.fix_page(*node, error), 0);
        EXPECT_TRUE(error.is_error());
        EXPECT_EQ(error.code_of(), CError::ACCESS_DENIED) << error.name_of();
        EXPECT_EQ(testsupport::readFile(dir.path() / "beside.html"), beside);
    }

    // A page of the site is rewritten while the site is local, and refused once it is not.
    int found = 0;
    CGraphNode* page = manager->link_graph().node_of(createURIObject(url("dir/page.html"))->normalized(), found);
    ASSERT_NE(page, nullptr);
    // The fixer and the node stay the same while only this field changes, and the answers differ.
    // The kind of site is thus looked up at the time of the call, not kept from when the fixer was
    // built.
    params.home_page_type = 1;
    CError error;
    EXPECT_EQ(fixer.fix_page(*page, error), 0);
    EXPECT_EQ(error.code_of(), CError::SITE_READ_ONLY);
    EXPECT_NE(testsupport::readFile(site / "dir" / "page.html").find("../old.html"), std::string::npos);
    params.home_page_type = 2;
    // The error still holds the refusal from the first call; cleared here, it speaks only for the
    // second.
    error.clear();
    EXPECT_EQ(fixer.fix_page(*page, error), 1);
    EXPECT_TRUE(error.is_ok()) << error.name_of();
    EXPECT_NE(testsupport::readFile(site / "dir" / "page.html").find("../new.html"), std::string::npos);
}

}  // namespace
