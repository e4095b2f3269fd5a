/*
 * Drives a CSiteManager through starting, refreshing, pausing, stopping, continuing and ending a
 * scan, and checks its state, its events and the links it hands out. Fake workers take the place
 * of fetching: they note each link in a shared WorkLog, wait at its gate while it is closed, and
 * run its action if a test sets one. Closing the gate holds a scan at a known point, so a test can
 * act while it is certainly running. Scans run on other threads, so tests wait for an engine event
 * before they look at the results.
 */
#include <gtest/gtest.h>

#include "../../MasterExpander/tests/CrawlTestSupport.h"

#include "AnchoredLink.h"
#include "Element.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "MasterExpander.h"
#include "SiteManager.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "UriFactory.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace crawltest;

namespace {

constexpr const char* kSiteRoot = "http://127.0.0.1:9";
constexpr const char* kStartPage = "http://127.0.0.1:9/index.html";

// A scan of an internet site whose links fake workers process (no fetch happens), with a
// test engine that hears every event.
class SiteManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        params.start_URI = kStartPage;
        params.site_root = kSiteRoot;
        params.honor_robots = 0;
        params.level_limit = -1;
        manager = std::make_unique<CSiteManager>(&engine, &legacy, &params);
        // Must be set before start(), so that the first link already goes to a fake worker. The
        // log is shared between the workers and the test.
        manager->master_expander().set_worker_factory(FakeWorkers(log));
        engine.subscribe(*manager);
    }
    void TearDown() override
    {
        // A test that failed early may have left the gate closed. A worker still waiting there
        // could keep the manager from ending, so the gate is opened first.
        log->gate.open();
        manager.reset();
    }

    // Returns as soon as the start has been accepted or refused; an accepted scan goes on in the
    // background, and its end has to be awaited through the engine.
    CError start()
    {
        CError error;
        manager->initialize(&engine, CSiteManager::kInternetSite, FetchProxySettings {}, error);
        return error;
    }

    testsupport::IsolatedEnvironment environment;
    TestEngine engine;
    CStartupParms legacy;
    TStartupParameters params;
    std::shared_ptr<WorkLog> log = std::make_shared<WorkLog>();
    std::unique_ptr<CSiteManager> manager;
};

TEST_F(SiteManagerTest, ConstructionGivesAReadyManagerThatOwnsItsGraph)
{
    EXPECT_EQ(manager->state(), CSiteManager::kReady);
    EXPECT_EQ(manager->m_nId, -1);
    EXPECT_EQ(manager->link_graph().m_pSiteManager, manager.get());
    EXPECT_EQ(manager->current_level_of(), 0);
    EXPECT_EQ(manager->get_average_read_time(), 0.0f);
}

TEST_F(SiteManagerTest, StartValidationErrors)
{
    struct Case {
        const char* siteRoot;
        const char* startPage;
        bool valid;
    };
    const Case cases[] = {
        {"http://127.0.0.1:9", "http://127.0.0.1:9/index.html", true},
        {"http://127.0.0.1:9/docs", "http://127.0.0.1:9/docs/a/page.html", true},
        {"127.0.0.1/site", "http://127.0.0.1/site/index.html", false},      // no scheme
        {"abcdefg:x", "http://127.0.0.1/index.html", false},                // ":" at index 7
        {"http://127.0.0.1:9", "index.html", false},                        // page without scheme
        {"http://a.example", "http://b.example/index.html", false},         // another host
        {"http://127.0.0.1:9/docs", "http://127.0.0.1:9/other/x.html", false},  // outside the folder
    };
    for (const Case& c : cases) {
        // The check needs only the two addresses, so the manager is built without engine or
        // parameters, and a new one for each case keeps the cases apart.
        CSiteManager probe(nullptr, nullptr, nullptr);
        EXPECT_EQ(probe.validate_start(c.startPage, c.siteRoot, false), c.valid) << c.siteRoot << " " << c.startPage;
    }
}

TEST_F(SiteManagerTest, AFailedStartSetsTheErrorAndFiresEvent2Once)
{
    params.site_root = "127.0.0.1/site";
    const CError error = start();
    EXPECT_TRUE(error.is_error());
    EXPECT_EQ(error.code_of(), 80);
    // A refused start leaves the manager in this state; it does not go back to kReady.
    EXPECT_EQ(manager->state(), CSiteManager::kInitializing);
    // Compares the whole list, so it also shows that the scan was never reported as started.
    EXPECT_EQ(engine.events(), std::vector<int> {EVENT_START_FAILED});
    EXPECT_TRUE(log->taken().empty());
}

TEST_F(SiteManagerTest, LevelLimitMinusOneMeansUnlimited)
{
    // Only -1 is replaced, by 500000; 0 stays a real limit and does not mean unlimited.
    for (const auto& [limit, expected] : {std::pair {-1, 500000}, std::pair {0, 0}, std::pair {7, 7}}) {
        params.level_limit = limit;
        params.site_root = "no scheme";  // stops after the limit is taken
        start();
        EXPECT_EQ(manager->level_limit(), expected) << limit;
    }
}

TEST_F(SiteManagerTest, ASuccessfulStartFiresEvent0OnceAndTheScanCompletes)
{
    const CError error = start();
    ASSERT_FALSE(error.is_error()) << error.name_of();
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    EXPECT_EQ(manager->state(), CSiteManager::kComplete);
    EXPECT_EQ(manager->scan_status(), CSiteManager::kComplete);
    const std::vector<int> events = engine.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), EVENT_SCAN_STARTED), 1);
    // Compares positions in the event list. If the start event were missing, its position would be
    // the length of the list and the check would fail.
    EXPECT_LT(std::find(events.begin(), events.end(), EVENT_SCAN_STARTED) - events.begin(),
              std::find(events.begin(), events.end(), EVENT_SCAN_COMPLETE) - events.begin());
    // The fake worker adds no links here, so the start page is the whole scan.
    ASSERT_EQ(log->taken().size(), 1u);
    EXPECT_NE(log->taken()[0].second.find("index.html"), std::string::npos);
    EXPECT_EQ(manager->site_root_of(), kSiteRoot);
    EXPECT_EQ(manager->home_page_of(), kStartPage);
    EXPECT_EQ(manager->current_level_of(), 1);
}

TEST_F(SiteManagerTest, RefreshRefetchesAFinishedPageAndIsRefusedWhileScanning)
{
    ASSERT_FALSE(start().is_error());
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));

    // Closed only after the first scan has ended, so that the refreshed page is held and the
    // manager stays in kScanning for the checks below.
    log->gate.close();
    CError error;
    manager->refresh({kStartPage}, error);
    EXPECT_FALSE(error.is_error());
    EXPECT_EQ(manager->state(), CSiteManager::kScanning);
    // Once a worker waits at the gate the refresh is surely under way, so the second one cannot
    // slip in after its end.
    ASSERT_TRUE(log->gate.waitForWaiting(1));

    CError refused;
    manager->refresh({kStartPage}, refused);
    EXPECT_EQ(refused.code_of(), 69);

    log->gate.open();
    // The 2 counts events since the beginning: the first scan has already fired one, and waiting
    // for just one would return at once.
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE, 2));
    // One page from the start and one from the first refresh; the refused refresh was dropped, not
    // queued.
    EXPECT_EQ(log->taken().size(), 2u);
}

TEST_F(SiteManagerTest, RefreshOfAnAnchorAlsoRefetchesThePageThatLinksToIt)
{
    ASSERT_FALSE(start().is_error());
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    CLinkGraph& graph = manager->link_graph();
    // Files a page as already fetched and valid, so that it is fetched again only if a refresh
    // asks for it.
    const auto add = [&](const std::string& url) {
        const std::unique_ptr<CUri> uri = createURIObject(url);
        CError error;
        CGraphNode* node = graph.insert(CElement(*uri, manager.get()), error, false);
        node->status = CGraphNode::kDone;
        node->element.set_link_state(kLinkValid);
        return node;
    };
    CGraphNode* target = add("http://127.0.0.1:9/target.html");
    CGraphNode* source = add("http://127.0.0.1:9/source.html");
    auto link = std::make_unique<CAnchoredLink>();
    link->set_label("top");
    link->m_pSourcePage = source;
    link->m_pTargetPage = target;
    // Taken before the link is moved into the graph, since the unique_ptr is empty afterwards and
    // the target still has to be told of the link.
    CAnchoredLink* anchored = link.get();
    graph.add_anchored_link(source, std::move(link));
    graph.add_inbound_anchor(target, anchored);

    struct Case {
        const char* url;
        std::size_t fetched;  // pages handed to the workers
    };
    std::size_t before = log->taken().size();
    int scans = 1;
    // The part after # is compared with the link's label. "#top" matches, so target and source are
    // both fetched; "#nowhere" matches no link, so only the target is. The log grows from 1 to 3
    // and then to 4.
    for (const Case& c : {Case {"http://127.0.0.1:9/target.html#top", 2}, Case {"http://127.0.0.1:9/target.html#nowhere", 1}}) {
        CError error;
        manager->refresh({c.url}, error);
        ASSERT_FALSE(error.is_error());
        ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE, ++scans));
        const auto taken = log->taken();
        EXPECT_EQ(taken.size() - before, c.fetched) << c.url;
        before = taken.size();
    }
    // The refreshed page stays filed (others link to it) under the text of its new address.
    const auto filed = graph.m_SymbolTable.find(target->key_text());
    ASSERT_NE(filed, graph.m_SymbolTable.end());
    EXPECT_EQ(filed->second.get(), target);
    // Compares pointers, not text. The key must use the characters of the address the node holds
    // now; a key left on a replaced address would point at text that no longer belongs to the
    // node.
    EXPECT_EQ(filed->first.data(), target->element.m_pURI->normalized().data());
}

TEST_F(SiteManagerTest, StopPauseResumeAndCancel)
{
    // Each page links one more until the pause has been carried out, so that the scan is
    // never complete before the master takes the pause, however late that is: a scan whose
    // last link ends first completes and stays complete through the pause.
    std::atomic<bool> paused {false};
    std::atomic<int> pages {0};
    log->action = [&](int, CGraphNode& node, CError&) {
        CLinkGraph& graph = manager->link_graph();
        // The page is finished before the pause is looked at, so a page taken after the pause also
        // ends properly and the scan can complete.
        graph.set_link_state(&node, kLinkValid);
        graph.set_node_status(&node, CGraphNode::kDone);
        if (paused.load())
            return;
        // The counter is atomic because workers run this on their own threads; each page gets a
        // new number and so an address not yet in the graph.
        const std::string url = std::string(kSiteRoot) + "/p" + std::to_string(++pages) + ".html";
        const std::unique_ptr<CUri> uri = createURIObject(url);
        CElement element(*uri, manager.get());
        CError error;
        CGraphNode* next = graph.insert(element, error, false);
        ASSERT_NE(next, nullptr);
        next->level = node.level + 1;
        graph.push_unknown_link(next, true);
    };
    // Closed before the start so that the first link is held and the scan is certainly running
    // when the pause comes.
    log->gate.close();
    ASSERT_FALSE(start().is_error());
    ASSERT_TRUE(log->gate.waitForWaiting(1));

    // The pause most likely waits for the link in hand; either way it ends with links left.
    std::thread opener([&] {
        // The delay gives pause_scan time to begin. The gate is opened from this second thread
        // because pause_scan may wait for the held link, and the test's own thread could not open
        // it meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log->gate.open();
    });
    manager->pause_scan();
    // From here on pages add no further links, so the resumed scan can come to an end.
    paused = true;
    opener.join();
    EXPECT_EQ(manager->state(), CSiteManager::kStopped);
    // A pause ends in the same state as a stop but fires no event; only stop_scan below does.
    EXPECT_EQ(engine.count(EVENT_SCAN_STOPPED), 0);

    manager->resume_scan();
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));

    // The scan is already complete here, yet a stop still changes the state, fires its event and
    // leaves a valid end time.
    manager->stop_scan();
    EXPECT_EQ(manager->state(), CSiteManager::kStopped);
    EXPECT_TRUE(engine.waitForEvent(EVENT_SCAN_STOPPED));
    EXPECT_TRUE(manager->scan_end().valid);

    manager->cancel_scan();
    // Unlike a stop, a cancel leaves the manager in kStopping.
    EXPECT_EQ(manager->state(), CSiteManager::kStopping);
    EXPECT_EQ(manager->m_bCancelled.load(), 1);
}

TEST_F(SiteManagerTest, AContinuedScanKeepsTheGraphAndClearsTheFlag)
{
    ASSERT_FALSE(start().is_error());
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    const std::size_t nodes = manager->link_graph().m_SymbolTable.size();
    // Set between the two starts, so the second one takes up the existing graph instead of
    // beginning anew.
    manager->m_bContinueScan = 1;
    ASSERT_FALSE(start().is_error());
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE, 2));
    // The flag holds for one start only.
    EXPECT_EQ(manager->m_bContinueScan.load(), 0);
    EXPECT_EQ(manager->link_graph().m_SymbolTable.size(), nodes);
    EXPECT_EQ(log->taken().size(), 1u);  // the start page was not queued again
}

TEST_F(SiteManagerTest, HaraKiriWithoutSaveFiresEvent11AndEndsTheProcess)
{
    manager->hara_kiri(0);
    EXPECT_EQ(manager->state(), CSiteManager::kStopping);
    // The test engine records the exit code instead of ending the process, which is what lets the
    // test go on to check it.
    EXPECT_EQ(engine.exitCodes, std::vector<int> {1});
    EXPECT_EQ(engine.events(), std::vector<int> {EVENT_ENGINE_ENDS});
}

TEST_F(SiteManagerTest, StopPauseAndResumeFromAnotherThreadNeverHang)
{
    // Marks the page done after a short sleep, so that the controller's commands can arrive while
    // a link is still in hand.
    log->action = [](int, CGraphNode& node, CError&) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        node.status = CGraphNode::kDone;
        node.element.set_link_state(kLinkValid);
    };
    ASSERT_FALSE(start().is_error());
    std::thread controller([&] {
        // Every third round, from round 0 to 48, stops the scan, 17 times in all, and the other 33
        // pause it. Each round ends with a resume, so the last command never leaves the scan
        // standing.
        for (int round = 0; round < 50; ++round) {
            if (round % 3 == 0)
                manager->stop_scan();
            else
                manager->pause_scan();
            manager->resume_scan();
        }
    });
    // Joined first, so that no command is still running when the test waits for the end of the
    // scan. A deadlock between commands would show as a hang here.
    controller.join();
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
}

}  // namespace
