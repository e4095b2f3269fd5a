// Small fixture sites, each a fault first seen on large documentation sets nobody here wrote:
// addresses and fragments with spaces, character references and brackets in fragments and
// ids, a first segment that is no scheme, names that are no anchors, fragments on drawings
// that are not read, links above the scanned folder and to folders, forbidden and protected
// targets, external failures and the pages of the broken-link report. Each site is crawled
// over nginx and, where a folder can show the same, as a folder, and its findings compared
// with what the site holds.

#include "ScanTestSupport.h"

#include "LoopbackPeers.h"
#include "NginxPeer.h"
#include "SiteMapFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace scantest;

// One way a site is crawled: the base its addresses begin with and the finished scan.
struct Crawl {
    // Labels the crawl, "nginx" or "folder", in traces and failure messages, so a failed check
    // shows which of the two ways went wrong.
    std::string name;
    // Has no slash at its end: pathOf takes it off an address to leave "/index.html", and reportOf
    // appends "/index.html" to it.
    std::string base;
    // Holds the session as well as the findings, so a test can still store the site map from its
    // manager after the crawl.
    FinishedScan scan;
};

// GoogleTest builds a new fixture for each test, so the pages of one site never mix with those of
// another. A test writes its pages first, then starts the server and crawls, because the crawl
// reads what lies in the folder at that moment.
class RealSiteFindings : public ::testing::Test {
protected:
    // Declared before the folder, so it is set up first and torn down last.
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir www;

    // Takes a path relative to the site's root and makes the folders on the way, so
    // "guide/intro.html" needs no separate step. For a page in the root the parent is the root
    // itself, which already exists.
    void file(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories((www / path).parent_path());
        testsupport::writeFile(www / path, text);
    }

    // Serves the same folder that the folder crawl reads, so both ways see the same files.
    // Locations add answers the files alone cannot give, such as a 403. Tests keep the returned
    // pointer in a local until their checks end, as they use its addresses and its access log.
    std::unique_ptr<loopback::NginxPeer> serve(std::vector<loopback::NginxPeer::Location> locations = {})
    {
        loopback::NginxPeer::Options options;
        options.root = www.path();
        options.locations = std::move(locations);
        return std::make_unique<loopback::NginxPeer>(options);
    }

    // The site served by nginx and as a folder, each crawled from /index.html to its end.
    std::vector<Crawl> crawlBothWays(const loopback::NginxPeer& peer)
    {
        std::vector<Crawl> crawls;
        crawls.push_back({"nginx", peer.baseUrl(), runScan(planFor(peer.url("/index.html"), 2))});
        const std::string folder = std::filesystem::canonical(www.path()).string();
        crawls.push_back({"folder", "file://" + folder, runScan(planFor(folder + "/index.html", 2))});
        // An ASSERT cannot stand in a function that returns a value, so a crawl that did not
        // complete is recorded as a failure here and the caller still goes on to its own checks.
        for (const Crawl& crawl : crawls)
            EXPECT_EQ(crawl.scan.outcome, CScanSession::Outcome::Completed) << crawl.name;
        return crawls;
    }

    // Gives the plain page most sites need. Tests that need something in the head, such as a style
    // sheet, a meta name or a script, write the whole text themselves.
    static std::string page(const std::string& body) { return "<html><head><title>t</title></head><body>\n" + body + "</body></html>\n"; }
};

// Keeps the order of the findings and does not sort, so the lists the tests expect must be in that
// order too.
std::vector<std::string> brokenLinksOf(const Crawl& crawl)
{
    std::vector<std::string> links;
    for (const auto& broken : crawl.scan.findings.brokenLinks)
        links.push_back(pathOf(broken.url, crawl.base));
    return links;
}

// Gives one text per row, such as "/index.html -> /page.html#gone". The fragment stays in the text
// and equal rows are not merged, so a comparison also checks how often a broken anchor was
// reported.
std::vector<std::string> brokenAnchorsOf(const Crawl& crawl)
{
    std::vector<std::string> anchors;
    for (const auto& anchor : crawl.scan.findings.brokenAnchors)
        anchors.push_back(pathOf(anchor.source, crawl.base) + " -> " + pathOf(anchor.link, crawl.base));
    return anchors;
}

// Builds the report anew from the findings, for checks of its text and as the message of a failed
// check. The outcome word is fixed, so it fits crawls whose completion was checked before.
std::string reportOf(const Crawl& crawl)
{
    std::ostringstream report;
    PrintScanReport(report, crawl.scan.findings, crawl.base + "/index.html", "completed");
    return report.str();
}

// Three links carry spaces: one in a file name, one in a fragment that an id matches, and one in a
// fragment that no id matches. The last alone may be reported.
TEST_F(RealSiteFindings, SpacesInAddressesAndFragmentsAreSentAndComparedAsABrowserDoes)
{
    file("index.html", page("<a href=\"_sources/a b.rst.txt\">source</a>\n"
                            "<a href=\"page.html#generator:Ninja Multi-Config\">generator</a>\n"
                            "<a href=\"page.html#no such part\">missing</a>\n"));
    file("page.html", page("<h2 id=\"generator:Ninja Multi-Config\">Ninja</h2>\n"));
    file("_sources/a b.rst.txt", "source text\n");
    const auto peer = serve();
    for (const Crawl& crawl : crawlBothWays(*peer)) {
        SCOPED_TRACE(crawl.name);
        EXPECT_TRUE(crawl.scan.findings.brokenLinks.empty()) << reportOf(crawl);
        // The text source is the one entry here; the two HTML pages are not counted as files.
        EXPECT_EQ(crawl.scan.findings.files.size(), 1u) << reportOf(crawl);
        // The one name that is not there, sent with its spaces encoded over HTTP.
        std::vector<std::string> anchors = brokenAnchorsOf(crawl);
        // Turns "#no%20such%20part" into "#no such part", so one expected list serves both ways of
        // crawling.
        for (std::string& anchor : anchors)
            anchor = std::regex_replace(anchor, std::regex("%20"), " ");
        EXPECT_EQ(anchors, (std::vector<std::string> {"/index.html -> /page.html#no such part"})) << reportOf(crawl);
    }
    // The file was asked for with its space encoded.
    bool asked = false;
    // The blanks around the searched text make it match the whole request target, not a part of a
    // longer one. The folder crawl asks the server for nothing, so a match comes from the crawl
    // over HTTP.
    for (const std::string& line : peer->accessLog())
        asked = asked || line.find(" /_sources/a%20b.rst.txt ") != std::string::npos;
    EXPECT_TRUE(asked);
}

// Links and ids write the same name in different ways, and both sides must be decoded before they
// are compared: link 3 has bare brackets where its id has references, and link 5 has &quot; where
// its id has a bare quote. Link 4 decodes once to "u&amp;v"; decoding one side a second time would
// give "u&v" and lose the match.
TEST_F(RealSiteFindings, CharacterReferencesAndBracketsInFragmentsAndIdsAreReadOnce)
{
    file("index.html", page("<a href=\"#p&lt;q&gt;r\">1</a> <a href=\"#s&amp;t\">2</a> <a href=\"#k<l>m\">3</a>\n"
                            "<a href=\"#u&amp;amp;v\">4</a> <a href=\"#w&quot;x\">5</a> <a href=\"#pqr\">6</a>\n"
                            "<p id=\"p&lt;q&gt;r\">a</p><p id=\"s&amp;t\">b</p><p id=\"k&lt;l&gt;m\">c</p>\n"
                            "<p id=\"u&amp;amp;v\">d</p><p id='w\"x'>e</p>\n"
                            "<a title=\"a > b\" href=\"after.html\">after a bracket in a value</a>\n"));
    file("after.html", page(""));
    const auto peer = serve();
    for (const Crawl& crawl : crawlBothWays(*peer)) {
        SCOPED_TRACE(crawl.name);
        // Only the fragment that no id names is broken, under its own name.
        EXPECT_EQ(brokenAnchorsOf(crawl), (std::vector<std::string> {"/index.html -> /index.html#pqr"}))
            << reportOf(crawl);
        // The link to this page has a ">" in its title value, ahead of the href. The page is found
        // only if a bracket inside quotes does not end the tag.
        EXPECT_TRUE(contains(pathsOf(crawl.scan.findings.pages, crawl.base), "/after.html")) << reportOf(crawl);
    }
}

// A scheme must begin with a letter, so "(http:" cannot be one and the whole text is a path below
// the site, where no such file exists. Plus, minus and dot are allowed after the first letter,
// which makes "a+b-c.d:" a scheme.
TEST_F(RealSiteFindings, AFirstSegmentThatIsNoSchemeIsARelativePathAndItsTargetIsChecked)
{
    file("index.html", page("<a href=\"(http://host.example/x.html\">typo</a>\n<a href=\"a+b-c.d:page.html\">x</a>\n"));
    const auto peer = serve();
    for (const Crawl& crawl : crawlBothWays(*peer)) {
        SCOPED_TRACE(crawl.name);
        // "a+b-c.d:" is a scheme, which the scan does not follow: not checked, not broken.
        EXPECT_EQ(brokenLinksOf(crawl), (std::vector<std::string> {"/(http://host.example/x.html"}))
            << reportOf(crawl);
        // Such an address is listed as the page writes it, with no base in front, hence the
        // comparison of full texts instead of paths.
        EXPECT_EQ(textsOf(crawl.scan.findings.otherSchemes), (std::vector<std::string> {"a+b-c.d:page.html"}))
            << reportOf(crawl);
    }
}

// The names on the meta, form and input elements must not count as anchors, while the name on the
// link and the id on the div must. Links 1 to 3 are therefore broken, and 4 and 5 are good.
TEST_F(RealSiteFindings, IdsOfAnyElementAndNamesOfLinksAreAnchorsAndNoOtherName)
{
    file("index.html", "<html><head><title>t</title><meta name=\"generator\" content=\"x\"></head><body>\n"
                       "<form name=\"search\"><input name=\"q\"></form><a name=\"legacy\">old</a><div id=\"part\">p</div>\n"
                       "<a href=\"#generator\">1</a> <a href=\"#search\">2</a> <a href=\"#q\">3</a>\n"
                       "<a href=\"#legacy\">4</a> <a href=\"#part\">5</a>\n</body></html>\n");
    const auto peer = serve();
    for (const Crawl& crawl : crawlBothWays(*peer)) {
        SCOPED_TRACE(crawl.name);
        // The rows come in the order of their addresses, not of the page: "#q" is the third link
        // but stands before "#search", the second.
        EXPECT_EQ(brokenAnchorsOf(crawl),
                  (std::vector<std::string> {"/index.html -> /index.html#generator", "/index.html -> /index.html#q",
                                             "/index.html -> /index.html#search"}))
            << reportOf(crawl);
    }
}

TEST_F(RealSiteFindings, FolderLinksReachTheIndexPageAndItsAnchors)
{
    file("index.html", page("<a href=\"guide/intro.html\">intro</a>\n"));
    file("guide/index.html", page("<h2 id=\"part\">part</h2>\n"));
    // Seen from /guide/, "./" and "../guide/" both lead to /guide/ and "../" leads to the root, so
    // each link has to be matched with the index page of its folder. The id "part" is in
    // guide/index.html, not in this page.
    file("guide/intro.html", page("<a href=\"./\">contents</a> <a href=\"../guide/#part\">part</a>\n"
                                  "<a href=\"./#nopart\">no part</a> <a href=\"../\">home</a>\n"));
    const auto peer = serve();
    for (const Crawl& crawl : crawlBothWays(*peer)) {
        SCOPED_TRACE(crawl.name);
        const ScanFindings& findings = crawl.scan.findings;
        EXPECT_TRUE(findings.brokenLinks.empty()) << reportOf(crawl);
        // No link names guide/index.html; it is reached through folder addresses alone and must
        // still not count as an orphan.
        EXPECT_TRUE(findings.orphans.empty()) << reportOf(crawl);
        // Must stop the test on a wrong count, because the next lines read the first entry.
        ASSERT_EQ(findings.brokenAnchors.size(), 1u) << reportOf(crawl);
        EXPECT_EQ(pathOf(findings.brokenAnchors[0].source, crawl.base), "/guide/intro.html");
        // Compares the end alone, which leaves open whether the page part is written as the folder
        // or as its index page.
        EXPECT_TRUE(findings.brokenAnchors[0].link.ends_with("#nopart")) << findings.brokenAnchors[0].link;
    }
}

TEST_F(RealSiteFindings, LinksAboveTheScannedFolderReachTheRealFiles)
{
    // A start page two levels down that uses the style sheet and pages of the levels above.
    file("doc/src/style.css", "body { color: black; }\n");
    // Lies above the start page's folder, so it is an external in the first scan below and a page
    // of the site in the second.
    file("doc/index.html", page("<a href=\"html/guide/start.html\">start</a>\n"));
    file("doc/html/guide/start.html",
         "<html><head><link rel=\"stylesheet\" href=\"../../src/style.css\"></head><body>\n"
         "<a href=\"../../index.html\">up</a> <a href=\"../../src/gone.css\">gone</a>\n</body></html>\n");
    const std::string root = std::filesystem::canonical(www.path()).string() + "/doc";
    const std::string start = root + "/html/guide/start.html";

    // The start page's folder as the site: the files above it are outside, checked under
    // their own addresses and never renamed.
    FinishedScan below = runScan(planFor(start, 2));
    ASSERT_EQ(below.outcome, CScanSession::Outcome::Completed);
    ASSERT_EQ(below.findings.brokenLinks.size(), 1u);
    EXPECT_EQ(below.findings.brokenLinks[0].url, "file://" + root + "/src/gone.css");
    // The missing style sheet appears here as well as among the broken links: being outside and
    // being broken are reported separately.
    EXPECT_EQ(textsOf(below.findings.externals),
              (std::vector<std::string> {"file://" + root + "/index.html", "file://" + root + "/src/gone.css",
                                         "file://" + root + "/src/style.css"}));
    // The index page above the folder is checked but does not become a page of this site.
    EXPECT_EQ(textsOf(below.findings.pages), (std::vector<std::string> {"file://" + start}));

    // The root given apart from the start page: the same files are the site's own.
    ScanArguments arguments;
    arguments.target = start;
    arguments.siteRoot = root;
    arguments.workers = 2;
    ScanPlan plan;
    std::string message;
    // Fills in the parameters and the site kind, or returns false and leaves the reason in the
    // message. The refusals further down are checked through that message.
    ASSERT_TRUE(MakeScanParameters(arguments, plan.params, plan.siteKind, message)) << message;
    FinishedScan whole = runScan(plan);
    ASSERT_EQ(whole.outcome, CScanSession::Outcome::Completed);
    ASSERT_EQ(whole.findings.brokenLinks.size(), 1u);
    EXPECT_EQ(whole.findings.brokenLinks[0].url, "file://" + root + "/src/gone.css");
    // With the wider root nothing is outside any more: the style sheet moves to the files and the
    // index page to the pages, while the missing style sheet stays broken.
    EXPECT_TRUE(whole.findings.externals.empty());
    EXPECT_EQ(textsOf(whole.findings.files), (std::vector<std::string> {"file://" + root + "/src/style.css"}));
    EXPECT_TRUE(contains(whole.findings.pages, "file://" + root + "/index.html"));

    // A root that does not hold the start is refused, and so is a root for a web site.
    arguments.siteRoot = root + "/src";
    // The folder doc/src does not contain html/guide/start.html. No scan follows, so the plan
    // filled before can be passed again.
    EXPECT_FALSE(MakeScanParameters(arguments, plan.params, plan.siteKind, message));
    EXPECT_NE(message.find("not inside the root folder"), std::string::npos) << message;
    // The root is still set from the case above, so a web target now comes together with a root,
    // which is the refused combination.
    arguments.target = "http://127.0.0.1/index.html";
    EXPECT_FALSE(MakeScanParameters(arguments, plan.params, plan.siteKind, message));
    EXPECT_EQ(message, "--root goes with a local page or folder");
}

// Crawled over nginx alone, since the outcome depends on HTTP status codes that a folder does not
// give.
TEST_F(RealSiteFindings, AForbiddenTargetIsBrokenAndOneBehindALoginAWarning)
{
    file("index.html", page("<a href=\"closed.html\">closed</a> <a href=\"members/page.html\">members</a>\n"));
    file("closed.html", page(""));
    file("members/page.html", page(""));
    // Both files exist on disk, so the findings come from the server's answers: 403 for the first,
    // and 401 for the second because the scan is given no password.
    const auto peer = serve({loopback::NginxPeer::status("/closed.html", 403),
                             loopback::NginxPeer::basicAuth("/members/", "Members", "user", "secret")});
    FinishedScan scan = runScan(planFor(peer->url("/index.html"), 2));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    // Wrapped by hand so that the helpers for broken links and reports can be used. The scan is
    // moved, so everything after this line reads it through the crawl.
    const Crawl crawl {"nginx", peer->baseUrl(), std::move(scan)};
    const ScanFindings& findings = crawl.scan.findings;
    ASSERT_EQ(brokenLinksOf(crawl), (std::vector<std::string> {"/closed.html"})) << reportOf(crawl);
    EXPECT_EQ(findings.brokenLinks[0].status, 403);
    const std::string report = reportOf(crawl);
    EXPECT_NE(report.find("  " + peer->url("/closed.html") + "  [403] forbidden\n"), std::string::npos) << report;
    ASSERT_EQ(findings.warnings.size(), 1u) << report;
    EXPECT_EQ(findings.warnings[0].first, peer->url("/members/page.html"));
    // Finding the text at position 0 means the message begins with it. What follows the colon is
    // left open.
    EXPECT_EQ(findings.warnings[0].second.rfind("[401] a password is needed: ", 0), 0u) << findings.warnings[0].second;
    EXPECT_NE(report.find("\nWarnings (1)\n"), std::string::npos) << report;
}

TEST_F(RealSiteFindings, AnExternalLinkThatFailsSaysWhy)
{
    // Another host (by name) on a port nobody listens on: the connection is refused.
    const std::string refused = "http://localhost:" + std::to_string(loopback::closedPort()) + "/away.html";
    file("index.html", page("<a href=\"" + refused + "\">away</a>\n"));
    const auto peer = serve();
    ScanPlan plan = planFor(peer->url("/index.html"), 2);
    // The link leaves the site, so the check of external links is switched on for this scan.
    plan.params.check_external_links = 1;
    FinishedScan scan = runScan(plan);
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    ASSERT_EQ(scan.findings.brokenLinks.size(), 1u);
    // Compared in full, because the address belongs to another host and does not begin with the
    // site's base.
    EXPECT_EQ(scan.findings.brokenLinks[0].url, refused);
    EXPECT_EQ(scan.findings.brokenLinks[0].reason, "the server refused the connection");
}

// One link is broken within its own page and one on another page, and both count. The number must
// be the same in the section heading and in the summary.
TEST_F(RealSiteFindings, TheReportSaysWhatItCountsOfBrokenAnchors)
{
    file("index.html", page("<a href=\"#away\">1</a> <a href=\"page.html#gone\">2</a>\n"));
    file("page.html", page("<h2 id=\"here\">here</h2>\n"));
    const auto peer = serve();
    for (const Crawl& crawl : crawlBothWays(*peer)) {
        SCOPED_TRACE(crawl.name);
        EXPECT_EQ(brokenAnchorsOf(crawl),
                  (std::vector<std::string> {"/index.html -> /index.html#away", "/index.html -> /page.html#gone"}));
        const std::string report = reportOf(crawl);
        // The line breaks around the text make the whole line match, so "(12 links)" or added
        // words would fail.
        EXPECT_NE(report.find("\nBroken anchors (2 links)\n"), std::string::npos) << report;
        EXPECT_NE(report.find("\n  broken anchors:  2 links\n"), std::string::npos) << report;
    }
}

TEST_F(RealSiteFindings, EachOccurrenceOfARepeatedBrokenAnchorIsARow)
{
    // Links 1 to 4 are two broken fragments written twice each, which makes four rows. Link 5 has
    // a matching id, and 6 and 7 have no fragment, so they add nothing.
    file("index.html", page("<a href=\"#away\">1</a> <a href=\"#away\">2</a>\n"
                            "<a href=\"page.html#gone\">3</a> <a href=\"page.html#gone\">4</a>\n"
                            "<a href=\"page.html#here\">5</a> <a href=\"page.html\">6</a> <a href=\"page.html\">7</a>\n"));
    file("page.html", page("<h2 id=\"here\">here</h2>\n"));
    const auto peer = serve();
    for (const Crawl& crawl : crawlBothWays(*peer)) {
        SCOPED_TRACE(crawl.name);
        EXPECT_EQ(brokenAnchorsOf(crawl),
                  (std::vector<std::string> {"/index.html -> /index.html#away", "/index.html -> /index.html#away",
                                             "/index.html -> /page.html#gone", "/index.html -> /page.html#gone"}));
        const std::string report = reportOf(crawl);
        EXPECT_NE(report.find("\nBroken anchors (4 links)\n"), std::string::npos) << report;
        // The page itself exists; a missing fragment on it must not make the page a broken link,
        // however often it is repeated.
        EXPECT_TRUE(crawl.scan.findings.brokenLinks.empty()) << report;
    }
}

TEST_F(RealSiteFindings, AFragmentOnAnSvgDrawingIsNoAnchorOfAPage)
{
    // The drawing is checked, not read: a fragment on it is taken as on a PDF file, whether
    // the drawing holds the id or not. Fragments on pages are judged by their ids.
    struct Case {
        // Used both as the href and as the address in the expected row, so it is written relative
        // to the root.
        const char* link;
        // True if the link must appear among the broken anchors. None of the targets is a broken
        // link, as every file exists.
        bool broken;
    };
    // The file with the ending in capitals checks that ".SVG" is treated like ".svg". The last two
    // rows show that fragments on a page are still judged. A new target here also needs its file
    // written below, or its link would be broken.
    const Case cases[] = {
        {"pic.svg#icon", false},     {"pic.svg#missing", false}, {"pic.svg", false},
        {"upper.SVG#icon", false},   {"doc.pdf#page=2", false},  {"page.html#there", false},
        {"page.html#nothere", true},
    };
    std::string links;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        links += "<a href=\"" + std::string(c.link) + "\">x</a>\n";
        if (c.broken)
            expected.push_back("/index.html -> /" + std::string(c.link));
    }
    file("index.html", page(links));
    file("page.html", page("<a id=\"there\">x</a>\n"));
    const std::string drawing =
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><g id=\"icon\"><rect width=\"1\" height=\"1\"/></g></svg>\n";
    file("pic.svg", drawing);
    file("upper.SVG", drawing);
    file("doc.pdf", "%PDF-1.4\n");
    const auto peer = serve();
    for (const Crawl& crawl : crawlBothWays(*peer)) {
        SCOPED_TRACE(crawl.name);
        const ScanFindings& findings = crawl.scan.findings;
        EXPECT_EQ(brokenAnchorsOf(crawl), expected) << reportOf(crawl);
        EXPECT_TRUE(findings.brokenLinks.empty()) << reportOf(crawl);
        // Each drawing is one file of the site, under its address without a fragment.
        EXPECT_EQ(pathsOf(findings.files, crawl.base),
                  (std::vector<std::string> {"/doc.pdf", "/pic.svg", "/upper.SVG"}))
            << reportOf(crawl);
    }
}

// Follows a chain: the page loads three style sheets with queries, one of these imports a fourth,
// and three of the four name an image that is missing. Each missing image shows that its sheet was
// really read.
TEST_F(RealSiteFindings, StyleSheetsAndFontsWithAQueryAreTakenByWhatTheServerSends)
{
    // Theme style sheets and icon fonts as real sites load them: versions in the query, and
    // the "?#iefix" of the common @font-face rule.
    file("index.html", "<html><head><title>t</title>\n"
                       "<link rel=\"stylesheet\" href=\"theme.css?v=2\">\n"
                       "<link rel=\"stylesheet\" href=\"style.css?2022.1\">\n"
                       "<link rel=\"stylesheet\" href=\"wp/style.css?ver=6.1\">\n"
                       "</head><body>\n<a href=\"fonts/icons.woff?v=4.7.0#glyph\">font</a>\n"
                       "<a href=\"page.html?x=1#there\">there</a> <a href=\"page.html?x=1#nothere\">not there</a>\n"
                       "</body></html>\n");
    file("theme.css", "@import url(\"parts/more.css?x=1\");\nbody { background: url(img/gone-theme.png); }\n"
                      "@font-face { font-family: icons; src: url(\"fonts/icons.eot?#iefix\") format(\"embedded-opentype\"),\n"
                      "  url(\"fonts/icons.woff?v=4.7.0\") format(\"woff\"); }\n");
    file("parts/more.css", ".a { background: url(../img/gone-import.gif); }\n");
    file("style.css", ".b { background: url(img/gone-style.png); }\n");
    // Has the same file name as the sheet in the root but lies in another folder, and its image
    // exists. Resolving that image from the wrong folder would add a broken link.
    file("wp/style.css", ".c { background: url(../img/there.png); }\n");
    file("img/there.png", "\x89PNG\r\n");
    file("fonts/icons.eot", "eot");
    file("fonts/icons.woff", "wOFF");
    file("page.html", page("<h2 id=\"there\">there</h2>\n"));
    const auto peer = serve();
    for (const Crawl& crawl : crawlBothWays(*peer)) {
        SCOPED_TRACE(crawl.name);
        const ScanFindings& findings = crawl.scan.findings;
        // Every style sheet is read, whatever query its address carries.
        EXPECT_EQ(brokenLinksOf(crawl),
                  (std::vector<std::string> {"/img/gone-import.gif", "/img/gone-style.png", "/img/gone-theme.png"}))
            << reportOf(crawl);
        // The style sheets and fonts are files; a fragment on a font is not checked, one on a
        // page is.
        std::vector<std::string> pages = pathsOf(findings.pages, crawl.base);
        // Takes the query off the end of the address, so the expected list holds whether or not it
        // is kept there.
        for (std::string& path : pages)
            path = std::regex_replace(path, std::regex("\\?x=1$"), "");
        EXPECT_EQ(pages, (std::vector<std::string> {"/index.html", "/page.html"})) << reportOf(crawl);
        // The seven are four style sheets, one image and two fonts. The .woff font is named with
        // the same query by the page and by theme.css, and the fragment in the page's link does
        // not make it a second file.
        EXPECT_EQ(findings.files.size(), 7u) << reportOf(crawl);
        std::vector<std::string> anchors = brokenAnchorsOf(crawl);
        // Has no end mark in the pattern, unlike the one for pages, because here the fragment
        // follows the query: "/page.html?x=1#nothere" becomes "/page.html#nothere".
        for (std::string& anchor : anchors)
            anchor = std::regex_replace(anchor, std::regex("\\?x=1"), "");
        EXPECT_EQ(anchors, (std::vector<std::string> {"/index.html -> /page.html#nothere"})) << reportOf(crawl);
    }
}

TEST_F(RealSiteFindings, MarkupInAScriptIsALinkOnlyWhereItsAddressIsWrittenWhole)
{
    // A footnote script as a document generator writes it, a loop with "<", addresses built
    // by the script, and two tags written whole that a browser would load.
    file("index.html",
         "<html><head><title>t</title>\n<script type=\"text/javascript\">\n"
         "function footnotes() {\n"
         "  var n = 1;\n"
         "  var inner = \"[<a id='_footnoteref_\" + n + \"' href='#_footnote_\" + n + \"' title='View footnote.' "
         "class='footnote'>\" + n + \"</a>]\";\n"
         "  var spans = document.getElementsByTagName(\"span\");\n"
         "  for (i=0; i<spans.length; i++) {\n"
         "    var href = spans[i].getElementsByTagName(\"a\")[0].getAttribute(\"href\");\n"
         "  }\n"
         "  var built = '<a href=\"' + base + '/x.html\">';\n"
         "  var templated = `<img src=\"${root}/y.png\">`;\n"
         "  if (n < 2 && n > 0) document.write(\"<a href=\\\"written.html\\\">w</a>\");\n"
         "  document.write('<img src=\"gone.gif\">');\n"
         "}\n</script></head><body>\n<a href=\"after.html\">after</a>\n</body></html>\n");
    file("written.html", page(""));
    file("after.html", page(""));
    const auto peer = serve();
    for (const Crawl& crawl : crawlBothWays(*peer)) {
        SCOPED_TRACE(crawl.name);
        EXPECT_EQ(brokenLinksOf(crawl), (std::vector<std::string> {"/gone.gif"})) << reportOf(crawl);
        // Read as a link, the footnote's "#_footnote_" would be a broken anchor, as no id matches
        // it.
        EXPECT_TRUE(crawl.scan.findings.brokenAnchors.empty()) << reportOf(crawl);
        // In the script written.html stands between escaped quotes. It is found under this name
        // only if the backslashes are not taken into the address.
        EXPECT_EQ(pathsOf(crawl.scan.findings.pages, crawl.base),
                  (std::vector<std::string> {"/after.html", "/index.html", "/written.html"}))
            << reportOf(crawl);
    }
}

TEST_F(RealSiteFindings, ALinkOfAMisspeltOrUnfollowedSchemeIsReported)
{
    struct Case {
        const char* link;
        const char* reason;  // broken with this reason; null: listed as not checked
    };
    // The first three must be broken, with the scheme repeated in the reason as it was written.
    // The last two are well-formed schemes and are listed as not checked.
    const Case cases[] = {
        {"ttps://download.example/tool.tar.gz", "misspelt scheme ttps: (http or https)"},
        {"htp://a.example/", "misspelt scheme htp: (http or https)"},
        {"htps://b.example/x.html", "misspelt scheme htps: (http or https)"},
        {"irc://irc.example/chan", nullptr},
        {"tel:+1-555-0100", nullptr},
    };
    // These two links belong to neither list, and the exact counts below, three broken and two not
    // checked, would fail if one of them were reported.
    std::string links = "<a href=\"javascript:void(0)\">script</a> <img src=\"data:image/gif;base64,R0lGOD\">\n";
    for (const Case& c : cases)
        links += "<a href=\"" + std::string(c.link) + "\">x</a>\n";
    file("index.html", page(links));
    const auto peer = serve();
    for (const Crawl& crawl : crawlBothWays(*peer)) {
        SCOPED_TRACE(crawl.name);
        const ScanFindings& findings = crawl.scan.findings;
        const std::string report = reportOf(crawl);
        std::vector<std::string> notChecked;
        for (const Case& c : cases) {
            if (!c.reason) {
                notChecked.push_back(c.link);
                EXPECT_NE(report.find("\n  " + std::string(c.link) + "\n"), std::string::npos) << c.link << report;
                continue;
            }
            // Looks up the address exactly as written; it is not resolved against the site, so no
            // base is taken off.
            const auto broken = std::find_if(findings.brokenLinks.begin(), findings.brokenLinks.end(),
                                             [&](const ScanFindings::BrokenLink& b) { return b.url == c.link; });
            // Ends the test if there is no such row, because the lines below read through the
            // iterator.
            ASSERT_NE(broken, findings.brokenLinks.end()) << c.link << "\n" << report;
            EXPECT_EQ(broken->reason, c.reason);
            EXPECT_EQ(pathsOf(broken->sources, crawl.base), (std::vector<std::string> {"/index.html"}));
        }
        EXPECT_EQ(findings.brokenLinks.size(), 3u) << report;
        // The list was gathered in the order of the table, while the findings are compared in
        // sorted order.
        std::sort(notChecked.begin(), notChecked.end());
        EXPECT_EQ(textsOf(findings.otherSchemes), notChecked) << report;
        EXPECT_NE(report.find("\nNot checked, a scheme this scan does not follow (2)\n"), std::string::npos) << report;
        EXPECT_NE(report.find("\n  not checked:     2\n"), std::string::npos) << report;

        // A stored site map keeps these links.
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_EQ(StoreSiteMapBytes(crawl.scan.session->manager(), bytes, error), S_OK) << error;
        SiteMapContents loaded;
        ASSERT_EQ(LoadSiteMapBytes(bytes, nullptr, loaded, error), S_OK) << error;
        // Collects the findings afresh from the loaded map, so the schemes and reasons must come
        // from what was stored, not from the running scan.
        const ScanFindings again = CollectScanFindings(*loaded.manager);
        EXPECT_EQ(textsOf(again.otherSchemes), notChecked);
        // Equal sizes are needed before the loop, which reads both lists with one index.
        ASSERT_EQ(again.brokenLinks.size(), findings.brokenLinks.size());
        for (std::size_t i = 0; i < again.brokenLinks.size(); ++i)
            EXPECT_EQ(again.brokenLinks[i].reason, findings.brokenLinks[i].reason) << again.brokenLinks[i].url;
    }
}

TEST_F(RealSiteFindings, TheScanIntroducesItselfWithItsVersionAndPlatform)
{
    // This peer is used instead of nginx because its handler can keep the whole request, so the
    // test can read the header the scan sent.
    loopback::HttpPeer site([](httplib::Server& server, loopback::HttpPeer& peer) {
        server.Get("/index.html", [&peer](const httplib::Request& request, httplib::Response& response) {
            peer.record(request);
            response.set_content("<html><body>home</body></html>", "text/html");
        });
    });
    FinishedScan scan = runScan(planFor("http://127.0.0.1:" + std::to_string(site.port()) + "/index.html", 1));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    // Without this flag the test would pass if the page had never been asked for, since the loop
    // would then check nothing.
    bool seen = false;
    // Requests for other targets are passed over, and each request for the start page must carry
    // the header.
    for (const loopback::RecordedRequest& request : site.requests()) {
        if (request.target != "/index.html")
            continue;
        seen = true;
        EXPECT_EQ(request.header("User-Agent"), "VARLO Tessarine/6.0 (Linux)");
    }
    EXPECT_TRUE(seen);
}

}  // namespace
