// The template reports of a crawled site: the hand-made end-to-end site on a private nginx
// is scanned by the engine server on a private bus; the reporter bound to that engine object
// writes the sentinel report (through the loaded library, as a client asks for it) and the
// paged report set (through the writer itself). Both are opened in headless Chromium: the
// site's known problems stand on the expected pages and the Previous and Next links lead to
// the pages that exist. Screenshots are kept in build/test-artifacts.

#include "HTMLReportOptions.h"
#include "HTMLReporter.h"
#include "Reporter.h"
#include "VaReporterLib.h"

#include "BusTestSupport.h"
#include "CrandleClient.h"
#include "E2eSite.h"
#include "EngineTestSupport.h"
#include "EngineRegistration.h"
#include "HeadlessChromium.h"
#include "NginxPeer.h"
#include "PrivateBus.h"
#include "StartupParameters.h"
#include "TestEnvironment.h"
#include "com/ClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

const fs::path kTemplates = VARLO_TEMPLATE_DIR;
const fs::path kArtifacts = VARLO_TEST_ARTIFACT_DIR;

// The hrefs of every link in an HTML text, in order.
Texts Hrefs(const std::string& html)
{
    Texts hrefs;
    static const std::regex link(R"(<a href ?= ?"([^"]*)\")", std::regex::icase);
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it)
        hrefs.push_back((*it)[1]);
    return hrefs;
}

// The tags of the template language still in a text (upper-case names in angle brackets).
Texts LeftTags(const std::string& html)
{
    Texts tags;
    static const std::regex tag(R"(</?[A-Z][A-Z_]+>|<!--/?[A-Z]+-->)");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it)
        tags.push_back((*it)[0]);
    return tags;
}

// The engine server on a private bus with one engine object that has scanned a site.
class ScannedSite : public ::testing::Test {
protected:
    void Scan(const std::string& plans)
    {
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        ASSERT_EQ(platform::com::RegisterInprocServer(VAREPORTER_LIBRARY), S_OK);
        connection = bustest::RunningConnection();
        engine = std::make_unique<CCrandleClient>(*connection);
        ASSERT_EQ(engine->status(), S_OK);
        ASSERT_EQ(engine->call([&](CCrandleProxy& e) { return e.StartScan(plans); }), S_OK);
        ASSERT_EQ(bustest::WaitForScanStatus(*engine, 3), 3) << "the scan did not complete";
        fs::create_directories(kArtifacts);
    }

    // A reporter as a client makes it, through the class registry, bound to the engine.
    IReporter* BoundReporter()
    {
        void* object = nullptr;
        EXPECT_EQ(platform::com::CoCreateInstance("VaReporter.Reporter", vareporter::IID_IReporter, &object), S_OK);
        auto* reporter = static_cast<IReporter*>(object);
        CScanningObjectRef ref(engine->serverName(), engine->objectPath());
        if (reporter) {
            EXPECT_EQ(reporter->SetScanningObject(&ref), S_OK);
        }
        return reporter;
    }

    void TearDown() override
    {
        engine.reset();
        connection.reset();
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir work;
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<CCrandleClient> engine;
};

// The hand-made end-to-end site served by nginx and crawled over HTTP.
class TemplateReports : public ScannedSite {
protected:
    void SetUp() override
    {
        TStartupParameters params;
        params.start_URI = peer.url("/index.html");
        params.DeriveHomePageType();
        params.num_scanning_threads = 2;
        std::string plans;
        params.WriteXml(plans);
        Scan(plans);
    }

    // The rows of a report as the reporter gives them in the writer's order.
    static std::vector<Texts> Rows(IReporter& reporter, int type)
    {
        std::vector<Texts> rows;
        EXPECT_EQ(reporter.SelectReport2(type, 0, 0, "", 1), S_OK);
        EXPECT_EQ(reporter.EnumReset(), S_OK);
        for (;;) {
            std::vector<ReporterRow> batch;
            if (reporter.EnumNext(50, batch) != S_OK || batch.empty())
                break;
            for (ReporterRow& row : batch)
                rows.push_back(std::move(row.texts));
        }
        return rows;
    }

    std::string address(const std::string& path) { return peer.url(path); }

    loopback::NginxPeer peer {testsupport::e2eSite::peerOptions()};
};

}  // namespace

TEST_F(TemplateReports, TheSentinelReportOfACrawledSiteShowsItsProblemsInABrowser)
{
    IReporter* reporter = BoundReporter();
    ASSERT_NE(reporter, nullptr);
    const auto facts = testsupport::e2eSite::facts();

    // The target's folders do not exist yet; the images come from the shipped templates,
    // whose folder is named without a final separator.
    const fs::path target = work.path() / "reports" / "daily" / "sentinel.htm";
    const std::string images = (kTemplates / "images").string();
    std::int32_t pagesWithErrors = -1;
    ASSERT_EQ(reporter->DoSentinelReport(kTemplates.string(), target.string(), images, pagesWithErrors), S_OK);
    const std::string html = testsupport::readFile(target);

    // The count is the pages holding a broken link or anchor, each once: about, contact,
    // index, products/index.
    std::set<std::string> sources;
    for (const auto& link : facts.brokenLinks)
        sources.insert(link.from);
    for (const auto& link : facts.brokenAnchors)
        sources.insert(link.from);
    EXPECT_EQ(pagesWithErrors, static_cast<int>(sources.size()));
    fs::copy_file(target, kArtifacts / "sentinel-report.htm", fs::copy_options::overwrite_existing);

    // Every tag was replaced: none is left, the orphan link (switched off) is gone.
    EXPECT_EQ(LeftTags(html), Texts {});
    EXPECT_EQ(html.find("orphans.htm"), std::string::npos);
    // The site has no slow pages and no page rules: those sections hold their message in
    // bold, their frame turned white.
    EXPECT_NE(html.find("<strong>No slow downloading pages found on this site.</strong>"), std::string::npos);
    EXPECT_NE(html.find("<strong>No failed Vettics found on this site.</strong>"), std::string::npos);
    EXPECT_NE(html.find("#FFFFFF"), std::string::npos);
    // 24 site-property lines: the scan time is left out; the icons come from the images
    // address.
    const std::string properties = html.substr(html.find("<h2>Site properties</h2>"));
    std::size_t lines = 0;
    for (std::size_t at = properties.find("<tr>"); at != std::string::npos; at = properties.find("<tr>", at + 1))
        ++lines;
    EXPECT_EQ(lines, 24u);
    EXPECT_EQ(html.find("Total scan time"), std::string::npos);
    EXPECT_NE(html.find("<IMG SRC=\"" + images + "/sitepropimage"), std::string::npos);
    // Viruses were not checked: "n/a".
    EXPECT_NE(html.find(">n/a</td>"), std::string::npos);

    testsupport::HeadlessChromium browser;
    ASSERT_TRUE(browser.available()) << browser.whyNot();
    const std::string url = testsupport::HeadlessChromium::fileUrl(target);
    EXPECT_TRUE(browser.screenshot(url, kArtifacts / "sentinel-report.png", 1200, 2400).ran);
    const auto dom = browser.dumpDom(url);
    ASSERT_TRUE(dom.ran) << dom.log;
    // Every image and style sheet of the report loads.
    const auto loads = browser.failedLoads(target);
    ASSERT_TRUE(loads.ran) << loads.log;
    EXPECT_EQ(loads.failed, Texts {});
    // The broken links and the pages that hold them stand in the tables, linked.
    for (const auto& link : facts.brokenLinks)
        EXPECT_NE(dom.output.find(address(link.to)), std::string::npos) << link.to;
    for (const auto& source : sources)
        EXPECT_NE(dom.output.find(address(source)), std::string::npos) << source;

    // Without an images address the header image's tag disappears and the icons are
    // looked for beside the report.
    ASSERT_EQ(reporter->DoSentinelReport(kTemplates.string(), target.string(), "", pagesWithErrors), S_OK);
    const std::string plain = testsupport::readFile(target);
    EXPECT_NE(plain.find("<img src=\"VARLOHeader.jpg\""), std::string::npos);
    EXPECT_NE(plain.find("<IMG SRC=\"images/sitepropimage"), std::string::npos);

    // A templates folder without the sentinel template: E_FAIL, the count untouched, no file.
    pagesWithErrors = -7;
    const fs::path none = work.path() / "none" / "report.htm";
    EXPECT_EQ(reporter->DoSentinelReport((work.path() / "empty").string(), none.string(), "", pagesWithErrors), E_FAIL);
    EXPECT_EQ(pagesWithErrors, -7);
    EXPECT_FALSE(fs::exists(none));

    EXPECT_EQ(reporter->ReleaseScanningObject(), S_OK);
    reporter->Release();
}

TEST_F(TemplateReports, ThePagedSetSpreadsTheRowsOverLinkedPages)
{
    auto* reporter = new CReporter();
    CScanningObjectRef ref(engine->serverName(), engine->objectPath());
    ASSERT_EQ(reporter->SetScanningObject(&ref), S_OK);
    const std::vector<Texts> broken = Rows(*reporter, 39);
    ASSERT_GE(broken.size(), 5u) << "three broken links and two broken anchors";

    const fs::path folder = work.path() / "html";
    fs::create_directories(folder);
    // Files of an older run that the set replaces, and one that is no report of it.
    for (const char* old : {"broken.htm", "broken7.htm", "brokenlinks.htm", "summary.htm"})
        testsupport::writeFile(folder / old, "old");
    testsupport::writeFile(folder / "notes.htm", "mine");

    HTMLReportOptions options;
    options.reportFolder = folder.string();
    options.imagesFolder = (folder / "images").string();
    options.templatesFolder = kTemplates.string();
    options.problemsPerPage = 2;
    std::string mainPage;
    std::vector<std::string> pages {"x", "y", "z", "w"};
    {
        CHTMLReporter writer(reporter, &options);
        EXPECT_EQ(writer.GenerateReports(mainPage, &pages), (folder / "summary.htm").string());
    }
    EXPECT_EQ(mainPage, (folder / "summary.htm").string());
    EXPECT_EQ(pages, (Texts {(folder / "summary.htm").string(), (folder / "problem.htm").string(),
                             (folder / "sitestats.htm").string()}));
    EXPECT_FALSE(fs::exists(folder / "broken7.htm"));
    EXPECT_FALSE(fs::exists(folder / "brokenlinks.htm"));
    EXPECT_EQ(testsupport::readFile(folder / "notes.htm"), "mine");
    EXPECT_TRUE(fs::exists(folder / "images" / "VARLOHeader.jpg"));
    EXPECT_TRUE(fs::exists(folder / "images" / "sitepropimage14.gif"));

    // Two rows a page: page k holds rows 2k-1 and 2k, in the reporter's order.
    const std::size_t pageCount = (broken.size() + 1) / 2;
    testsupport::HeadlessChromium browser;
    ASSERT_TRUE(browser.available()) << browser.whyNot();
    for (std::size_t k = 1; k <= pageCount; ++k) {
        const std::string name = k == 1 ? "broken.htm" : "broken" + std::to_string(k) + ".htm";
        ASSERT_TRUE(fs::exists(folder / name)) << name;
        const std::string html = testsupport::readFile(folder / name);
        EXPECT_EQ(LeftTags(html), Texts {}) << name;
        const auto dom = browser.dumpDom(testsupport::HeadlessChromium::fileUrl(folder / name));
        ASSERT_TRUE(dom.ran) << dom.log;
        const std::string text = testsupport::HeadlessChromium::textOf(dom.output);
        EXPECT_NE(text.find("Page " + std::to_string(k) + " of " + std::to_string(pageCount)), std::string::npos)
            << name;
        for (std::size_t row = 0; row < broken.size(); ++row) {
            // Each row's address stands on its own page and on no other.
            const std::string& path = broken[row].front();
            EXPECT_EQ(text.find(path) != std::string::npos, row / 2 == k - 1) << name << " row " << row << " " << path;
        }
        // Previous and Next lead to the pages beside it, and those exist.
        Texts expected;
        if (k > 1)
            expected.push_back(k == 2 ? "broken.htm" : "broken" + std::to_string(k - 1) + ".htm");
        if (k < pageCount)
            expected.push_back("broken" + std::to_string(k + 1) + ".htm");
        Texts paging;
        for (const std::string& href : Hrefs(html))
            if (href.starts_with("broken"))
                paging.push_back(href);
        EXPECT_EQ(paging, expected) << name;
        for (const std::string& href : paging)
            EXPECT_TRUE(fs::exists(folder / href)) << href;
        if (k == 1) {
            EXPECT_TRUE(browser.screenshot(testsupport::HeadlessChromium::fileUrl(folder / name),
                                           kArtifacts / "paged-report-first-page.png")
                            .ran);
        }
    }
    EXPECT_FALSE(fs::exists(folder / ("broken" + std::to_string(pageCount + 1) + ".htm")));

    // The summary, the set's main page, links the reports that were written; the problems
    // page counts them.
    EXPECT_TRUE(browser.screenshot(testsupport::HeadlessChromium::fileUrl(folder / "summary.htm"),
                                   kArtifacts / "paged-report-summary.png")
                    .ran);
    const std::string summary = testsupport::readFile(folder / "summary.htm");
    EXPECT_EQ(LeftTags(summary), Texts {});
    EXPECT_NE(summary.find("href = \"broken.htm\""), std::string::npos);
    EXPECT_NE(summary.find("href = \"problem.htm\""), std::string::npos);
    EXPECT_EQ(LeftTags(testsupport::readFile(folder / "problem.htm")), Texts {});
    const std::string site = testsupport::readFile(folder / "sitestats.htm");
    EXPECT_EQ(LeftTags(site), Texts {});
    EXPECT_NE(site.find("Total scan time"), std::string::npos);

    // All rows on one page: grey "Previous Next" and no second file. A report without rows:
    // the page head, its message in bold and the page foot.
    options.problemsPerPage = static_cast<int>(broken.size());
    {
        CHTMLReporter writer(reporter, &options);
        writer.GenerateReports(mainPage);
    }
    const std::string single = testsupport::readFile(folder / "broken.htm");
    EXPECT_NE(single.find("<font color=#808080>Previous Next</font>"), std::string::npos);
    EXPECT_NE(single.find("Page 1 of 1"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "broken2.htm"));
    const std::string vettics = testsupport::readFile(folder / "vettic.htm");
    EXPECT_NE(vettics.find("<strong>No failed Vettics found on this site.</strong>"), std::string::npos);
    EXPECT_EQ(vettics.find("<!--HEADVETTIC-->"), std::string::npos);

    reporter->ReleaseScanningObject();
    reporter->Release();
}

// A local site whose folder name is markup: the site's address reaches the report only as
// text (the site link, the property lines), never as markup.
TEST_F(ScannedSite, SiteTextsEnterTheSentinelReportEscaped)
{
    const fs::path site = work.path() / "we<i>rd & 'quoted' site";
    fs::create_directories(site);
    testsupport::writeFile(site / "index.html",
                           "<html><body><a href=\"gone.html\">gone</a> <a href=\"ok.html\">ok</a></body></html>");
    testsupport::writeFile(site / "ok.html", "<html><body>ok</body></html>");
    Scan(enginetest::LocalScanPlans(site));
    IReporter* reporter = BoundReporter();
    ASSERT_NE(reporter, nullptr);

    const fs::path target = work.path() / "report.htm";
    std::int32_t pages = 0;
    ASSERT_EQ(reporter->DoSentinelReport(kTemplates.string(), target.string(), "", pages), S_OK);
    EXPECT_EQ(pages, 1);
    const std::string html = testsupport::readFile(target);
    EXPECT_EQ(html.find("we<i>"), std::string::npos);
    EXPECT_EQ(html.find("'quoted'"), std::string::npos);
    EXPECT_NE(html.find("we&#60;i&#62;rd &#38; &#39;quoted&#39; site"), std::string::npos);

    testsupport::HeadlessChromium browser;
    ASSERT_TRUE(browser.available()) << browser.whyNot();
    const auto dom = browser.dumpDom(testsupport::HeadlessChromium::fileUrl(target));
    ASSERT_TRUE(dom.ran) << dom.log;
    EXPECT_EQ(dom.output.find("<i>"), std::string::npos);
    EXPECT_NE(testsupport::HeadlessChromium::textOf(dom.output).find("we<i>rd & 'quoted' site"), std::string::npos);

    EXPECT_EQ(reporter->ReleaseScanningObject(), S_OK);
    reporter->Release();
}
