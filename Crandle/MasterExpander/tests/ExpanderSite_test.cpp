/*
 * Drives a single crawl worker through one node at a time and checks what it leaves in the link
 * graph, with pages served by a loopback HTTP peer or read from a temporary folder. A test usually
 * inserts a node with a chosen status, hands it over with run() and, once the done event is set,
 * reads the node's link state, status, digest and links. The tests also look into the graph's
 * queue of unknown links, which shows whether the worker left a node for a later try. The worker
 * uses the manager and its graph, so it must be idle before a node is read and must be gone before
 * the manager is replaced.
 */
#include "Element.h"
#include "Expander.h"
#include "ExpanderTestSupport.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "SiteManager.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "Uri.h"
#include "VFile.h"
#include "ipc/Event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <memory>
#include <string>
#include <vector>

namespace {

using expander_test::urlOf;
using platform::ipc::Event;
using platform::ipc::EventReset;

// Given to the worker's constructor and also used as the limit for waiting on its done event.
constexpr int kWait = 20000;

// Used by the HTTP and the local site alike. Neither provides missing.html, so the page has one
// good link and one broken one.
const char* kHomePage = "<html><head><title>Home</title></head><body>"
                        "<a href=\"a.html\">a</a> <a href=\"missing.html\">gone</a></body></html>";
// The link is relative, so the address it resolves to tells which base was used: /new/b.html after
// the move, /b.html if the old address were still the base.
const char* kMovedHome = "<html><body><a href=\"b.html\">b</a></body></html>";

// A site manager with one worker; each test hands the worker nodes one at a time, as the
// crawl master does.
class ExpanderSiteTest : public ::testing::Test {
protected:
    // Runs before any destructor, so the worker ends while the peer or folder of the derived
    // fixture still exists. Those are destroyed ahead of this class's own members.
    void TearDown() override
    {
        worker.reset();
        manager.reset();
    }

    void startWorker()
    {
        worker = std::make_unique<CExpander>(manager.get(), 0, &done, kWait);
    }

    // A new scan of the site root with its start page, and a new worker for it.
    void startSite(int siteKind, const std::string& root, const std::string& home, bool caseSensitive)
    {
        // The old worker points to the old manager, which the assignment below destroys; it has to
        // end first.
        worker.reset();
        params.m_bCaseSensitive = caseSensitive ? 1 : 0;
        manager = std::make_unique<CSiteManager>(nullptr, &params, nullptr);
        // The site kind is set by hand because initialize() is not called here.
        manager->m_nSiteKind = siteKind;
        // validate_start() takes the home page before the root, the other way round from this
        // method.
        ASSERT_TRUE(manager->validate_start(home, root, caseSensitive));
        startWorker();
    }

    // The node of url, inserted into the graph, with the given status.
    CGraphNode* nodeOf(const std::string& url, int status)
    {
        // The status is set after the insert, so the test and not the graph decides whether the
        // worker is to parse the page (kParsePage) or only check it (kCheckOnly). The retry count
        // of 0 gives the node its full number of tries.
        CElement element(url.c_str(), nullptr, manager.get(), 0);
        CError error;
        CGraphNode* node = manager->link_graph().insert(element, error, false);
        EXPECT_NE(node, nullptr) << url;
        if (node) {
            node->status = status;
            node->retry_count = 0;
        }
        return node;
    }

    // Hands the node over and waits for the worker's done event; the worker's error code.
    int run(CGraphNode* node)
    {
        // The link and the cleared error must be in place before process_link(), which sets the
        // worker going. The done event is manual and stays set after the previous run; without the
        // reset the wait would return at once and the test would read a node still being worked
        // on.
        worker->set_current_link(node);
        worker->error().clear();
        done.reset();
        worker->process_link();
        EXPECT_TRUE(done.wait(kWait));
        return worker->error().code_of();
    }

    // Sorted, so that a test can compare the set of links without depending on their order in the
    // page. A target without an address appears as an empty string.
    std::vector<std::string> outboundUrls(CGraphNode* node)
    {
        std::vector<std::string> urls;
        for (CGraphNode* target : node->outbound_links)
            urls.push_back(target->element.uri() ? target->element.uri()->fullOriginal() : "");
        std::sort(urls.begin(), urls.end());
        return urls;
    }

    // Looks for the node by emptying the queue, then pushes the nodes back in the order they came
    // off, so a test can still pop the node afterwards. Call it only while the worker is idle,
    // because the queue is empty for a moment.
    bool queued(CGraphNode* node)
    {
        CLinkGraph& graph = manager->link_graph();
        bool found = false;
        std::vector<CGraphNode*> taken;
        while (CGraphNode* next = graph.pop_unknown_link()) {
            found = found || next == node;
            taken.push_back(next);
        }
        for (CGraphNode* back : taken)
            graph.push_unknown_link(back, false);
        return found;
    }

    testsupport::IsolatedEnvironment environment;
    expander_test::FetchReset reset;
    CStartupParms params;
    // Declared before the worker, which holds a pointer to it and must not outlive it.
    Event done {EventReset::Manual};
    // A bare manager to begin with; startSite() replaces it with one that knows the site.
    std::unique_ptr<CSiteManager> manager = std::make_unique<CSiteManager>(nullptr, nullptr, nullptr);
    std::unique_ptr<CExpander> worker;
};

// ---- An HTTP site ----

class ExpanderHttpTest : public ExpanderSiteTest {
protected:
    // The routes are set while the peer is constructed. The first site starts in the constructor's
    // body, since its addresses need the port of the running peer.
    ExpanderHttpTest()
        : peer([](httplib::Server& server, loopback::HttpPeer& self) {
              // Makes a handler that records the request and sends a fixed body. Only the pointer
              // to the body is kept, so the text must outlive the server, as string literals do.
              auto page = [&self](const char* body) {
                  return [&self, body](const httplib::Request& request, httplib::Response& response) {
                      self.record(request);
                      response.set_content(body, "text/html");
                  };
              };
              server.Get("/index.html", page(kHomePage));
              server.Get("/a.html", page("<html><body>a</body></html>"));
              server.Get("/new/home.html", page(kMovedHome));
              server.Get("/pic.gif", [&self](const httplib::Request& request, httplib::Response& response) {
                  self.record(request);
                  // The length is given because the data contains zero bytes, at the first of
                  // which a C string would end. The image tests expect a size of 300 by 200 from
                  // it.
                  response.set_content(std::string("GIF89a\x2C\x01\xC8\x00\xF7\x00\x00", 13), "image/gif");
              });
              server.Get("/page", page("<html><body><a href=\"c.html\">c</a></body></html>"));
              // An HTML page whose body never comes while the peer runs.
              server.Get("/stall.html", [&self](const httplib::Request& request, httplib::Response& response) {
                  // Recorded before the stall, so a test can tell from the hits that the worker's
                  // request has arrived. The loop watches stopping() so that the peer can still
                  // shut down with a request held here.
                  self.record(request);
                  response.set_chunked_content_provider("text/html", [&self](std::size_t, httplib::DataSink& sink) {
                      while (!self.stopping())
                          std::this_thread::sleep_for(std::chrono::milliseconds(10));
                      sink.done();
                      return true;
                  });
              });
              // A refresh is an ordinary page with status 200 whose move stands in its HTML,
              // unlike the 302 of /moving.html. The tests expect the two to be treated differently
              // for a home page.
              server.Get("/refresh-home.html",
                         page("<html><head><meta http-equiv=\"refresh\" content=\"0; url=/new/home.html\">"
                              "</head><body>moved</body></html>"));
              // Two addresses of one document: the refresh leads to the same bytes.
              const char* same = "<html><head><meta http-equiv=\"refresh\" content=\"0; url=/same-b.html\">"
                                 "</head><body>same</body></html>";
              server.Get("/same-a.html", page(same));
              server.Get("/same-b.html", page(same));
              // The Location header has only a path, so the target has to be resolved against the
              // address that was asked.
              server.Get("/moving.html", [&self](const httplib::Request& request, httplib::Response& response) {
                  self.record(request);
                  response.status = 302;
                  response.set_header("Location", "/new/home.html");
              });
          })
    {
        startHttpSite(urlOf(peer, ""), "/index.html");
    }

    // The root is passed without a final slash and homePath begins with one. Calling this again in
    // a test starts over with an empty graph and a new worker, while the peer and its recorded
    // requests stay.
    void startHttpSite(const std::string& root, const std::string& homePath)
    {
        startSite(CSiteManager::kInternetSite, root, root + homePath, false);
    }

    loopback::HttpPeer peer;
};

TEST_F(ExpanderHttpTest, AValidPageIsFetchedParsedAndFinished)
{
    CGraphNode* home = nodeOf(urlOf(peer, "/index.html"), CGraphNode::kParsePage);
    EXPECT_EQ(run(home), CError::NO_ERROR_CODE);
    EXPECT_EQ(home->element.m_nLinkState, kLinkValid);
    EXPECT_EQ(home->status, CGraphNode::kDone);
    EXPECT_FALSE(home->md5key.empty());
    EXPECT_EQ(home->request_data.GetStatusCode(), 200);
    // Adding the two parts tells a signature that was set from one left at zero, without depending
    // on its value.
    EXPECT_NE(home->content_signature[0] + home->content_signature[1], 0u);
    EXPECT_EQ(outboundUrls(home), (std::vector<std::string>{urlOf(peer, "/a.html"), urlOf(peer, "/missing.html")}));
}

TEST_F(ExpanderHttpTest, AnHtmlPageFetchedButNotToBeParsedStillGetsItsBodyDigest)
{
    // A parsed page gets its digest in the parse's first hold of the graph's lock; one whose
    // status says it is not to be parsed gets it there too, with no links read.
    CGraphNode* parsed = nodeOf(urlOf(peer, "/index.html"), CGraphNode::kParsePage);
    CGraphNode* checked = nodeOf(urlOf(peer, "/page"), CGraphNode::kCheckOnly);
    checked->element.set_kind(kElementHtml);  // known: its status stays
    EXPECT_EQ(run(parsed), CError::NO_ERROR_CODE);
    EXPECT_EQ(run(checked), CError::NO_ERROR_CODE);
    // 32 characters are an MD5 digest written in hexadecimal.
    EXPECT_EQ(parsed->md5key.size(), 32u);
    EXPECT_EQ(checked->md5key.size(), 32u);
    EXPECT_NE(parsed->md5key, checked->md5key);
    // /page does contain a link to c.html; the empty list shows that it was not read.
    EXPECT_TRUE(outboundUrls(checked).empty());
}

TEST_F(ExpanderHttpTest, FetchOutcomesGiveTheLinkStateAndPageFlags)
{
    // One row for each answer of the server. The rows share one site and worker, so each address
    // is used only once.
    struct Case {
        const char* path;
        int status;  // the node's status before the fetch
        int linkState;
        std::int32_t flags;
        bool done;  // the status became 3
    };
    // No route above serves /missing.html, which gives 404. A 404 or 500 breaks the link with
    // neither flag set, a login sets 0x40 and leaves the link valid, and a 403 sets both flags and
    // breaks it.
    const Case cases[] = {
        {"/a.html", CGraphNode::kParsePage, kLinkValid, 0, true},
        {"/missing.html", CGraphNode::kParsePage, kLinkBroken, 0, false},
        {"/status/500", CGraphNode::kCheckOnly, kLinkBroken, 0, false},
        {"/auth", CGraphNode::kParsePage, kLinkValid, 0x40, false},
        // A page behind a login exists; one the server refuses to everyone is broken.
        {"/status/403", CGraphNode::kParsePage, kLinkBroken, 0x40 | 0x80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CGraphNode* node = nodeOf(urlOf(peer, c.path), c.status);
        run(node);
        EXPECT_EQ(node->element.m_nLinkState, c.linkState);
        // The mask 0xC0 is 0x40 and 0x80 together; other flag bits of the element do not matter
        // here.
        EXPECT_EQ(node->element.m_nFlags & 0xC0, c.flags);
        EXPECT_EQ(node->status == CGraphNode::kDone, c.done);
        // None of these is tried again.
        EXPECT_FALSE(queued(node));
        EXPECT_EQ(node->retry_count, 0);
    }
    // One request in all: the worker did not ask again after being told to log in.
    EXPECT_EQ(peer.hits("/auth"), 1u);
}

TEST_F(ExpanderHttpTest, AnImageIsCheckedWithHeadUnlessItsDataIsRead)
{
    for (const bool readImageData : {false, true}) {
        SCOPED_TRACE(readImageData);
        // Set before the site is started again, so that the new manager and worker run with the
        // changed setting.
        params.m_bReadImageData = readImageData ? 1 : 0;
        startHttpSite(urlOf(peer, ""), "/index.html");
        CGraphNode* image = nodeOf(urlOf(peer, "/pic.gif"), CGraphNode::kCheckOnly);
        ASSERT_EQ(image->element.m_nKind, 3);  // GIF
        // The peer keeps its record over both rounds, so the second round must count from what is
        // already there.
        const std::size_t before = peer.requests().size();
        EXPECT_EQ(run(image), CError::NO_ERROR_CODE);
        const auto requests = peer.requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().method, readImageData ? "GET" : "HEAD");
        EXPECT_EQ(image->element.m_nLinkState, kLinkValid);
        // The answer to a HEAD request has no body to read a size from, so width and height stay
        // 0.
        EXPECT_EQ(image->image_data().m_nWidth, readImageData ? 300 : 0);
        EXPECT_EQ(image->image_data().m_nHeight, readImageData ? 200 : 0);
    }
}

TEST_F(ExpanderHttpTest, ADocumentOfUnknownKindServedAsHtmlIsParsedAsAPage)
{
    CGraphNode* node = nodeOf(urlOf(peer, "/page"), CGraphNode::kCheckOnly);
    // With the kind unknown, the content type of the answer decides. The node becomes HTML and its
    // links are read although it was only to be checked; in the digest test above the kind was
    // known and no links were read.
    node->element.set_kind(kElementUnknown);
    EXPECT_EQ(run(node), CError::NO_ERROR_CODE);
    EXPECT_EQ(node->element.m_nKind, kElementHtml);
    EXPECT_EQ(node->status, CGraphNode::kDone);
    EXPECT_EQ(outboundUrls(node), (std::vector<std::string>{urlOf(peer, "/c.html")}));
}

TEST_F(ExpanderHttpTest, TheHomePageRedirectMovesTheSite)
{
    // The redirecting page must be the home page of the scan, since a redirect of another page
    // leaves the site where it is.
    startHttpSite(urlOf(peer, ""), "/moving.html");
    CGraphNode* home = nodeOf(urlOf(peer, "/moving.html"), CGraphNode::kParsePage);

    EXPECT_EQ(run(home), CError::NO_ERROR_CODE);
    // The node is taken from the worker and not from home, because following a redirect can leave
    // the worker with another node than the one it was given.
    CGraphNode* moved = worker->current_link();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(manager->m_sHomePage, urlOf(peer, "/new/home.html"));
    // The root becomes the folder of the new home page, /new, while the site string keeps only the
    // server.
    EXPECT_EQ(manager->m_sSiteRoot, urlOf(peer, "/new"));
    EXPECT_EQ(manager->m_sSiteString, urlOf(peer, ""));
    EXPECT_EQ(moved->element.uri()->fullOriginal(), urlOf(peer, "/new/home.html"));
    EXPECT_TRUE(moved->alias_target().empty());
    EXPECT_EQ(moved->element.m_nLinkState, kLinkValid);
    EXPECT_EQ(moved->status, CGraphNode::kDone);
    // The node is filed under the new address, and the page's links are relative to it.
    int found = 0;
    // Looking the node up by its own key shows that the graph and the node agree on the new
    // address.
    EXPECT_EQ(manager->link_graph().node_of(moved->key_text(), found), moved);
    EXPECT_EQ(outboundUrls(moved), (std::vector<std::string>{urlOf(peer, "/new/b.html")}));
}

TEST_F(ExpanderHttpTest, ARefreshOnTheHomePageDoesNotMoveTheSite)
{
    startHttpSite(urlOf(peer, ""), "/refresh-home.html");
    CGraphNode* home = nodeOf(urlOf(peer, "/refresh-home.html"), CGraphNode::kParsePage);
    run(home);
    EXPECT_EQ(manager->m_sHomePage, urlOf(peer, "/refresh-home.html"));
    EXPECT_EQ(manager->m_sSiteRoot, urlOf(peer, ""));
    // The target takes the page's place and is queued to be fetched; the home page is its alias.
    int found = 0;
    // The test never inserts the target, so finding it shows that the worker did.
    CGraphNode* target = manager->link_graph().node_of(
        CElement(urlOf(peer, "/new/home.html").c_str(), nullptr, manager.get(), 0).key(), found);
    ASSERT_NE(target, nullptr);
    EXPECT_NE(target, home);
    EXPECT_EQ(home->status, CGraphNode::kAlias);
    // The target is queued with its status still at kParsePage, so this run has not parsed it.
    // After a 302 the same run finishes the target.
    EXPECT_EQ(target->status, CGraphNode::kParsePage);
    EXPECT_TRUE(queued(target));
}

TEST_F(ExpanderHttpTest, ARefreshToTheSameDocumentIsNotFollowed)
{
    // Both addresses give the same bytes, refresh included. If the refresh were followed, this
    // page would end as an alias, like the home page in the test above, instead of done.
    CGraphNode* page = nodeOf(urlOf(peer, "/same-a.html"), CGraphNode::kParsePage);
    EXPECT_EQ(run(page), CError::NO_ERROR_CODE);
    EXPECT_EQ(page->status, CGraphNode::kDone);
    EXPECT_EQ(page->element.m_nLinkState, kLinkValid);
    EXPECT_FALSE(queued(page));
    EXPECT_EQ(peer.hits("/same-b.html"), 1u);  // the check only
}

TEST_F(ExpanderHttpTest, ARedirectOfAnotherPageReKeysOnlyThatPage)
{
    // The home page of this scan is /index.html from the fixture's constructor, so the redirect
    // concerns an ordinary page and must not change the site's addresses.
    CGraphNode* page = nodeOf(urlOf(peer, "/moving.html"), CGraphNode::kParsePage);
    run(page);
    EXPECT_EQ(manager->m_sHomePage, urlOf(peer, "/index.html"));
    EXPECT_EQ(manager->m_sSiteRoot, urlOf(peer, ""));
    int found = 0;
    CGraphNode* target = manager->link_graph().node_of(
        CElement(urlOf(peer, "/new/home.html").c_str(), nullptr, manager.get(), 0).key(), found);
    ASSERT_NE(target, nullptr);
    // The page behind the redirect is parsed in the same run, without a second hand-over.
    EXPECT_EQ(target->status, CGraphNode::kDone);
    EXPECT_EQ(outboundUrls(target), (std::vector<std::string>{urlOf(peer, "/new/b.html")}));
}

TEST_F(ExpanderHttpTest, ARedirectToAPageAnotherWorkerHoldsLeavesThatPageAlone)
{
    // Another worker has taken /new/home.html (claimed, not parsed yet) and follows a
    // redirect of its own; this worker's page moves to it.
    CGraphNode* target = nodeOf(urlOf(peer, "/new/home.html"), CGraphNode::kParsePage);
    target->set_alias_target(urlOf(peer, "/elsewhere.html"));
    // The levels differ so that the change can be seen: the target goes from 4 to 2, the level of
    // the page that moved to it.
    target->level = 4;
    CGraphNode* page = nodeOf(urlOf(peer, "/moving.html"), CGraphNode::kParsePage);
    page->level = 2;
    EXPECT_EQ(run(page), CError::NO_ERROR_CODE);
    EXPECT_TRUE(worker->redirect_target_held());
    // The moved page is the alias with the answer of the move; the target is untouched but
    // for its level and its new alias.
    EXPECT_EQ(page->status, CGraphNode::kAlias);
    EXPECT_EQ(target->status, CGraphNode::kParsePage);
    EXPECT_EQ(target->alias_target().str(), urlOf(peer, "/elsewhere.html"));
    EXPECT_EQ(target->level, 2);
    // Link state, links and queue stay as they were, because the outcome of this page belongs to
    // the worker that holds it.
    EXPECT_EQ(target->element.m_nLinkState, kLinkNotVerified);
    EXPECT_TRUE(outboundUrls(target).empty());
    EXPECT_FALSE(queued(target));
    EXPECT_EQ(peer.hits("/new/home.html"), 1u);  // the fetch that followed the move only
}

TEST_F(ExpanderHttpTest, ARedirectToAnUnknownServerMakesAnExternalLinkToCheck)
{
    loopback::HttpPeer other;
    // Another host name: not one of the scan's servers.
    const std::string foreign = "http://localhost:" + std::to_string(other.port()) + "/text";
    CGraphNode* page = nodeOf(urlOf(peer, "/away.html"), CGraphNode::kParsePage);
    // The page was fetched and announced a move through a refresh-like redirect target.
    page->set_alias_target(foreign);
    CError error;
    // Called directly from the test while the worker is idle. Nothing is fetched for /away.html;
    // the alias target set above is all the method has to go by.
    CGraphNode* next = worker->deal_with_redirection(page, error, true);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->element.uri()->fullOriginal(), foreign);
    EXPECT_EQ(next->element.m_bExternal, 1);
    // A page outside the site is only checked, never parsed, so the scan does not spread to the
    // other server.
    EXPECT_EQ(next->status, CGraphNode::kCheckOnly);
    EXPECT_TRUE(queued(next));
}

TEST_F(ExpanderHttpTest, ARefusedConnectionLeavesTheNodeForTheMaster)
{
    const std::string root = "http://127.0.0.1:" + std::to_string(loopback::closedPort());
    startHttpSite(root, "/index.html");
    CGraphNode* node = nodeOf(root + "/index.html", CGraphNode::kParsePage);
    ASSERT_EQ(node->element.m_bExternal, 0);
    // The error goes back through the worker, and the node keeps its state and is not queued. A
    // reset connection, by contrast, is counted and queued again by the worker.
    EXPECT_EQ(run(node), CError::INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(node->element.m_nLinkState, kLinkNotVerified);
    EXPECT_EQ(node->status, CGraphNode::kParsePage);
    EXPECT_FALSE(queued(node));
}

TEST_F(ExpanderHttpTest, AFetchStoppedWithTheScanLeavesTheNodeAsItWas)
{
    CGraphNode* node = nodeOf(urlOf(peer, "/stall.html"), CGraphNode::kParsePage);
    // The steps of run() are written out because run() would wait for the done event, and the scan
    // has to be stopped while the fetch still hangs.
    worker->set_current_link(node);
    worker->error().clear();
    done.reset();
    worker->process_link();
    // The stall sends its headers and then nothing: stop the scan while the worker waits.
    for (int i = 0; i < 500 && peer.hits("/stall.html") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Set before the stop is requested, so that the worker finds the scan stopping when its fetch
    // is cancelled.
    manager->m_bStopping = 1;
    worker->request_stop();
    ASSERT_TRUE(done.wait(kWait));
    EXPECT_EQ(worker->error().code_of(), CError::REMOTE_CONNECTION_CANCELLED);
    EXPECT_EQ(node->element.m_nLinkState, kLinkNotVerified);
    EXPECT_EQ(node->status, CGraphNode::kParsePage);
    EXPECT_FALSE(queued(node));
}

// ---- Transient errors ----

TEST_F(ExpanderHttpTest, ATransientErrorIsTriedThreeTimesInAll)
{
    struct Case {
        int drops;
        int linkState;
    };
    // With 3 dropped connections all three tries fail and the link is broken. With 2 the third try
    // gets the page and the link is valid.
    for (const Case c : {Case{3, kLinkBroken}, Case{2, kLinkValid}}) {
        SCOPED_TRACE(c.drops);
        expander_test::DroppingPeer flaky(c.drops, "<html><body>late</body></html>");
        startHttpSite(flaky.url(""), "/index.html");
        CGraphNode* node = nodeOf(flaky.url("/flaky.html"), CGraphNode::kParsePage);
        for (int attempt = 1; attempt <= 3; ++attempt) {
            const int code = run(node);
            if (attempt < 3) {
                EXPECT_EQ(code, CError::INTERNET_RESET_CONNECTION);
                // The count goes up with each failed try, to 1 and then 2, and the node waits in
                // the queue without a verdict.
                EXPECT_EQ(node->retry_count, attempt);
                EXPECT_EQ(node->element.m_nLinkState, kLinkNotVerified);
                EXPECT_EQ(node->status, CGraphNode::kParsePage);
                ASSERT_TRUE(queued(node));
                // Takes the node off the queue as the master would before handing it out again. It
                // also leaves the queue empty, so the check after the loop speaks for the third
                // try alone.
                ASSERT_EQ(manager->link_graph().pop_unknown_link(), node);
            }
        }
        EXPECT_EQ(node->element.m_nLinkState, c.linkState);
        EXPECT_FALSE(queued(node));
    }
}

TEST_F(ExpanderHttpTest, ANodeNeverCountedStillGetsThreeTries)
{
    expander_test::DroppingPeer flaky(5, "");
    startHttpSite(flaky.url(""), "/index.html");
    CGraphNode* node = nodeOf(flaky.url("/flaky.html"), CGraphNode::kParsePage);
    // The count after the first failure is 1, just as for a node that starts at 0, so -1 does not
    // buy a fourth try.
    node->retry_count = -1;
    run(node);
    EXPECT_EQ(node->retry_count, 1);
    manager->link_graph().pop_unknown_link();
    run(node);
    manager->link_graph().pop_unknown_link();
    run(node);
    EXPECT_EQ(node->element.m_nLinkState, kLinkBroken);
    // The peer would drop five connections, so it is the limit on tries that ends this after
    // three.
    EXPECT_EQ(flaky.connections(), 3);
}

TEST_F(ExpanderHttpTest, AReadTimeOutDetachesTheLinksBeforeTheRetry)
{
    CGraphNode* page = nodeOf(urlOf(peer, "/index.html"), CGraphNode::kParsePage);
    CGraphNode* target = nodeOf(urlOf(peer, "/a.html"), CGraphNode::kCheckOnly);
    // Stands for a link that was read from the page before the time-out.
    manager->link_graph().add_outbound_link(page, target);
    CError error;
    error.set(CError::READ_TIMED_OUT, "CVFile", "read", "");
    // The error is made up and passed in directly, with no fetch. The link must be gone before the
    // page is queued, or the retry would start with links left over from the broken read.
    CExpander::check_web_error(page, worker.get(), error);
    EXPECT_TRUE(page->outbound_links.empty());
    EXPECT_EQ(page->retry_count, 1);
    EXPECT_TRUE(queued(page));
}

// ---- A site of local files ----

class ExpanderLocalTest : public ExpanderSiteTest {
protected:
    // The files are written before the site starts on them. missing.html is left out on purpose,
    // so the same home page has a broken link here too.
    ExpanderLocalTest()
    {
        testsupport::writeFile(dir.path() / "index.html", kHomePage);
        testsupport::writeFile(dir.path() / "a.html", "<html><body>a</body></html>");
        const std::string root = "file://" + dir.path().string();
        startSite(CSiteManager::kLocalSite, root, root + "/index.html", true);
    }

    // Built in the same way as the root, so the result can be compared with the addresses the
    // worker makes from the page's relative links.
    std::string fileUrl(const std::string& name) { return "file://" + (dir.path() / name).string(); }

    testsupport::TempDir dir;
};

TEST_F(ExpanderLocalTest, APageIsParsedAndCheckedFilesGetTheirState)
{
    CGraphNode* home = nodeOf(fileUrl("index.html"), CGraphNode::kParsePage);
    EXPECT_EQ(run(home), CError::NO_ERROR_CODE);
    EXPECT_EQ(home->status, CGraphNode::kDone);
    EXPECT_NE(home->content_signature[0] + home->content_signature[1], 0u);
    EXPECT_EQ(outboundUrls(home), (std::vector<std::string>{fileUrl("a.html"), fileUrl("missing.html")}));

    CGraphNode* present = nodeOf(fileUrl("a.html"), CGraphNode::kCheckOnly);
    CGraphNode* missing = nodeOf(fileUrl("missing.html"), CGraphNode::kCheckOnly);
    run(present);
    run(missing);
    EXPECT_EQ(present->element.m_nLinkState, kLinkValid);
    EXPECT_EQ(missing->element.m_nLinkState, kLinkBroken);
    EXPECT_EQ(present->status, CGraphNode::kDone);
    // A missing file still ends as done. The missing page of the HTTP site is also broken, but its
    // status does not become done.
    EXPECT_EQ(missing->status, CGraphNode::kDone);
}

TEST_F(ExpanderLocalTest, ACheckedImageFileGetsItsSize)
{
    testsupport::writeFile(dir.path() / "pic.gif", std::string("GIF89a\x2C\x01\xC8\x00\xF7\x00\x00", 13));
    CGraphNode* image = nodeOf(fileUrl("pic.gif"), CGraphNode::kCheckOnly);
    ASSERT_EQ(image->element.m_nKind, 3);
    EXPECT_EQ(run(image), CError::NO_ERROR_CODE);
    EXPECT_EQ(image->element.m_nLinkState, kLinkValid);
    // The size is expected here without m_bReadImageData being set, unlike on the HTTP site, where
    // the test has to turn it on.
    EXPECT_EQ(image->image_data().m_nWidth, 300);
    EXPECT_EQ(image->image_data().m_nHeight, 200);
}

TEST_F(ExpanderLocalTest, AMissingPageIsBroken)
{
    CGraphNode* page = nodeOf(fileUrl("gone.html"), CGraphNode::kParsePage);
    // A missing file is not reported as an error of the worker; only the link state tells of it,
    // even for a page that was to be parsed.
    EXPECT_EQ(run(page), CError::NO_ERROR_CODE);
    EXPECT_EQ(page->element.m_nLinkState, kLinkBroken);
    EXPECT_EQ(page->status, CGraphNode::kDone);
}

}  // namespace
