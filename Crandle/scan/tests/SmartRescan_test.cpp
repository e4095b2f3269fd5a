// Smart rescan of a stored site map against a site served by nginx from a temporary
// folder that the test changes between rescans: after each change the rescanned map must
// equal a full fresh scan of the changed site, node by node, and a site that did not change
// must be answered from the servers' dates alone (HEAD requests, no page fetched again).

#include "ProgramRun.h"
#include "RescanSession.h"
#include "ScanTestSupport.h"
#include "SiteMapDescription.h"

#include "EventCodes.h"
#include "FixtureSite.h"
#include "Filter.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "NginxPeer.h"
#include "SiteMapFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <thread>

namespace {

using namespace scantest;
namespace fs = std::filesystem;

const char* const kGif = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";

std::string page(const std::string& title, const std::string& body)
{
    return "<html><head><title>" + title + "</title></head><body>\n" + body + "\n</body></html>\n";
}

// The site in its first state: a home page linking every page, one link to a missing page
// (old.html), links with fragments into b.html and c.html, and an image.
void writeFirstSite(const fs::path& root)
{
    testsupport::writeFile(root / "index.html",
                           page("Home", "<a href=\"a.html\">A</a> <a href=\"b.html\">B</a> <a href=\"c.html#sec\">C</a>"
                                        " <a href=\"d.html\">D</a> <a href=\"old.html\">Old</a> <img src=\"logo.gif\">"));
    testsupport::writeFile(root / "a.html", page("A", "<a href=\"index.html\">Home</a> <a href=\"b.html#part\">Part</a>"));
    testsupport::writeFile(root / "b.html", page("B", "<h2 id=\"part\">Part</h2> <a href=\"e.html\">E</a>"));
    testsupport::writeFile(root / "c.html", page("C", "<p id=\"sec\">Section</p> <a href=\"index.html\">Home</a>"));
    testsupport::writeFile(root / "d.html", page("D", "Nothing to follow."));
    testsupport::writeFile(root / "e.html", page("E", "The end."));
    testsupport::writeFile(root / "logo.gif", std::string(kGif, 43));
}

std::size_t countMethod(const std::vector<std::string>& lines, const std::string& method)
{
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(" " + method + " ") != std::string::npos;
    }));
}

class SmartRescan : public ::testing::Test {
protected:
    SmartRescan() : peer(options()) {}

    loopback::NginxPeer::Options options()
    {
        writeFirstSite(site.path());
        loopback::NginxPeer::Options result;
        result.root = site.path();
        return result;
    }

    // Writes a page of the site with a modification time later than any before, so that
    // the server's one-second dates tell the change.
    void change(const std::string& name, const std::string& content)
    {
        const fs::path file = site.path() / name;
        testsupport::writeFile(file, content);
        m_clock += std::chrono::seconds(10);
        fs::last_write_time(file, m_clock);
    }

    std::vector<std::uint8_t> store(CSiteManager& manager)
    {
        std::vector<std::uint8_t> bytes;
        std::string error;
        EXPECT_EQ(StoreSiteMapBytes(manager, bytes, error), S_OK) << error;
        return bytes;
    }

    // The access-log lines from `from` on, once they hold `heads` HEAD requests and `gets`
    // GET requests (nginx writes a line after its response, so it may lag behind).
    std::vector<std::string> logFrom(std::size_t from, std::size_t heads, std::size_t gets)
    {
        std::vector<std::string> lines;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::vector<std::string> all = peer.accessLog();
            lines.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
            if (countMethod(lines, "HEAD") >= heads && countMethod(lines, "GET") >= gets)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return lines;
    }

    // Runs a rescan of the stored map to its end; the events it fired in events. `loaded`
    // is called between the load and the start.
    std::unique_ptr<CRescanSession> rescanOf(const std::vector<std::uint8_t>& map, std::vector<int>& events,
                                             const std::function<void(CRescanSession&)>& loaded = {})
    {
        auto rescan = std::make_unique<CRescanSession>();
        std::string message;
        EXPECT_TRUE(rescan->load(map, message)) << message;
        if (!message.empty())
            return nullptr;
        if (loaded)
            loaded(*rescan);
        EXPECT_TRUE(rescan->start(message)) << message;
        CScanSession::WaitOptions options;
        options.limit = kScanPatience;
        EXPECT_EQ(rescan->wait(options), CScanSession::Outcome::Completed);
        rescan->engine().flushEvents();
        events = rescan->engine().log().events();
        return rescan;
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir site;
    loopback::NginxPeer peer;
    fs::file_time_type m_clock = fs::file_time_type::clock::now();
};

// The nodes a rescan asks the server about: internal, verified, not of a frame kind.
std::size_t checkedNodes(CSiteManager& manager)
{
    CGraphNodePtrList nodes;
    CFilter filter(CFilter::kAnyState, CFilter::kInternalOnly);
    for (const std::int32_t kind : {9, 17, 20, 21, 22})
        filter.exclude_kind(kind);
    manager.all_nodes_of(nodes, filter, false);
    return static_cast<std::size_t>(std::count_if(nodes.begin(), nodes.end(), [](const CGraphNode* node) {
        return node->element.m_nLinkState != kLinkNotVerified;
    }));
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

TEST_F(SmartRescan, RescannedMapEqualsAFreshScanAfterEachChangeOfTheSite)
{
    const std::string start = peer.url("/index.html");
    FinishedScan first = runScan(planFor(start, 4));
    ASSERT_EQ(first.outcome, CScanSession::Outcome::Completed);
    std::vector<std::uint8_t> map = store(first.session->manager());
    first.session.reset();

    struct Step {
        const char* name;
        std::function<void()> change;
        // What the fresh scan of the changed site shows, so that the change is seen.
        std::function<void(const ScanFindings&)> check;
    };
    const auto broken = [this](const ScanFindings& findings) {
        std::vector<std::string> urls;
        for (const auto& link : findings.brokenLinks)
            urls.push_back(pathOf(link.url, peer.baseUrl()));
        std::sort(urls.begin(), urls.end());
        return urls;
    };
    const std::vector<Step> steps = {
        {"nothing changed", [] {}, [&](const ScanFindings& f) { EXPECT_EQ(broken(f), std::vector<std::string> {"/old.html"}); }},
        {"one page edited",
         [&] { change("d.html", page("D again", "Now with a link to <a href=\"e.html\">E</a>.")); },
         [&](const ScanFindings& f) { EXPECT_TRUE(contains(f.pages, peer.url("/d.html"))); }},
        {"one page removed", [&] { fs::remove(site.path() / "c.html"); },
         [&](const ScanFindings& f) {
             EXPECT_EQ(broken(f), (std::vector<std::string> {"/c.html", "/old.html"}));
         }},
        {"one page added",
         [&] {
             change("f.html", page("F", "New page, back <a href=\"index.html\">home</a>."));
             change("a.html", page("A", "<a href=\"index.html\">Home</a> <a href=\"b.html#part\">Part</a> "
                                        "<a href=\"f.html\">F</a>"));
         },
         [&](const ScanFindings& f) { EXPECT_TRUE(contains(f.pages, peer.url("/f.html"))); }},
        {"one link broken", [&] { change("e.html", page("E", "The end, and <a href=\"nothere.html\">a gap</a>.")); },
         [&](const ScanFindings& f) {
             EXPECT_EQ(broken(f), (std::vector<std::string> {"/c.html", "/nothere.html", "/old.html"}));
         }},
        {"one link repaired", [&] { change("old.html", page("Old", "Here after all.")); },
         [&](const ScanFindings& f) {
             EXPECT_EQ(broken(f), (std::vector<std::string> {"/c.html", "/nothere.html"}));
         }},
        {"a page and the only link to it removed",
         [&] {
             change("index.html", page("Home", "<a href=\"a.html\">A</a> <a href=\"b.html\">B</a> "
                                               "<a href=\"c.html#sec\">C</a> <a href=\"d.html\">D</a> "
                                               "<img src=\"logo.gif\">"));
             fs::remove(site.path() / "old.html");
         },
         [&](const ScanFindings& f) {
             EXPECT_FALSE(contains(f.pages, peer.url("/old.html")));
             EXPECT_EQ(broken(f), (std::vector<std::string> {"/c.html", "/nothere.html"}));
         }},
        {"an anchor removed", [&] { change("b.html", page("B", "<h2>Part</h2> <a href=\"e.html\">E</a>")); },
         [&](const ScanFindings& f) {
             ASSERT_EQ(f.brokenAnchors.size(), 1U);
             EXPECT_EQ(pathOf(f.brokenAnchors[0].link, peer.baseUrl()), "/b.html#part");
         }},
    };

    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();

        std::size_t asked = 0;
        std::size_t logStart = 0;
        std::vector<int> events;
        const auto rescan = rescanOf(map, events, [&](CRescanSession& loaded) {
            asked = checkedNodes(loaded.manager());
            logStart = peer.settledAccessLogSize();
        });
        ASSERT_TRUE(rescan);
        const bool unchanged = std::string(step.name) == "nothing changed";
        const std::vector<std::string> requests = logFrom(logStart, asked, unchanged ? 0 : 1);
        EXPECT_EQ(countMethod(requests, "HEAD"), asked) << joined(requests);

        if (unchanged) {
            // Every page was asked for its date once; none was fetched or parsed again.
            EXPECT_EQ(countMethod(requests, "GET"), 0U) << joined(requests);
            EXPECT_EQ(requests.size(), asked) << joined(requests);
            EXPECT_NE(std::find(events.begin(), events.end(), EVENT_RESCAN_ENDED), events.end());
            EXPECT_EQ(std::find(events.begin(), events.end(), EVENT_RESCAN_REFETCH), events.end());
        } else {
            EXPECT_NE(std::find(events.begin(), events.end(), EVENT_RESCAN_REFETCH), events.end());
            EXPECT_GT(countMethod(requests, "GET"), 0U);
        }
        EXPECT_EQ(rescan->manager().state(), CSiteManager::kComplete);

        FinishedScan fresh = runScan(planFor(start, 4));
        ASSERT_EQ(fresh.outcome, CScanSession::Outcome::Completed);
        step.check(fresh.findings);
        EXPECT_EQ(joined(nodeDifferences(fresh.session->manager(), rescan->manager())), "");
        const CLinkGraph::Totals want = fresh.session->manager().link_graph().totals();
        const CLinkGraph::Totals got = rescan->manager().link_graph().totals();
        EXPECT_EQ(got.files, want.files);
        EXPECT_EQ(got.size, want.size);
        map = store(rescan->manager());
    }
}

TEST_F(SmartRescan, TheProgramRescansAStoredMapAndStoresItAgain)
{
    testsupport::TempDir runDir;
    const std::string map = (runDir.path() / "site.vts").string();
    {
        ProgramRun scan(runDir, {peer.url("/index.html"), "--quiet", "--save-map", map});
        ASSERT_EQ(scan.exitCode(), 0) << scan.err();
    }
    change("d.html", page("D", "Now also <a href=\"g.html\">G</a>."));
    change("g.html", page("G", "Found by the rescan."));
    const std::size_t logStart = peer.settledAccessLogSize();
    ProgramRun rescan(runDir, {"--rescan", "--load-map", map, "--save-map", map, "--quiet"});
    ASSERT_EQ(rescan.exitCode(), 0) << rescan.err();
    EXPECT_NE(rescan.out().find(peer.url("/g.html")), std::string::npos) << rescan.out();
    EXPECT_NE(rescan.out().find("rescan of " + map + " completed"), std::string::npos) << rescan.out();
    const std::vector<std::string> requests = logFrom(logStart, 8, 2);
    // The two changed pages are the only ones fetched.
    EXPECT_EQ(countMethod(requests, "GET"), 2U) << joined(requests);

    ProgramRun load(runDir, {"--load-map", map});
    ASSERT_EQ(load.exitCode(), 0) << load.err();
    EXPECT_NE(load.out().find(peer.url("/g.html")), std::string::npos) << load.out();
}

// A site of local files: the rescan walks the folders and compares file times; a file
// written since the scan is refreshed, a new file is added (here an orphan until a page
// links to it), a deleted one leaves the map or stays as the broken link other pages make;
// symbolic links are walked as the scan walks them.
TEST_F(SmartRescan, ALocalSiteIsWalkedAndEqualsAFreshScanOfTheFolder)
{
    const std::string start = (site.path() / "index.html").string();
    FinishedScan first = runScan(planFor(start, 2));
    ASSERT_EQ(first.outcome, CScanSession::Outcome::Completed);
    std::vector<std::uint8_t> map = store(first.session->manager());
    first.session.reset();

    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"nothing changed", [] {}},
        {"one page edited and a file added",
         [&] {
             change("d.html", page("D again", "Now with <a href=\"e.html\">E</a>."));
             change("new.html", page("New", "Not linked yet."));
         }},
        {"files removed", [&] {
             fs::remove(site.path() / "c.html");
             fs::remove(site.path() / "new.html");
         }},
        // Walking these without the scan's rules never ended (or walked the whole machine).
        {"links that loop or lead out of the site, and a file added", [&] {
             fs::create_directory_symlink(".", site.path() / "loop");
             fs::create_directory_symlink("/", site.path() / "top");
             fs::create_directory_symlink("/proc/self", site.path() / "self");
             fs::create_directory(site.path() / "sub");
             change("sub/added.html", page("Added", "Not linked."));
             fs::create_directory_symlink("..", site.path() / "sub" / "up");
         }},
    };
    for (const auto& [name, apply] : steps) {
        SCOPED_TRACE(name);
        apply();
        std::vector<int> events;
        const auto rescan = rescanOf(map, events);
        ASSERT_TRUE(rescan);
        const bool refetched = std::find(events.begin(), events.end(), EVENT_RESCAN_REFETCH) != events.end();
        EXPECT_EQ(refetched, std::string(name) != "nothing changed");

        FinishedScan fresh = runScan(planFor(start, 2));
        ASSERT_EQ(fresh.outcome, CScanSession::Outcome::Completed);
        EXPECT_EQ(joined(nodeDifferences(fresh.session->manager(), rescan->manager())), "");
        EXPECT_EQ(rescan->manager().link_graph().totals().files, fresh.session->manager().link_graph().totals().files);
        EXPECT_EQ(rescan->manager().link_graph().totals().size, fresh.session->manager().link_graph().totals().size);
        map = store(rescan->manager());
    }
}

// The site map of a completed scan of a generated site with `pages` pages, served by an nginx
// with the options given (their root is the site), with the number of its nodes.
struct ScannedSite {
    ScannedSite(std::size_t pages, loopback::NginxPeer::Options peerOptions)
        : generated([pages] {
              testsupport::FixtureSiteOptions siteOptions;
              siteOptions.pages = pages;
              return siteOptions;
          }())
    {
        generated.write(dir.path());
        peerOptions.root = dir.path();
        peer = std::make_unique<loopback::NginxPeer>(peerOptions);
        FinishedScan first = runScan(planFor(peer->url(generated.facts().startPage), 4));
        EXPECT_EQ(first.outcome, CScanSession::Outcome::Completed);
        EXPECT_TRUE(first.session->manager().StopHTTPSmartRescan()) << "nothing runs: nothing to stop";
        std::string message;
        EXPECT_EQ(StoreSiteMapBytes(first.session->manager(), map, message), S_OK) << message;
        nodes = first.session->manager().link_graph().m_SymbolTable.size();
    }

    testsupport::TempDir dir;
    const testsupport::FixtureSite generated;
    std::unique_ptr<loopback::NginxPeer> peer;
    std::vector<std::uint8_t> map;
    std::size_t nodes = 0;
};

// A stop ends the workers and the rescan's thread (state 5, event 14) before every page
// was asked; a stop with no rescan running, or after it ended, touches nothing.
TEST(SmartRescanStop, AStopEndsTheWorkersAndNothingElse)
{
    testsupport::IsolatedEnvironment environment;
    // The rescan asks with HEAD requests, which the server answers at 200 a second (the
    // scan's GET requests at once): the rescan of 3,000 pages cannot end before the stop.
    loopback::NginxPeer::Options peerOptions;
    peerOptions.httpLines = {"map $request_method $head_client { HEAD $binary_remote_addr; default \"\"; }",
                             "limit_req_zone $head_client zone=heads:1m rate=200r/s;"};
    peerOptions.locations.push_back({"/", {"limit_req zone=heads burst=100000"}, {}});
    const ScannedSite site(3000, peerOptions);
    ASSERT_FALSE(site.map.empty());

    CRescanSession rescan;
    std::string message;
    ASSERT_TRUE(rescan.load(site.map, message)) << message;
    const std::size_t logStart = site.peer->settledAccessLogSize();
    ASSERT_TRUE(rescan.start(message)) << message;
    EXPECT_FALSE(rescan.manager().DoSmartRescan(0)) << "a second rescan beside a running one";
    // Stopped while its workers ask.
    const auto deadline = std::chrono::steady_clock::now() + kScanPatience;
    while (site.peer->accessLog().size() < logStart + 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(rescan.manager().StopHTTPSmartRescan());
    EXPECT_EQ(rescan.manager().state(), CSiteManager::kStopped);
    rescan.engine().flushEvents();
    const std::vector<int> events = rescan.engine().log().events();
    EXPECT_EQ(std::count(events.begin(), events.end(), EVENT_RESCAN_ENDED), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), EVENT_RESCAN_REFETCH), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(site.peer->accessLog().size() - logStart, site.nodes);

    // Stopped once more after the end: no second event.
    EXPECT_TRUE(rescan.manager().StopHTTPSmartRescan());
    rescan.engine().flushEvents();
    EXPECT_EQ(rescan.engine().log().events(), events);
}

// A stop that comes as the rescan ends by itself: the end is told once, and a rescan that
// ended by itself stays complete.
TEST(SmartRescanStop, AStopAtTheRescansOwnEndTellsTheEndOnce)
{
    testsupport::IsolatedEnvironment environment;
    const ScannedSite site(8, {});
    ASSERT_FALSE(site.map.empty());

    std::mt19937 random(20261215);
    for (int round = 0; round < 150; ++round) {
        CRescanSession rescan;
        std::string message;
        ASSERT_TRUE(rescan.load(site.map, message)) << message;
        ASSERT_TRUE(rescan.start(message)) << message;
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        EXPECT_TRUE(rescan.manager().StopHTTPSmartRescan());
        rescan.engine().flushEvents();
        const std::vector<int> events = rescan.engine().log().events();
        ASSERT_EQ(std::count(events.begin(), events.end(), EVENT_RESCAN_ENDED), 1) << "round " << round;
        const int state = rescan.manager().state();
        ASSERT_TRUE(state == CSiteManager::kStopped || state == CSiteManager::kComplete) << "round " << round;
    }
}

}  // namespace
