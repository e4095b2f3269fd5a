// One site, one answer: the end-to-end site (a redirect, broken links, good and broken
// anchors, frames) scanned again and again with one, three and eight workers while busy
// threads keep every processor loaded. The text report and every page of the HTML report
// set the program writes must come out the same each time, the scan's date aside.

#include "ProgramRun.h"
#include "ScanTestSupport.h"

#include "E2eSite.h"
#include "ElementKinds.h"
#include "Filter.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "NginxPeer.h"
#include "ScanFindings.h"
#include "TestEnvironment.h"
#include "Uri.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace scantest;

// Threads that spin for the life of the object, one per processor: the workers of a scan
// are then preempted at arbitrary points, as on a busy machine.
class CpuBurners {
public:
    CpuBurners()
    {
        const unsigned count = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                volatile std::uint64_t sink = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    sink = sink + 1;
            });
    }
    ~CpuBurners()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop {false};
    std::vector<std::thread> m_threads;
};

// How many times each check scans: a few in the suite, more when VARLO_DETERMINISM_RUNS says
// (tools/determinism asks for thirty on a machine it loads with busy processes).
int RunsOr(int suiteRuns)
{
    const char* runs = std::getenv("VARLO_DETERMINISM_RUNS");
    const int asked = runs ? std::atoi(runs) : 0;
    return asked > 0 ? asked : suiteRuns;
}

// The dates and times the reports print ("12/15/2026 09:41:07 AM", "Tue Dec 15 ...").
std::string withoutDates(const std::string& text)
{
    static const std::regex dates(
        R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} +\d{1,2} \d{1,2}:\d{2}:\d{2} \d{4}|)"
        R"(\d{1,4}[/.-]\d{1,2}[/.-]\d{2,4}|\d{1,2}:\d{2}(:\d{2})?( ?[AP]M)?)");
    return std::regex_replace(text, dates, "<date>");
}

// Every file of a report folder by its path in the folder.
std::map<std::string, std::string> reportSetOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] =
                withoutDates(testsupport::readFile(entry.path()));
    }
    return files;
}

struct Reports {
    std::string text;
    std::map<std::string, std::string> html;
};

// One run of the program: the scan, its text report and its HTML report set.
Reports scanAndReport(const std::string& start, int workers, const testsupport::TempDir& dir)
{
    Reports reports;
    const fs::path folder = dir / "report";
    fs::remove_all(folder);
    ProgramRun scan(dir, {start, "--workers", std::to_string(workers), "--quiet", "--report", folder.string(),
                          "--template-dir", VARLO_TEMPLATE_DIR});
    EXPECT_EQ(scan.exitCode(), 0) << scan.err();
    reports.text = withoutDates(scan.out());
    if (fs::exists(folder))
        reports.html = reportSetOf(folder);
    return reports;
}

// The first difference of two report sets, for the failure message.
std::string firstDifference(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b)
{
    for (const auto& [name, text] : a) {
        const auto other = b.find(name);
        if (other == b.end())
            return name + " is missing";
        if (other->second != text) {
            const auto at = std::mismatch(text.begin(), text.end(), other->second.begin(), other->second.end());
            const std::size_t offset = static_cast<std::size_t>(at.first - text.begin());
            const std::size_t from = offset > 80 ? offset - 80 : 0;
            return name + " differs at " + std::to_string(offset) + ":\n" + text.substr(from, 200) + "\n---\n" +
                   other->second.substr(from, 200);
        }
    }
    return b.size() != a.size() ? "another file count" : "";
}

TEST(ScanDeterminism, EveryScanOfTheSiteGivesTheSameTextReportAndReportSet)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    const std::string start = peer.url(testsupport::e2eSite::facts().startPage);
    const int runs = RunsOr(6);

    // The answer of one quiet scan with one worker is the one every other scan must give.
    const Reports expected = scanAndReport(start, 1, dir);
    ASSERT_FALSE(expected.text.empty());
    ASSERT_TRUE(expected.html.contains("summary.html"));
    // The report shows the moved page under its address, never with a link's fragment.
    ASSERT_TRUE(expected.html.contains("permmoved.html"));
    EXPECT_EQ(expected.html.at("permmoved.html").find(".html#"), std::string::npos)
        << expected.html.at("permmoved.html");

    const CpuBurners burners;
    for (const int workers : {1, 3, 8}) {
        for (int run = 0; run < runs; ++run) {
            const Reports got = scanAndReport(start, workers, dir);
            ASSERT_EQ(got.text, expected.text) << workers << " workers, run " << run;
            ASSERT_EQ(got.html.size(), expected.html.size()) << workers << " workers, run " << run;
            ASSERT_TRUE(got.html == expected.html)
                << workers << " workers, run " << run << ": " << firstDifference(expected.html, got.html);
        }
    }
    std::printf("%d scans each with 1, 3 and 8 workers: the text report and the %zu files of the HTML report set "
                "were the same every time\n",
                runs, expected.html.size());
}

// A site whose start page links every page twice, directly and through an address that the
// server moves permanently to it (/moved/pN.html answers 301 with /pN.html), in an order
// that alternates; each page links two moved addresses of other pages. Workers then meet a
// redirect to a page another worker is fetching, has finished or has not reached yet.
void writeMovedSite(const fs::path& root, int pages)
{
    std::string index = "<html><body>";
    for (int n = 0; n < pages; ++n) {
        const std::string direct = "<a href=\"/p" + std::to_string(n) + ".html\">p</a>";
        const std::string moved = "<a href=\"/moved/p" + std::to_string(n) + ".html\">m</a>";
        index += n % 2 ? direct + moved : moved + direct;
    }
    testsupport::writeFile(root / "index.html", index + "</body></html>");
    for (int n = 0; n < pages; ++n) {
        const std::string next = std::to_string((n + 1) % pages);
        const std::string after = std::to_string((n + 7) % pages);
        testsupport::writeFile(root / ("p" + std::to_string(n) + ".html"),
                               "<html><body><a href=\"/index.html\">i</a><a href=\"/moved/p" + next +
                                   ".html\">n</a><a href=\"moved/p" + after + ".html\">a</a></body></html>");
    }
}

TEST(ScanDeterminism, EveryPageMovedToAnAddressAlsoLinkedIsListedOnceAndItsTargetFinished)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    constexpr int kPages = 60;
    const int runs = RunsOr(20);
    writeMovedSite(dir.path(), kPages);
    loopback::NginxPeer::Options options;
    options.root = dir.path();
    options.locations.push_back({"~ ^/moved/(.*)$", {"return 301 /$1"}, {}});
    loopback::NginxPeer peer(options);
    const std::string base = peer.baseUrl();
    std::vector<std::string> targets;
    for (int n = 0; n < kPages; ++n)
        targets.push_back("/p" + std::to_string(n) + ".html");
    std::sort(targets.begin(), targets.end());

    const CpuBurners burners;
    for (int run = 0; run < runs; ++run) {
        FinishedScan scan = runScan(planFor(peer.url("/index.html"), 8));
        ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed) << "run " << run;
        CSiteManager& manager = scan.session->manager();
        CGraphNodePtrList moved;
        manager.moved_nodes_of(moved, CFilter(CFilter::kAnyState, CFilter::kAnyPlace));
        std::vector<std::string> listed;
        for (const CGraphNode* node : moved)
            listed.push_back(node->element.m_pURI->fullOriginal());
        ASSERT_EQ(pathsOf(listed, base), targets) << "run " << run;
        for (const std::string& target : targets)
            ASSERT_EQ(manager.CheckLinkStatus(base + target), kLinkValid) << target << ", run " << run;
        EXPECT_TRUE(scan.findings.brokenLinks.empty()) << "run " << run;
    }
}

// A site whose short way to c.html is an anchored link, whose deepest file is b.html's
// picture (level 4: index.html, a.html, b.html, then the picture), and whose orphan.html,
// linked from nowhere, links a page of its own. A folder scan finds the orphans in the
// folder and parses them after the crawl; over HTTP they stay unknown. The Levels figure is
// the deepest level from the start page either way, whatever the workers.
TEST(ScanDeterminism, LevelsAreTheDeepestLinkDistanceAsAFolderAndOverHttp)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    const fs::path root = dir.path() / "www";
    fs::create_directories(root);
    const std::map<std::string, std::string> pages {
        {"index.html", R"(<a href="a.html">a</a><a href="c.html#part">c</a>)"},
        {"a.html", R"(<a href="b.html">b</a>)"},
        {"b.html", R"(<a href="c.html">c</a><img src="b.gif">)"},
        {"c.html", R"(<p id="part">c</p>)"},
        {"orphan.html", R"(<a href="lost.html">lost</a>)"},
        {"lost.html", R"(<a href="index.html">home</a>)"},
    };
    for (const auto& [name, body] : pages)
        testsupport::writeFile(root / name, "<html><body>" + body + "</body></html>");
    testsupport::writeFile(root / "b.gif", "GIF89a");
    loopback::NginxPeer::Options options;
    options.root = root;
    loopback::NginxPeer peer(options);

    const CpuBurners burners;
    for (const std::string& start : {(root / "index.html").string(), peer.url("/index.html")}) {
        for (const int workers : {1, 8}) {
            for (int run = 0, runs = RunsOr(3); run < runs; ++run) {
                FinishedScan scan = runScan(planFor(start, workers));
                ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed) << start;
                ASSERT_EQ(scan.session->manager().current_level_of(), 4)
                    << start << ", " << workers << " workers, run " << run;
            }
        }
    }
}

}  // namespace

// The site map's XML export of the end-to-end site: every run with eight workers on a loaded
// machine writes the same document (its parameters name the workers, so one worker's differs).
TEST(ScanDeterminism, TheSiteMapXmlExportIsTheSameWhateverTheWorkers)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    const std::string start = peer.url(testsupport::e2eSite::facts().startPage);
    const auto exported = [&](int workers) {
        FinishedScan scan = runScan(planFor(start, workers));
        EXPECT_EQ(scan.outcome, CScanSession::Outcome::Completed);
        const fs::path file = dir / "map.xml";
        EXPECT_TRUE(scan.session->manager().SerializeToXml(file.string(), false));
        return withoutDates(testsupport::readFile(file));
    };
    const std::string expected = exported(8);
    ASSERT_NE(expected.find("<InAnchors>"), std::string::npos);

    const CpuBurners burners;
    for (int run = 0, runs = RunsOr(10); run < runs; ++run) {
        const std::string got = exported(8);
        ASSERT_TRUE(got == expected) << "run " << run << ": "
                                     << firstDifference({{"map.xml", expected}}, {{"map.xml", got}});
    }
}
