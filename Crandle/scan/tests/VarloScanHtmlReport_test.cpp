// varlo-scan --report: the HTML report set of a scan and of a stored site map, written by the
// reporter component through an engine server on the program's own private bus, with style
// sheets that print what they were given.

#include "ProgramRun.h"

#include "FixtureSite.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

namespace fs = std::filesystem;
using scantest::ProgramRun;

// A sheet that prints its name, its page and the rows of the XML it was given.
std::string CountingSheet(const std::string& name)
{
    return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
           "<xsl:output method=\"text\"/><xsl:param name=\"page_number\"/><xsl:param name=\"total_num_pages\"/>"
           "<xsl:template match=\"/\">" + name +
           " page <xsl:value-of select=\"$page_number\"/> of <xsl:value-of select=\"$total_num_pages\"/>: "
           "<xsl:value-of select=\"count(//report_row)\"/> rows</xsl:template></xsl:stylesheet>";
}

TEST(VarloScanHtmlReport, TheScanAndTheStoredMapGetTheirReportSet)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    testsupport::FixtureSiteOptions options;
    options.pages = 20;
    options.brokenLinks = 3;
    options.brokenImages = 1;
    options.brokenAnchors = 2;
    options.orphans = 2;
    const testsupport::FixtureSite site(options);
    const fs::path root = dir.path() / "site";
    site.write(root);
    const fs::path templates = dir.path() / "template";
    fs::create_directories(templates / "images");
    testsupport::writeFile(templates / "images" / "bar.png", "bar");
    for (const char* name : {"summary", "problems", "sitestats", "broken", "pgswbroken", "vettics", "orphans",
                             "permmoved", "slowpages"})
        testsupport::writeFile(templates / (std::string(name) + ".xsl"), CountingSheet(name));

    const fs::path reports = dir.path() / "reports";
    const fs::path map = dir.path() / "site.vts";
    ProgramRun scan(dir, {root.string(), "--quiet", "--save-map", map.string(), "--report", reports.string(),
                          "--template-dir", templates.string()});
    ASSERT_EQ(scan.exitCode(), 0) << scan.err();
    EXPECT_NE(scan.out().find("HTML reports written; open " + (reports / "summary.html").string()), std::string::npos)
        << scan.out();
    EXPECT_EQ(testsupport::readFile(reports / "summary.html"), "summary page  of : 0 rows");
    const std::string broken = testsupport::readFile(reports / "broken.html");
    EXPECT_EQ(broken.rfind("broken page 1 of 1: ", 0), 0u) << broken;
    // A row per broken link, image or anchor.
    const std::size_t brokenRows = site.facts().brokenLinks.size() + site.facts().brokenAnchors.size();
    EXPECT_NE(broken.find(": " + std::to_string(brokenRows) + " rows"), std::string::npos) << broken;
    EXPECT_EQ(testsupport::readFile(reports / "images" / "bar.png"), "bar");

    // The stored map gives the same set into another folder; the scan's stays as it was.
    const fs::path again = dir.path() / "again";
    ProgramRun load(dir, {"--load-map", map.string(), "--report", again.string(), "--template-dir",
                          templates.string()});
    ASSERT_EQ(load.exitCode(), 0) << load.err();
    for (const char* page : {"summary.html", "problems.html", "sitestats.html", "broken.html", "orphans.html"})
        EXPECT_EQ(testsupport::readFile(again / page), testsupport::readFile(reports / page)) << page;

    // Without style sheets no root page is written: exit code 1 and why.
    ProgramRun none(dir, {"--load-map", map.string(), "--report", again.string(), "--template-dir",
                          (dir.path() / "none").string()});
    EXPECT_EQ(none.exitCode(), 1);
    EXPECT_NE(none.err().find("the HTML reports could not be written"), std::string::npos) << none.err();
}

// The text of an HTML page with its tags as blanks and runs of blanks as one.
std::string TextOf(const fs::path& page)
{
    std::string text = std::regex_replace(testsupport::readFile(page), std::regex("<[^>]*>"), " ");
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

TEST(VarloScanHtmlReport, TheSummarysCountsAreThoseOfItsListsAndOfTheTextReport)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    const fs::path root = dir.path() / "site";
    fs::create_directories(root);
    // Two broken links (one carries a fragment), two broken anchors (one on a page with no
    // other fault), two pages holding them.
    testsupport::writeFile(root / "index.html",
                           "<html><body><a href=\"missing.html#part\">1</a> <a href=\"gone.html\">2</a>\n"
                           "<a href=\"page.html#away\">3</a> <a href=\"page.html\">4</a></body></html>\n");
    testsupport::writeFile(root / "page.html", "<html><body><h2 id=\"here\">h</h2><a href=\"#nowhere\">5</a></body></html>\n");
    loopback::NginxPeer::Options options;
    options.root = root;
    const loopback::NginxPeer peer(options);

    struct Way {
        std::string name;
        std::string target;
        std::string orphans;
    };
    for (const Way& way : {Way {"nginx", peer.url("/index.html"), "Orphan files unknown"},
                           Way {"folder", (root / "index.html").string(), "Orphan files 0"}}) {
        SCOPED_TRACE(way.name);
        const fs::path reports = dir.path() / ("reports-" + way.name);
        ProgramRun scan(dir, {way.target, "--report", reports.string(), "--template-dir", VARLO_TEMPLATE_DIR});
        ASSERT_EQ(scan.exitCode(), 0) << scan.err();
        EXPECT_NE(scan.out().find("\n  broken links:    2\n"), std::string::npos) << scan.out();
        EXPECT_NE(scan.out().find("\n  broken anchors:  2 links\n"), std::string::npos) << scan.out();
        for (const char* page : {"summary.html", "problems.html"}) {
            const std::string text = TextOf(reports / page);
            for (const std::string& count : {std::string("Broken links 2"), std::string("Broken anchors 2"),
                                             std::string("Pages with broken links 2"), way.orphans})
                EXPECT_NE(text.find(count), std::string::npos) << page << ": " << count << "\n" << text;
        }
        // The lists: a row for each broken link and anchor; the link with a fragment to the
        // missing page is that page's row, not an anchor's.
        const std::string broken = TextOf(reports / "broken.html");
        EXPECT_EQ(broken.find("missing.html#part"), std::string::npos) << broken;
        for (const char* row : {"missing.html ", "gone.html ", "page.html#away ", "page.html#nowhere "})
            EXPECT_NE(broken.find(row), std::string::npos) << row << "\n" << broken;
        const std::string pages = TextOf(reports / "pgswbroken.html");
        for (const char* row : {"index.html ", "page.html "})
            EXPECT_NE(pages.find(row), std::string::npos) << row << "\n" << pages;
    }
}

}  // namespace
