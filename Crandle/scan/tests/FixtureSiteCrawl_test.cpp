// The hand-made end-to-end site crawled through the command-line scan's session: served by
// nginx with keep-alive and crawled with 1, 4 and 9 workers, and walked as a local folder;
// and a 10,000-page generated site with moved pages crawled by 8 workers over HTTP and as a
// folder.

#include "ScanTestSupport.h"

#include "E2eSite.h"
#include "Error.h"
#include "EventCodes.h"
#include "LinkGraph.h"
#include "NginxPeer.h"
#include "ScanEngine.h"
#include "SiteMapFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace scantest;

std::vector<std::string> imagePaths(const testsupport::FixtureFacts& facts)
{
    std::vector<std::string> paths;
    for (const auto& image : facts.images)
        paths.push_back(image.path);
    return paths;
}

// What a crawl found, as site paths, for comparing crawls with each other and with the facts.
struct Graph {
    std::vector<std::string> pages;
    std::vector<std::string> files;
    std::vector<testsupport::FixtureLink> broken;  // (source, target)
    std::vector<testsupport::FixtureAnchorLink> brokenAnchors;
    std::vector<testsupport::FixtureLink> redirects;
    std::vector<std::string> excluded;
    std::vector<std::string> orphans;
    bool operator==(const Graph&) const = default;
};

Graph graphOf(const ScanFindings& findings, const std::string& base)
{
    Graph graph;
    graph.pages = pathsOf(findings.pages, base);
    graph.files = pathsOf(findings.files, base);
    for (const auto& broken : findings.brokenLinks) {
        for (const ScanFindings::Address source : broken.sources)
            graph.broken.push_back({pathOf(source, base), pathOf(broken.url, base)});
    }
    for (const auto& anchor : findings.brokenAnchors) {
        const std::string link = pathOf(anchor.link, base);
        const auto hash = link.find('#');
        graph.brokenAnchors.push_back({pathOf(anchor.source, base), link.substr(0, hash), link.substr(hash + 1)});
    }
    for (const auto& redirect : findings.redirects)
        graph.redirects.push_back({pathOf(redirect.from, base), pathOf(redirect.to, base)});
    graph.excluded = pathsOf(findings.excluded, base);
    graph.orphans = pathsOf(findings.orphans, base);
    std::sort(graph.broken.begin(), graph.broken.end());
    std::sort(graph.brokenAnchors.begin(), graph.brokenAnchors.end());
    std::sort(graph.redirects.begin(), graph.redirects.end());
    return graph;
}

void PrintTo(const Graph& graph, std::ostream* os)
{
    const auto list = [os](const char* name, const std::vector<std::string>& items) {
        *os << "\n  " << name << ":";
        for (const auto& item : items)
            *os << " " << item;
    };
    list("pages", graph.pages);
    list("files", graph.files);
    *os << "\n  broken:";
    for (const auto& link : graph.broken)
        *os << " " << link.from << "->" << link.to;
    *os << "\n  broken anchors:";
    for (const auto& link : graph.brokenAnchors)
        *os << " " << link.from << "->" << link.to << "#" << link.anchor;
    *os << "\n  redirects:";
    for (const auto& link : graph.redirects)
        *os << " " << link.from << "->" << link.to;
    list("excluded", graph.excluded);
    list("orphans", graph.orphans);
}

// A scan continued from a saved map, as the engine continues one: the map loaded into a new
// manager and the crawl started on the graph (saving as before) with the queue as saved (the
// monitor's crash recovery), or with every link the map holds unchecked queued again (the
// desktop program's Continue). Failures are reported; manager() is valid only without them.
struct ContinuedMap {
    CScanEngine engine;
    SiteMapContents contents;
    int savedDone = 0;

    CSiteManager& manager() { return *contents.manager; }

    void run(const std::filesystem::path& map, int siteKind, bool queueUnchecked, const std::string& recoveryFile)
    {
        std::string error;
        ASSERT_EQ(LoadSiteMapFile(map.string(), &engine, contents, error), S_OK) << error;
        CSiteManager& continued = *contents.manager;
        savedDone = continued.files_done_of();
        engine.subscribe(continued);
        continued.apply_thread_count();
        continued.SetCrashRecovery(contents.paramsXml->num_links_save_map, recoveryFile);
        if (queueUnchecked) {
            ASSERT_TRUE(continued.link_graph().PushUnVerifiedNodesOntoUnknownLinksList());
        }
        ASSERT_GT(continued.link_graph().unknown_link_count(), 0u);
        continued.m_bContinueScan = 1;
        CError startError;
        continued.initialize(&engine, siteKind, engine.proxy_settings(), startError);
        ASSERT_FALSE(startError.is_error()) << startError.message_of();
        ASSERT_TRUE(engine.log().waitForAny({EVENT_SCAN_COMPLETE}, kScanPatience))
            << "files done " << continued.files_done_of() << ", links left " << continued.links_left_of();
    }
};

class FixtureSiteCrawl : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
};

TEST_F(FixtureSiteCrawl, EveryWorkerCountFindsTheSameGraphAndTheKnownFaults)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    const testsupport::FixtureFacts facts = testsupport::e2eSite::facts();
    const std::string base = peer.baseUrl();

    Graph expected;
    expected.pages = facts.pages;
    expected.files = imagePaths(facts);
    expected.broken = facts.brokenLinks;
    expected.brokenAnchors = facts.brokenAnchors;
    expected.redirects = facts.redirects;
    expected.excluded = facts.excluded;
    // Pages that no link reaches are unknown to a crawl over HTTP.
    expected.orphans = {};

    for (const int workers : {1, 4, 9}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        FinishedScan scan = runScan(planFor(peer.url(facts.startPage), workers));
        ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
        EXPECT_EQ(graphOf(scan.findings, base), expected);

        // The events of a scan: the robots.txt check, the start, workers taking links, deeper
        // levels, and the end last.
        std::vector<int> order;
        std::copy_if(scan.events.begin(), scan.events.end(), std::back_inserter(order),
                     [](int code) { return code == 0 || code == 3 || code == 4 || code == 6 || code == 9; });
        order.erase(std::unique(order.begin(), order.end()), order.end());
        ASSERT_GE(order.size(), 4u);
        EXPECT_EQ(order.front(), EVENT_ROBOTS_CHECK);
        EXPECT_EQ(order[1], EVENT_SCAN_STARTED);
        EXPECT_EQ(order.back(), EVENT_SCAN_COMPLETE);
        const auto first = [&](int code) {
            return std::find(scan.events.begin(), scan.events.end(), code) - scan.events.begin();
        };
        const auto started = first(EVENT_SCAN_STARTED);
        const auto complete = first(EVENT_SCAN_COMPLETE);
        for (const int code : {EVENT_WORKER_STARTED, EVENT_LEVEL_REACHED}) {
            EXPECT_GT(first(code), started) << "event " << code;
            EXPECT_LT(first(code), complete) << "event " << code;
        }
        // Totals change from the insertion of the start page on, before the start is announced.
        EXPECT_LT(first(EVENT_SITE_TOTAL_CHANGED), complete);
        EXPECT_EQ(std::count(scan.events.begin(), scan.events.end(), EVENT_SCAN_COMPLETE), 1);
        EXPECT_EQ(scan.events.back(), EVENT_SCAN_COMPLETE);
        for (const int never : {EVENT_START_FAILED, EVENT_SCAN_STOPPED, EVENT_CONNECTION_LOST})
            EXPECT_EQ(std::count(scan.events.begin(), scan.events.end(), never), 0) << "event " << never;
    }

    // Every page was fetched once per scan although many link to it: three scans, three GETs.
    std::map<std::string, int> gets;
    for (const std::string& line : peer.accessLog()) {
        if (line.find(" GET /index.html ") != std::string::npos)
            ++gets["/index.html"];
    }
    EXPECT_EQ(gets["/index.html"], 3);
}

TEST_F(FixtureSiteCrawl, TheSiteAsALocalFolderGivesTheSamePages)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    const testsupport::FixtureFacts facts = testsupport::e2eSite::facts();
    FinishedScan http = runScan(planFor(peer.url(facts.startPage), 4));
    ASSERT_EQ(http.outcome, CScanSession::Outcome::Completed);

    const std::string folder = testsupport::e2eSite::folder().string();
    FinishedScan local = runScan(planFor(folder, 4));
    ASSERT_EQ(local.outcome, CScanSession::Outcome::Completed);
    const std::string localBase = "file://" + folder;
    const std::vector<std::string> localPages = pathsOf(local.findings.pages, localBase);

    // Every page the crawl over HTTP reached is a page of the folder too; the folder adds
    // the pages that only the walk finds (robots.txt does not apply to files) and no other.
    // An orphan is listed among the orphans only.
    for (const std::string& page : pathsOf(http.findings.pages, peer.baseUrl()))
        EXPECT_TRUE(contains(localPages, page)) << page;
    std::set<std::string> extra;
    for (const std::string& page : localPages) {
        if (!contains(facts.pages, page))
            extra.insert(page);
    }
    EXPECT_EQ(extra, (std::set<std::string> {"/private/more.html", "/private/secret.html"}));
    // The walk knows the files nothing links to.
    const std::vector<std::string> orphans = pathsOf(local.findings.orphans, localBase);
    EXPECT_TRUE(contains(orphans, "/orphan.html"));
    EXPECT_TRUE(contains(orphans, "/img/unused.gif"));
    // Missing files are broken in the folder as on the server; the redirect exists only there.
    std::vector<std::string> broken;
    for (const auto& link : local.findings.brokenLinks)
        broken.push_back(pathOf(link.url, localBase));
    for (const std::string& target : facts.brokenTargets())
        EXPECT_TRUE(contains(broken, target)) << target;
    EXPECT_TRUE(contains(broken, "/old-page.html"));
}

TEST_F(FixtureSiteCrawl, ARecoverySaveEveryTwoFilesEndsWithTheSameFindings)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    const testsupport::FixtureFacts facts = testsupport::e2eSite::facts();
    const std::string folder = testsupport::e2eSite::folder().string();
    testsupport::TempDir dir;
    const struct {
        std::string start;
        std::string base;
    } sites[] = {{peer.url(facts.startPage), peer.baseUrl()}, {folder, "file://" + folder}};
    for (const auto& site : sites) {
        SCOPED_TRACE(site.start);
        FinishedScan plain = runScan(planFor(site.start, 4));
        ASSERT_EQ(plain.outcome, CScanSession::Outcome::Completed);
        ScanPlan plan = planFor(site.start, 4);
        plan.params.num_links_save_map = 2;
        plan.params.crash_file = (dir / "recovery.vts").string();
        FinishedScan saved = runScan(plan);
        ASSERT_EQ(saved.outcome, CScanSession::Outcome::Completed);
        EXPECT_EQ(graphOf(saved.findings, site.base), graphOf(plain.findings, site.base));
        // The recovery thread writes after the crawl has moved on: its first save may come
        // after the end of a quick crawl.
        const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (saved.session->manager().crash_saves_written() == 0 && std::chrono::steady_clock::now() < patience)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GT(saved.session->manager().crash_saves_written(), 0);
        EXPECT_EQ(std::count(saved.events.begin(), saved.events.end(), EVENT_SCAN_COMPLETE), 1);
        EXPECT_EQ(std::count(saved.events.begin(), saved.events.end(), EVENT_SCAN_STOPPED), 0);
    }
}

// Saves as often as there are workers on a slow site: every save pauses the crawl while
// both workers are inside a page. The pages in hand finish and count once, nothing is
// fetched twice, the scan ends as one without saves, and a scan continued from a map saved
// mid-way ends with the same findings and counts. A stop that cuts pages short does not
// count them either.
TEST_F(FixtureSiteCrawl, RecoverySavesAndStopsOnASlowSiteLoseAndRecountNothing)
{
    // About 60 KB a page at 200 KB a second: a third of a second each.
    testsupport::FixtureSiteOptions siteOptions;
    siteOptions.pages = 12;
    siteOptions.fillerBytes = 60000;
    const testsupport::FixtureSite site(siteOptions);
    testsupport::TempDir www;
    site.write(www.path());
    loopback::NginxPeer::Options peerOptions;
    peerOptions.root = www.path();
    peerOptions.locations.push_back({"/", {"limit_rate 200k"}, {}});
    loopback::NginxPeer peer(peerOptions);
    // Without the orphan pass, which starts the count again, the count at the end is the
    // whole crawl's.
    ScanPlan plan = planFor(peer.url(site.facts().startPage), 2);
    plan.params.parse_orphans = 0;

    FinishedScan plain = runScan(plan);
    ASSERT_EQ(plain.outcome, CScanSession::Outcome::Completed);
    // nginx logs a request once its answer has gone out, which may be after the scan has
    // ended: the log is read once it holds as many lines as expected (or the patience ran
    // out). A scan asks for robots.txt and for every file once.
    const auto loggedRequests = [&](std::size_t expected) {
        const auto deadline = std::chrono::steady_clock::now() + kScanPatience;
        while (peer.accessLog().size() < expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return peer.accessLog().size();
    };
    const auto plainFiles = static_cast<std::size_t>(plain.session->manager().files_done_of());
    const std::size_t plainRequests = loggedRequests(plainFiles + 1);
    EXPECT_EQ(plainRequests, plainFiles + 1);

    testsupport::TempDir dir;
    plan.params.num_links_save_map = 2;
    plan.params.crash_file = (dir / "recovery.vts").string();
    CScanSession session(plan.params, plan.siteKind);
    std::string message;
    ASSERT_TRUE(session.start(message)) << message;
    CSiteManager& manager = session.manager();
    // A copy of a save made while the crawl runs (the file is replaced whole on each save).
    const std::filesystem::path midway = dir / "midway.vts";
    CScanSession::WaitOptions options;
    options.limit = kScanPatience;
    options.progressInterval = std::chrono::milliseconds(10);
    options.progress = [&](const CScanSession::Progress&) {
        if (!std::filesystem::exists(midway) && manager.crash_saves_written() > 0 &&
            manager.state() != CSiteManager::kComplete)
            std::filesystem::copy_file(plan.params.crash_file, midway);
    };
    ASSERT_EQ(session.wait(options), CScanSession::Outcome::Completed)
        << "files done " << manager.files_done_of() << ", links left " << manager.links_left_of();
    EXPECT_GT(manager.crash_saves_written(), 0);
    EXPECT_EQ(graphOf(CollectScanFindings(manager), peer.baseUrl()), graphOf(plain.findings, peer.baseUrl()));
    EXPECT_EQ(manager.files_done_of(), plain.session->manager().files_done_of());
    EXPECT_EQ(session.progress().filesDone, plain.session->progress().filesDone);
    EXPECT_EQ(manager.links_left_of(), 0);
    EXPECT_EQ(loggedRequests(2 * plainRequests) - plainRequests, plainRequests);

    ASSERT_TRUE(std::filesystem::exists(midway));
    // Scans continued from the map saved mid-way, both ways, each end as the scan that never
    // stopped: the pages the save's pause let finish are in the map as checked, and they are
    // counted there too.
    for (const bool queueUnchecked : {false, true}) {
        SCOPED_TRACE(queueUnchecked ? "every unchecked link queued again" : "the queue as saved");
        ContinuedMap continued;
        ASSERT_NO_FATAL_FAILURE(continued.run(midway, plan.siteKind, queueUnchecked, (dir / "continued.vts").string()));
        const int savedDone = continued.savedDone;
        EXPECT_GE(savedDone, 2);
        EXPECT_LT(savedDone, manager.files_done_of());
        EXPECT_EQ(graphOf(CollectScanFindings(continued.manager()), peer.baseUrl()), graphOf(plain.findings, peer.baseUrl()));
        EXPECT_EQ(continued.manager().files_done_of(), plain.session->manager().files_done_of())
            << "the map saved mid-way counted " << savedDone << " files done";
        EXPECT_EQ(continued.manager().links_left_of(), 0);
    }

    // A stop cuts the pages in hand short, also while a save has paused the crawl (the stop
    // and the save's pause both wait for the crawl): the pages go back on the queue uncounted,
    // and the scan continued after the stop counts each once when it has done it.
    for (const int saveEvery : {0, 2}) {
        SCOPED_TRACE("a save every " + std::to_string(saveEvery) + " files");
        plan.params.num_links_save_map = saveEvery;
        plan.params.crash_file = (dir / "stopped.vts").string();
        CScanSession stopped(plan.params, plan.siteKind);
        ASSERT_TRUE(stopped.start(message)) << message;
        CScanSession::WaitOptions stopAfterFour;
        stopAfterFour.limit = kScanPatience;
        stopAfterFour.stopRequested = [&] { return stopped.manager().files_done_of() >= 4; };
        ASSERT_EQ(stopped.wait(stopAfterFour), CScanSession::Outcome::Stopped);
        stopped.manager().resume_scan();
        ASSERT_TRUE(stopped.engine().log().waitForAny({EVENT_SCAN_COMPLETE}, kScanPatience));
        EXPECT_EQ(graphOf(CollectScanFindings(stopped.manager()), peer.baseUrl()),
                  graphOf(plain.findings, peer.baseUrl()));
        EXPECT_EQ(stopped.manager().files_done_of(), plain.session->manager().files_done_of());
    }
}

// A generated site of 10,000 pages with a broken link in every twentieth page; over HTTP
// every other missing page is moved permanently to a page that other pages link to
// directly, so workers meet a moved page and its target at once.
struct LargeSite {
    static testsupport::FixtureSiteOptions optionsFor(std::size_t pages)
    {
        testsupport::FixtureSiteOptions options;
        options.pages = pages;
        options.brokenLinks = pages / 20;
        options.fillerBytes = 200;
        return options;
    }

    explicit LargeSite(std::size_t pageCount = 10000) : site(optionsFor(pageCount))
    {
        site.write(folder.path());
        std::vector<std::string> missingPages;
        for (const std::string& target : site.facts().brokenTargets()) {
            if (target.ends_with(".html"))
                missingPages.push_back(target);
        }
        const auto& pages = site.facts().pages;
        for (std::size_t k = 0; k < missingPages.size(); k += 2)
            moved.push_back({missingPages[k], pages[(k * 37 + 1) % pages.size()]});
        std::sort(moved.begin(), moved.end());
    }

    // What a crawl finds where nothing is moved.
    Graph expected() const
    {
        Graph graph;
        graph.pages = site.facts().pages;
        graph.files = imagePaths(site.facts());
        graph.broken = site.facts().brokenLinks;
        graph.brokenAnchors = site.facts().brokenAnchors;
        return graph;
    }

    testsupport::FixtureSite site;
    testsupport::TempDir folder;
    std::vector<testsupport::FixtureLink> moved;  // (missing page, where the server sends it)
};

// A folder scan stopped part way, continued in the same engine as the desktop program
// continues one (every unchecked link queued again) and from its saved map both ways, finds
// what the scan that never stopped found. The folder walk lists every file before the crawl;
// the files no link had reached at the stop are checked once a link reaches them (or as
// orphans), so their own links are followed too.
TEST_F(FixtureSiteCrawl, AFolderScanContinuedAfterAStopFindsTheWholeSite)
{
    const LargeSite large(3000);
    const std::string folder = large.folder.path().string();
    const std::string base = "file://" + folder;
    const ScanPlan plan = planFor(folder, 4);
    FinishedScan plain = runScan(plan);
    ASSERT_EQ(plain.outcome, CScanSession::Outcome::Completed);
    Graph expected = large.expected();
    expected.orphans = large.site.facts().orphans;
    ASSERT_EQ(graphOf(plain.findings, base), expected);
    const int plainDone = plain.session->manager().files_done_of();

    testsupport::TempDir dir;
    CScanSession stopped(plan.params, plan.siteKind);
    std::string message;
    ASSERT_TRUE(stopped.start(message)) << message;
    CSiteManager& manager = stopped.manager();
    // A folder is crawled quickly: the stop comes once the first hundred files are done,
    // while most of the site waits.
    const auto deadline = std::chrono::steady_clock::now() + kScanPatience;
    while (manager.files_done_of() < 100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stopped.stop();
    CScanSession::WaitOptions options;
    options.limit = kScanPatience;
    ASSERT_EQ(stopped.wait(options), CScanSession::Outcome::Stopped);
    const int stoppedDone = manager.files_done_of();
    ASSERT_LT(static_cast<std::size_t>(stoppedDone), large.site.facts().pages.size() / 2)
        << "the stop came too late to leave most of the site unchecked";
    const std::filesystem::path map = dir / "stopped.vts";
    std::string error;
    ASSERT_EQ(StoreSiteMapFile(map.string(), manager, error), S_OK) << error;

    for (const bool queueUnchecked : {false, true}) {
        SCOPED_TRACE(queueUnchecked ? "the map continued with every unchecked link queued again"
                                    : "the map continued with the queue as saved");
        ContinuedMap continued;
        ASSERT_NO_FATAL_FAILURE(continued.run(map, plan.siteKind, queueUnchecked, std::string()));
        EXPECT_EQ(continued.savedDone, stoppedDone);
        EXPECT_EQ(graphOf(CollectScanFindings(continued.manager()), base), expected);
        EXPECT_EQ(continued.manager().files_done_of(), plainDone);
        EXPECT_EQ(continued.manager().links_left_of(), 0);
    }

    SCOPED_TRACE("continued in the engine that stopped");
    ASSERT_TRUE(manager.link_graph().PushUnVerifiedNodesOntoUnknownLinksList());
    manager.m_bContinueScan = 1;
    manager.m_bStopping = 0;
    CError startError;
    manager.initialize(&stopped.engine(), plan.siteKind, stopped.engine().proxy_settings(), startError);
    ASSERT_FALSE(startError.is_error()) << startError.message_of();
    ASSERT_TRUE(stopped.engine().log().waitForAny({EVENT_SCAN_COMPLETE}, kScanPatience))
        << "files done " << manager.files_done_of() << ", links left " << manager.links_left_of();
    EXPECT_EQ(graphOf(CollectScanFindings(manager), base), expected);
    EXPECT_EQ(manager.files_done_of(), plainDone);
    EXPECT_EQ(manager.links_left_of(), 0);
}

// A crawl of the large site may take minutes in an instrumented build.
constexpr std::chrono::seconds kLargeSitePatience {240};

TEST_F(FixtureSiteCrawl, EightWorkersFindTheKnownGraphOfALargeSiteWithMovedPages)
{
    const LargeSite large;
    loopback::NginxPeer::Options options;
    options.root = large.folder.path();
    for (const auto& link : large.moved)
        options.locations.push_back(loopback::NginxPeer::redirect(link.from, link.to, 301));
    loopback::NginxPeer peer(options);

    FinishedScan scan = runScan(planFor(peer.url(large.site.facts().startPage), 8), kLargeSitePatience);
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    Graph expected = large.expected();
    std::erase_if(expected.broken, [&](const testsupport::FixtureLink& link) {
        return std::any_of(large.moved.begin(), large.moved.end(),
                           [&](const testsupport::FixtureLink& move) { return move.from == link.to; });
    });
    expected.redirects = large.moved;
    ASSERT_FALSE(expected.redirects.empty());
    EXPECT_EQ(graphOf(scan.findings, peer.baseUrl()), expected);
}

TEST_F(FixtureSiteCrawl, EightWorkersFindTheKnownGraphOfALargeSiteAsAFolder)
{
    const LargeSite large;
    const std::string folder = large.folder.path().string();
    FinishedScan scan = runScan(planFor(folder, 8), kLargeSitePatience);
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    Graph expected = large.expected();
    expected.orphans = large.site.facts().orphans;
    EXPECT_EQ(graphOf(scan.findings, "file://" + folder), expected);
}

}  // namespace
