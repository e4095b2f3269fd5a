// The engine object's plain-text problem report without the bus: the report of a fixture
// site's map against a golden text made from the fixture's known problems, for a local
// folder (code 104 with every kind of list), a web site (moved pages, never orphans), a clean
// site (103) and a site that cannot be reached or whose home page is broken (100); the
// display switches; and the file names a report refuses, leaving what was there untouched.

#include "Crandle.h"
#include "EngineTestSupport.h"
#include "ReportTestSupport.h"

#include "AssertionNode.h"
#include "DateText.h"
#include "EventCodes.h"
#include "NginxPeer.h"
#include "StartupParameters.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <set>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using R = CAssertionNode;
using reporttest::LocalParams;
using reporttest::Scan;
using reporttest::WebParams;

// A generated site written to root: pages, links to missing pages and missing images,
// orphan pages, and images, each shown twice.
testsupport::FixtureSite WriteFixture(const fs::path& root, std::size_t pages, std::size_t brokenLinks,
                                      std::size_t brokenImages, std::size_t orphans, std::size_t images = 8,
                                      std::size_t brokenAnchors = 5)
{
    testsupport::FixtureSiteOptions options;
    options.pages = pages;
    options.brokenLinks = brokenLinks;
    options.brokenImages = brokenImages;
    options.orphans = orphans;
    options.images = images;
    options.imagesPerPage = 2;
    options.brokenAnchors = brokenAnchors;
    testsupport::FixtureSite fixture(options);
    fixture.write(root);
    return fixture;
}

// Adds the links before the end of the page's body.
void AddLinks(const fs::path& page, const std::string& links)
{
    std::string text = testsupport::readFile(page);
    text.insert(text.find("</body>"), links);
    testsupport::writeFile(page, text);
}

// A page of exactly the given size, with no contained objects.
void WritePageOfSize(const fs::path& path, std::size_t bytes)
{
    const std::string head = "<html><body><p>";
    const std::string tail = "</p></body></html>";
    testsupport::writeFile(path, head + std::string(bytes - head.size() - tail.size(), 'x') + tail);
}

// The golden report: the header of the code, then the sections as given.
struct Golden {
    int code = 0;
    std::string sections;

    void section(const std::string& title, const std::vector<std::string>& lines)
    {
        if (lines.empty())
            return;
        sections += "\r\n" + title + "\r\n";
        for (const std::string& line : lines)
            sections += "\t" + line + "\r\n";
    }

    std::string text(const std::string& now) const
    {
        const char* phrase = code == 100 ? "Failed to start at" : "Completed at";
        const char* word = code == 100 ? "Failure" : code == 103 ? "Pass" : "Warning";
        const char* message = code == 100   ? "Could not connect to the server."
                              : code == 103 ? "No problems were detected."
                                            : "The following problems were detected:";
        return std::string("Scan Status: ") + phrase + " " + now + "\r\n     Result: " + word + "\r\n             " +
               message + "\r\n" + sections;
    }
};

// "page -- refers to link" of each broken link and "page -- refers to page#name" of each
// broken anchor of the facts, below base, by page and link.
std::vector<std::string> BrokenLines(const std::string& base, std::set<testsupport::FixtureLink> links,
                                     const std::vector<testsupport::FixtureAnchorLink>& anchors = {})
{
    std::set<std::pair<std::string, std::string>> pairs;
    for (const auto& link : links)
        pairs.emplace(base + link.from, base + link.to);
    for (const auto& anchor : anchors)
        pairs.emplace(base + anchor.from, base + anchor.to + "#" + anchor.anchor);
    std::vector<std::string> lines;
    for (const auto& [page, link] : pairs)
        lines.push_back(page + " -- refers to " + link);
    return lines;
}

std::string NowText() { return FormatDateTimeText(std::time(nullptr), 1, 2, false); }

class ProblemReport : public ::testing::Test {
protected:
    // Generates the report into the work folder and checks it against the golden text; the
    // header's time is that of the call.
    void expectReport(CCrandle& engine, const Golden& golden)
    {
        const fs::path file = work.path() / "report.txt";
        int code = -1;
        const std::string before = NowText();
        ASSERT_EQ(engine.GenerateReports(file.string(), code), S_OK);
        const std::string after = NowText();
        EXPECT_EQ(code, golden.code);
        const std::string text = testsupport::readFile(file);
        EXPECT_TRUE(text == golden.text(before) || text == golden.text(after)) << text << "\nwanted\n"
                                                                                << golden.text(after);
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir site;
    testsupport::TempDir work;
};

// A local folder with broken internal and external links (one linked twice from the same
// page), orphans, slow pages around the threshold and failed page rules, one site-wide.
TEST_F(ProblemReport, ALocalSiteListsEveryKindOfProblemUnderTheWarningHeader)
{
    const testsupport::FixtureSite fixture = WriteFixture(site.path(), 10, 3, 1, 2);
    const testsupport::FixtureFacts& facts = fixture.facts();
    // A closed port of this computer: the external link is refused at once.
    const std::string external = "http://127.0.0.1:9/nothing.html";
    AddLinks(site.path() / "index.html", "<a href=\"twice.html\">1</a><a href=\"twice.html\">2</a>"
                                         "<a href=\"" + external + "\">x</a><a href=\"big.html\">b</a>"
                                         "<a href=\"bigger.html\">b</a><a href=\"even.html\">e</a>");
    // At 28.8 kbit/s a page takes bytes * 10 / 23040 seconds; the threshold is 5 seconds.
    WritePageOfSize(site.path() / "big.html", 15000);     // 6.5 s: listed as 7
    WritePageOfSize(site.path() / "bigger.html", 30000);  // 13.02 s: listed first, as 14
    WritePageOfSize(site.path() / "even.html", 11520);    // exactly 5 s: not listed

    TStartupParameters params = LocalParams(site.path());
    params.slow_threshold = 5;
    const auto rule = [](const std::string& name, std::uint32_t flags, const std::string& target,
                         const std::string& page) { return "\r\f" + name + "\f" + std::to_string(flags) + "\f" + target + "\f" + page; };
    params.page_rules = rule("welcome", R::kContentText | R::kMustBePresent, "welcome aboard", "/index.html") +
                        rule("no x in tags", R::kContentMarkup | R::kCaseSensitive, "body", "/big.html") +
                        rule("no big words", R::kSiteWide | R::kContentText, "xxxxxxxxxx", "");
    CCrandle engine;
    Scan(engine, params);

    const std::string base = "file://" + site.path().string();
    std::set<testsupport::FixtureLink> broken(facts.brokenLinks.begin(), facts.brokenLinks.end());
    broken.insert({"/index.html", "/twice.html"});
    std::vector<std::string> orphans;
    for (const std::string& orphan : facts.orphans)
        orphans.push_back(base + orphan);
    Golden golden;
    golden.code = 104;
    ASSERT_FALSE(facts.brokenAnchors.empty());
    golden.section("Pages with Broken Internal Links", BrokenLines(base, broken, facts.brokenAnchors));
    golden.section("Pages with Broken External Links", {base + "/index.html -- refers to " + external});
    golden.section("Orphan Files", orphans);
    // The site-wide rule fails on the three big pages; its copies there carry "  GLOBAL".
    golden.section("Failed Vettics", {base + "/big.html -- Absence Of Display Text \"xxxxxxxxxx\"  GLOBAL",
                                      base + "/big.html -- Absence Of Tag Text (Case Sensitive) \"body\"",
                                      base + "/bigger.html -- Absence Of Display Text \"xxxxxxxxxx\"  GLOBAL",
                                      base + "/even.html -- Absence Of Display Text \"xxxxxxxxxx\"  GLOBAL",
                                      base + "/index.html -- Presence Of Display Text \"welcome aboard\""});
    golden.section("Slow Downloading Pages (threshold 5 seconds)",
                   {base + "/bigger.html - 14 sec. to download", base + "/big.html - 7 sec. to download"});
    expectReport(engine, golden);

    // A second report is made afresh from the switches of that moment: with every switch but
    // the orphans' off, only the orphans are left.
    ASSERT_EQ(engine.SetXScanSettings("<scan_parameters><display_broken_internal>0</display_broken_internal>"
                                      "<display_broken_external>0</display_broken_external>"
                                      "<display_slow_pages>0</display_slow_pages>"
                                      "<display_assertions>0</display_assertions></scan_parameters>"),
              S_OK);
    Golden orphansOnly;
    orphansOnly.code = 104;
    orphansOnly.section("Orphan Files", orphans);
    expectReport(engine, orphansOnly);
    ASSERT_EQ(engine.SetXScanSettings("<scan_parameters><display_orphans>0</display_orphans></scan_parameters>"), S_OK);
    expectReport(engine, Golden {103, ""});
}

// Over http a redirect is a moved page, and orphans are never listed: the scan cannot see
// the files nothing links to.
TEST_F(ProblemReport, AWebSiteListsMovedPagesAndNoOrphans)
{
    const testsupport::FixtureSite fixture = WriteFixture(site.path(), 8, 2, 0, 1);
    AddLinks(site.path() / "index.html", "<a href=\"old.html\">old</a>");
    testsupport::writeFile(site.path() / "moved-here.html", "<html><body>moved</body></html>");
    loopback::NginxPeer::Options peerOptions;
    peerOptions.root = site.path();
    peerOptions.locations.push_back(loopback::NginxPeer::redirect("/old.html", "/moved-here.html"));
    loopback::NginxPeer peer(peerOptions);
    CCrandle engine;
    Scan(engine, WebParams(peer));

    const std::string base = peer.baseUrl();
    const auto& facts = fixture.facts();
    Golden golden;
    golden.code = 104;
    golden.section("Pages with Broken Internal Links",
                   BrokenLines(base, {facts.brokenLinks.begin(), facts.brokenLinks.end()}, facts.brokenAnchors));
    // The node that answered 301 carries the address the page moved to.
    golden.section("Permanently Moved Pages", {base + "/moved-here.html"});
    expectReport(engine, golden);
}

// A site without problems gives the three header lines alone; one whose home page is broken
// or that cannot be reached at all gives the failure header alone.
TEST_F(ProblemReport, ACleanSitePassesAndAnUnreachableOneFails)
{
    // Two images, both shown: no file is an orphan.
    WriteFixture(site.path(), 6, 0, 0, 0, 2, 0);
    {
        CCrandle engine;
        Scan(engine, LocalParams(site.path()));
        expectReport(engine, Golden {103, ""});
    }
    {
        // The web server answers, but not with the home page.
        testsupport::TempDir empty;
        testsupport::writeFile(empty.path() / "other.html", "<html><body>other</body></html>");
        loopback::NginxPeer::Options peerOptions;
        peerOptions.root = empty.path();
        loopback::NginxPeer peer(peerOptions);
        CCrandle engine;
        Scan(engine, WebParams(peer));
        expectReport(engine, Golden {100, ""});
    }
    {
        // Nothing listens there: the scan ends without having fetched the home page.
        TStartupParameters params;
        params.start_URI = "http://127.0.0.1:9/index.html";
        params.site_root = "http://127.0.0.1:9/";
        params.home_page_type = TStartupParameters::kHttpSite;
        CCrandle engine;
        Scan(engine, params);
        expectReport(engine, Golden {100, ""});
    }
}

// Names that are no plain file the user may write are refused before anything is read or
// written: the call fails with code 0 (never a "Pass") and what the name points at stays as
// it was. A symbolic link to a file is followed and stays a link.
TEST_F(ProblemReport, NamesThatAreNoWritablePlainFileAreRefused)
{
    WriteFixture(site.path(), 3, 1, 0, 1);
    CCrandle engine;
    int code = -1;
    EXPECT_EQ(engine.GenerateReports((work.path() / "r.txt").string(), code), E_FAIL) << "no site manager";
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(fs::exists(work.path() / "r.txt"));
    Scan(engine, LocalParams(site.path()));

    const fs::path fifo = work.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = work.path() / "folder";
    fs::create_directory(folder);
    const struct {
        const char* what;
        std::string name;
    } refused[] = {
        {"empty", ""},
        {"relative", "report.txt"},
        {"device", "/dev/null"},
        {"fifo", fifo.string()},
        {"folder", folder.string()},
        {"folder with a slash", folder.string() + "/"},
        {"missing folder", (work.path() / "nowhere" / "r.txt").string()},
        {"below a file", (work.path() / "plain" / "r.txt").string()},
    };
    testsupport::writeFile(work.path() / "plain", "keep me");
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        code = -1;
        EXPECT_EQ(engine.GenerateReports(c.name, code), E_FAIL);
        EXPECT_EQ(code, 0);
    }
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(fs::exists(work.path() / "nowhere"));
    EXPECT_EQ(testsupport::readFile(work.path() / "plain"), "keep me");
    for (const fs::directory_entry& entry : fs::directory_iterator(work.path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file stayed behind";

    // An existing report is replaced whole; a link to it is followed and kept.
    const fs::path report = work.path() / "old.txt";
    testsupport::writeFile(report, std::string(100000, 'o'));
    const fs::path link = work.path() / "link.txt";
    fs::create_symlink(report, link);
    ASSERT_EQ(engine.GenerateReports(link.string(), code), S_OK);
    EXPECT_EQ(code, 104);
    EXPECT_TRUE(fs::is_symlink(link));
    const std::string text = testsupport::readFile(report);
    EXPECT_EQ(text.rfind("Scan Status: Completed at ", 0), 0u);
    EXPECT_EQ(text.find('o' + std::string(20, 'o')), std::string::npos);
}

// A report that cannot be written whole (here the file-size limit of the process stops it)
// fails with code 0, and the report that was there stays as it was, with no temporary file
// left beside it.
TEST_F(ProblemReport, AReportThatCannotBeWrittenWholeLeavesThePreviousOne)
{
    WriteFixture(site.path(), 10, 3, 1, 2);
    CCrandle engine;
    Scan(engine, LocalParams(site.path()));
    const fs::path report = work.path() / "report.txt";
    testsupport::writeFile(report, "the report of yesterday");

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int code = -1;
    const HRESULT result = engine.GenerateReports(report.string(), code);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testsupport::readFile(report), "the report of yesterday");
    for (const fs::directory_entry& entry : fs::directory_iterator(work.path()))
        EXPECT_EQ(entry.path().filename(), "report.txt");
    // With room again the report is written.
    EXPECT_EQ(engine.GenerateReports(report.string(), code), S_OK);
    EXPECT_EQ(code, 104);
}

}  // namespace
