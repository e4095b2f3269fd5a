// Crawl workers driven by the crawl master of a site manager, as in a scan.

#include "CrawlTestSupport.h"
#include "ExpanderTestSupport.h"
#include "LinkGraph.h"
#include "MasterExpander.h"
#include "SiteManager.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace crawltest;

// Runs whole scans with real workers against servers on the loopback address. A test builds its
// peer first, calls start() and then waits for an event, because the scan goes on in other threads
// after start() has returned.
class ExpanderScanTest : public ::testing::Test {
protected:
    void start(const std::string& root, int workers)
    {
        params.start_URI = root + "/index.html";
        params.site_root = root;
        params.honor_robots = 0;
        // With -1 the forty-page site below is still followed to its end: p39 is eleven links from
        // the start page (index to p0, nine steps of four to p36, then p39).
        params.level_limit = -1;
        params.num_scanning_threads = workers;
        manager = std::make_unique<CSiteManager>(&engine, &legacy, &params);
        // Subscribed before initialize(), so that an event raised early in the scan is not missed.
        engine.subscribe(*manager);
        ASSERT_EQ(manager->master_expander().setExpanderCount(workers), workers);
        CError error;
        manager->initialize(&engine, CSiteManager::kInternetSite, FetchProxySettings {}, error);
        ASSERT_TRUE(error.is_ok()) << error.name_of();
    }

    // The manager holds pointers to the engine and both parameter objects, so it goes first. After
    // a test that has already reset it, this does nothing.
    void TearDown() override { manager.reset(); }

    testsupport::IsolatedEnvironment environment;
    expander_test::FetchReset reset;
    TestEngine engine;
    CStartupParms legacy;
    TStartupParameters params;
    std::unique_ptr<CSiteManager> manager;
};

TEST_F(ExpanderScanTest, ASiteThatRefusesTheConnectionStopsTheScanWithEvent12)
{
    start("http://127.0.0.1:" + std::to_string(loopback::closedPort()), 1);
    ASSERT_TRUE(engine.waitForEvent(EVENT_CONNECTION_LOST));
    // count() waits for pending deliveries before it looks, so a completion event already on its
    // way would be seen here.
    EXPECT_EQ(engine.count(EVENT_SCAN_COMPLETE), 0);
}

TEST_F(ExpanderScanTest, ASiteIsCrawledToTheEnd)
{
    // The peer is local to the test body and so ends before TearDown(), which is why the body
    // resets the manager itself. No route serves gone.html; httplib answers it with 404.
    loopback::HttpPeer peer([](httplib::Server& server, loopback::HttpPeer& self) {
        server.Get("/index.html", [&self](const httplib::Request& request, httplib::Response& response) {
            self.record(request);
            response.set_content("<html><body><a href=\"a.html\">a</a><a href=\"gone.html\">x</a></body></html>",
                                 "text/html");
        });
        server.Get("/a.html", [&self](const httplib::Request& request, httplib::Response& response) {
            self.record(request);
            response.set_content("<html><body><a href=\"index.html\">home</a></body></html>", "text/html");
        });
    });
    const std::string root = "http://127.0.0.1:" + std::to_string(peer.port());
    start(root, 2);
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    CLinkGraph& graph = manager->link_graph();
    int found = 0;
    // The element is built only for its key. The lookup inserts nothing, so a node found here was
    // put into the graph by the scan.
    CGraphNode* a = graph.node_of(CElement((root + "/a.html").c_str(), nullptr, manager.get(), 0).key(), found);
    CGraphNode* gone = graph.node_of(CElement((root + "/gone.html").c_str(), nullptr, manager.get(), 0).key(), found);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(a->element.m_nLinkState, kLinkValid);
    EXPECT_EQ(gone->element.m_nLinkState, kLinkBroken);
    // a.html links back to the start page; a single hit shows that the link led to the known node
    // and not to a second fetch.
    EXPECT_EQ(peer.hits("/index.html"), 1u);
    manager.reset();  // the workers end before the peer
}

TEST_F(ExpanderScanTest, WorkersTakingTheirOwnLinksFetchEveryPageOnceAndCountItOnce)
{
    // Forty pages, each linking to the next four and back to the start.
    constexpr int kPages = 40;
    // Page 10, for example, is linked from pages 6 to 9, so several workers can meet the same link
    // at nearly the same time. Near the end the links run out: page 38 links only to 39, and 39
    // only home.
    loopback::HttpPeer peer([](httplib::Server& server, loopback::HttpPeer& self) {
        server.Get(R"(/p(\d+)\.html)", [&self](const httplib::Request& request, httplib::Response& response) {
            self.record(request);
            const int page = std::stoi(request.matches[1]);
            std::string body = "<html><body><a href=\"index.html\">home</a>";
            for (int next = page + 1; next <= page + 4 && next < kPages; ++next)
                body += "<a href=\"p" + std::to_string(next) + ".html\">n</a>";
            response.set_content(body + "</body></html>", "text/html");
        });
        server.Get("/index.html", [&self](const httplib::Request& request, httplib::Response& response) {
            self.record(request);
            response.set_content("<html><body><a href=\"p0.html\">start</a></body></html>", "text/html");
        });
    });
    const std::string root = "http://127.0.0.1:" + std::to_string(peer.port());
    start(root, 3);
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    CLinkGraph& graph = manager->link_graph();
    for (int page = 0; page < kPages; ++page) {
        const std::string path = "/p" + std::to_string(page) + ".html";
        int found = 0;
        CGraphNode* node = graph.node_of(CElement((root + path).c_str(), nullptr, manager.get(), 0).key(), found);
        ASSERT_NE(node, nullptr) << path;
        EXPECT_EQ(node->element.m_nLinkState, kLinkValid) << path;
        EXPECT_EQ(peer.hits(path), 1u) << path;
    }
    // Forty numbered pages and the start page make 41. A page counted by two workers would raise
    // the total even if it had been fetched once.
    EXPECT_EQ(manager->files_done_of(), kPages + 1);
    EXPECT_EQ(engine.count(EVENT_SCAN_COMPLETE), 1);
    manager.reset();
}

}  // namespace
