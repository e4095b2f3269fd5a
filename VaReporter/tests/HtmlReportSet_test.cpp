// The HTML report set of a crawled web site as a user meets it: nginx serves the hand-made
// end-to-end site (broken links, broken anchors, a moved page; one page title holds markup
// and quotes), the engine server crawls it, and the reporter's run writes the report set
// with the shipped style sheets. Every page opens in headless Chromium and shows the site's
// known problems and counts; varlo-scan, scanning the report folder as a local site, finds
// no broken link between the pages; a screenshot of the summary is kept.

#include "HtmlReportTestSupport.h"
#include "VaReporterLib.h"

#include "BusTestSupport.h"
#include "CrandleClient.h"
#include "E2eSite.h"
#include "EngineRegistration.h"
#include "EngineTestSupport.h"
#include "HeadlessChromium.h"
#include "NginxPeer.h"
#include "PrivateBus.h"
#include "StartupParameters.h"
#include "TestEnvironment.h"
#include "com/ClassRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <regex>

namespace {

namespace fs = std::filesystem;
using testsupport::HeadlessChromium;

class HtmlReportSetOfAWebSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        ASSERT_EQ(platform::com::RegisterInprocServer(VAREPORTER_LIBRARY), S_OK);
        ASSERT_EQ(platform::com::RegisterInprocServer(POMVIRA_LIBRARY), S_OK);

        // The site, with a title of markup and quotes on a page that has a broken link.
        fs::copy(testsupport::e2eSite::folder(), site, fs::copy_options::recursive);
        const fs::path titled = site / "products" / "index.html";
        std::string text = testsupport::readFile(titled);
        const std::regex oldTitle("<title>[^<]*</title>");
        ASSERT_TRUE(std::regex_search(text, oldTitle));
        testsupport::writeFile(titled, std::regex_replace(text, oldTitle, "<title>" + kTitle + "</title>"));
        loopback::NginxPeer::Options peerOptions = testsupport::e2eSite::peerOptions();
        peerOptions.root = site;
        peer = std::make_unique<loopback::NginxPeer>(peerOptions);

        TStartupParameters params;
        params.start_URI = peer->url("/index.html");
        params.home_page_type = TStartupParameters::kHttpSite;
        params.num_scanning_threads = 2;
        params.html_report_location = reports.string();
        params.problems_per_page = 2;
        std::string plans;
        params.WriteXml(plans);
        ASSERT_NO_FATAL_FAILURE(htmlreporttest::ScanAndBindReporter(plans, connection, engine, reporter));
    }

    void TearDown() override
    {
        if (reporter) {
            EXPECT_EQ(reporter->ReleaseScanningObject(), S_OK);
            reporter->Release();
        }
        engine.reset();
        connection.reset();
    }

    // The engine keeps a title's text as the page's source writes it (references undecoded).
    const std::string kTitle = "Products &lt;b&gt;all&lt;/b&gt; & \"quoted\" 'single'";

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir work;
    fs::path site = work.path() / "site";
    fs::path reports = work.path() / "site reports";
    std::unique_ptr<loopback::NginxPeer> peer;
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<CCrandleClient> engine;
    IReporter* reporter = nullptr;
};

TEST_F(HtmlReportSetOfAWebSite, EveryPageOpensShowsTheSitesProblemsAndLinksOnlyToPagesOfTheSet)
{
    HeadlessChromium browser;
    if (!browser.available())
        GTEST_SKIP() << browser.whyNot();
    // The user shows the page titles in the report of pages with broken links.
    ASSERT_EQ(reporter->SelectReport(40), S_OK);
    ASSERT_EQ(reporter->AddColumn(4), S_OK);
    ASSERT_EQ(reporter->SelectReport(3), S_OK);
    std::string root;
    ASSERT_EQ(reporter->GenerateHTMLReports(2, VARLO_TEMPLATE_DIR, root), S_OK);
    ASSERT_EQ(root, (reports / "summary.html").string());

    // Every page of the set, read as the browser rendered it.
    std::vector<fs::path> pages;
    std::vector<std::string> urls;
    for (const auto& entry : fs::directory_iterator(reports)) {
        if (entry.path().extension() == ".html") {
            pages.push_back(entry.path());
            urls.push_back(HeadlessChromium::fileUrl(entry.path()));
        }
    }
    const auto views = HeadlessChromium::dumpDoms(urls);
    std::map<std::string, std::string> text;    // page file -> its text
    std::map<std::string, std::string> report;  // report -> the text of all its pages
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string name = pages[i].filename().string();
        ASSERT_TRUE(views[i].ran) << name << ": " << views[i].exitCode << "\n" << views[i].log;
        EXPECT_EQ(views[i].output.find("<b>"), std::string::npos) << name;
        text[name] = HeadlessChromium::textOf(views[i].output);
        report[std::regex_replace(name, std::regex("[0-9]*\\.html$"), "")] += text[name] + "\n";
    }
    // Five broken links and anchors at two per page: three pages.
    for (const char* name : {"summary.html", "problems.html", "sitestats.html", "broken.html", "broken2.html",
                             "broken3.html", "pgswbroken.html", "pgswbroken2.html", "vettics.html", "orphans.html",
                             "permmoved.html", "slowpages.html"})
        EXPECT_EQ(text.count(name), 1u) << name;
    EXPECT_EQ(text.count("broken4.html"), 0u);

    const auto facts = testsupport::e2eSite::facts();
    for (const auto& link : facts.brokenLinks)
        EXPECT_NE(report["broken"].find(peer->url(link.to) + " "), std::string::npos) << link.to;
    for (const auto& anchor : facts.brokenAnchors) {
        EXPECT_NE(report["broken"].find(peer->url(anchor.to) + "#" + anchor.anchor + " Broken Anchor Owner: " +
                                        peer->url(anchor.from) + " "),
                  std::string::npos)
            << anchor.from << " " << anchor.anchor << "\n" << report["broken"];
    }
    for (const auto& link : facts.brokenLinks)
        EXPECT_NE(report["pgswbroken"].find(peer->url(link.from) + " "), std::string::npos) << link.from;
    for (const auto& anchor : facts.brokenAnchors)
        EXPECT_NE(report["pgswbroken"].find(peer->url(anchor.from) + " "), std::string::npos) << anchor.from;
    // The engine files a moved page under the address it was moved to.
    for (const auto& moved : facts.redirects)
        EXPECT_NE(report["permmoved"].find(peer->url(moved.to) + " Permanently Moved Page"), std::string::npos)
            << moved.to << "\n" << report["permmoved"];
    // The title is shown as the text it is, and none of it as markup.
    EXPECT_NE(report["pgswbroken"].find(peer->url("/products/index.html") +
                                        " Page Has Broken Link /products/discontinued.html " + kTitle + " "),
              std::string::npos)
        << report["pgswbroken"];
    // A web site's orphans cannot be seen by a crawl: that report is empty and says why.
    EXPECT_NE(report["orphans"].find("A crawl over HTTP sees only what links reach: its orphan files are not known."),
              std::string::npos)
        << report["orphans"];

    // Each count is its list's; a crawl over HTTP cannot know the orphans.
    std::set<std::string> pagesWithBrokenLinks;
    for (const auto& link : facts.brokenLinks)
        pagesWithBrokenLinks.insert(link.from);
    for (const auto& anchor : facts.brokenAnchors)
        pagesWithBrokenLinks.insert(anchor.from);
    const std::string pagesCount = "Pages with broken links " + std::to_string(pagesWithBrokenLinks.size());
    for (const char* page : {"summary.html", "problems.html"}) {
        SCOPED_TRACE(page);
        for (const std::string& count : {std::string("Broken links 3"), std::string("Broken anchors 2"), pagesCount,
                                         std::string("Orphan files unknown"), std::string("Permanently moved pages 1"),
                                         std::string("Slow pages 0")})
            EXPECT_NE(text[page].find(count), std::string::npos) << count << "\n" << text[page];
    }
    EXPECT_NE(text["summary.html"].find("Site " + peer->url("/index.html")), std::string::npos);

    // The pages' own links all lead to pages of the set: varlo-scan finds none broken and
    // reaches every page from the summary.
    const auto [status, output] =
        enginetest::RunCommand(std::string(VARLO_SCAN_PROGRAM) + " '" + root + "' --quiet --no-robots");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("broken links:    0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("broken anchors:  0 links\n"), std::string::npos) << output;
    for (const fs::path& page : pages)
        EXPECT_NE(output.find("file://" + page.string() + "\n"), std::string::npos) << page << "\n" << output;

    // Every image and style sheet of the set's pages loads.
    for (const char* page : {"summary.html", "problems.html", "broken.html"}) {
        const auto loads = browser.failedLoads(reports / page);
        ASSERT_TRUE(loads.ran) << page << "\n" << loads.log;
        EXPECT_EQ(loads.failed, std::vector<std::string> {}) << page;
    }

    // A picture of the summary for people to look at.
    const fs::path artifacts = VARLO_TEST_ARTIFACT_DIR;
    fs::create_directories(artifacts);
    const auto shot = browser.screenshot(HeadlessChromium::fileUrl(reports / "summary.html"),
                                         artifacts / "report-summary.png", 1100, 900);
    EXPECT_TRUE(shot.ran) << shot.log;
}

}  // namespace
