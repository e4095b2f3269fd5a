/*
 * Exercises a link graph in three areas: marking the pages a home page reaches, queuing pages that
 * still need parsing, and verifying links over HTTP, on disk and over FTP. The tests mostly file
 * nodes through a fixture, run a graph operation, then read the outcome from the node's own
 * fields, the queue or the requests a loopback peer recorded. The first two areas meet in the pass
 * number: update_orphans stamps what it reaches, and queue_unverified_nodes is run afterwards so
 * that it can leave stamped pages out. Verification reports through the node's link state, flags
 * and status, while the error object ends up ok even for a broken link.
 */
#include "PeerGraphFixture.h"

#include "Error.h"
#include "LoopbackPeers.h"
#include "Uri.h"
#include "VFile.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSiteRoot = "http://127.0.0.1/site/";  // the fixture's site

// The root already ends in a slash, so names are given without a leading one.
std::string page(const std::string& name)
{
    return std::string(kSiteRoot) + name;
}

// Gives the orphan tests short names for the fixture's site helpers, so the link tables below stay
// readable.
class LinkGraphOrphanPass : public GraphFixture {
protected:
    using Kind = LinkKind;
    using Link = SiteLink;
    void build(const std::vector<SiteLink>& links) { buildSite(links); }
    CGraphNode* node(const std::string& name) { return sitePage(name); }
};

// Levels count pages, not links: the home page is 1, so b.html is 2 by its direct link although
// the way through a.html would make it 3. An image or frame page sits one below the page that
// holds it. The link out of logo.gif must lead nowhere, which leaves behind-image.html without a
// level.
TEST_F(LinkGraphOrphanPass, MarksWhatTheHomePageReachesWithTheDepthOfTheShortestPath)
{
    build({
        {"index.html", "a.html", Kind::outbound},
        {"a.html", "b.html", Kind::outbound},
        {"index.html", "b.html", Kind::outbound},  // the shorter way to b.html
        {"b.html", "logo.gif", Kind::contained},
        {"logo.gif", "behind-image.html", Kind::outbound},  // contained targets are not followed
        {"index.html", "frames.html", Kind::outbound},
        {"frames.html", "menu.html", Kind::frame},
        {"lost.html", "lost-too.html", Kind::outbound},
    });
    // The home page is found by its full address, so this must match a filed page before the pass
    // starts.
    m_site.homePage = page("index.html");

    m_graph->update_orphans();

    EXPECT_EQ(m_graph->m_nOrphanPass, 1);
    const struct {
        const char* name;
        bool reached;
        std::int32_t level;
    } expected[] = {
        {"index.html", true, 1},
        {"a.html", true, 2},
        {"b.html", true, 2},
        {"logo.gif", true, 3},
        {"frames.html", true, 2},
        {"menu.html", true, 3},
        {"behind-image.html", false, CGraphNode::kLevelNotSet},
        {"lost.html", false, CGraphNode::kLevelNotSet},
        {"lost-too.html", false, CGraphNode::kLevelNotSet},
    };
    for (const auto& e : expected) {
        // The lookup has to stop the test on null, because the checks after it dereference the
        // node.
        const CGraphNode* n = filed(page(e.name));
        ASSERT_NE(n, nullptr) << e.name;
        // Reached means stamped with the number of the current pass, here 1. Stamps are never
        // compared with a plain true or false, which is how a later pass can make old stamps stale
        // without resetting them.
        EXPECT_EQ(n->orphan_stamp == 1, e.reached) << e.name;
        EXPECT_EQ(n->level, e.level) << e.name;
        EXPECT_EQ(n->is_orphan_candidate(1), !e.reached) << e.name;
    }

    // A second pass after the page lost its link to a.html: a.html and b.html keep their
    // levels but count as unreached again, and so does what only b.html reached.
    CGraphNode* home = filed(page("index.html"));
    // Both links have to go. With only this one removed b.html would still be reached directly,
    // and with only the other removed it would be reached through a.html, keeping logo.gif reached
    // as well.
    home->outbound_links.remove_all(filed(page("a.html")));
    home->outbound_links.remove_all(filed(page("b.html")));
    m_graph->update_orphans();
    EXPECT_EQ(m_graph->m_nOrphanPass, 2);
    EXPECT_TRUE(filed(page("a.html"))->is_orphan_candidate(2));
    EXPECT_TRUE(filed(page("logo.gif"))->is_orphan_candidate(2));
    // The frames.html branch was left alone, so the second pass stamps it with 2 while the cut-off
    // pages still carry 1.
    EXPECT_FALSE(filed(page("menu.html"))->is_orphan_candidate(2));
}

// The pass number may only advance when a walk really starts. If it went to 2 with no home page to
// start from, a.html would still hold stamp 1 and would wrongly count as an orphan.
TEST_F(LinkGraphOrphanPass, MissingHomePageLeavesThePreviousPassInForce)
{
    build({{"index.html", "a.html", Kind::outbound}});
    m_site.homePage = page("index.html");
    m_graph->update_orphans();

    // Two ways of having no start: no home page set at all, and an address for which no page was
    // built.
    for (const std::string& home : {std::string(), page("gone.html")}) {
        m_site.homePage = home;
        m_graph->update_orphans();
        EXPECT_EQ(m_graph->m_nOrphanPass, 1) << home;
        EXPECT_FALSE(filed(page("a.html"))->is_orphan_candidate(1)) << home;
    }
}

// A walk that called itself for each link would nest 20000 calls deep here and could exhaust the
// stack.
TEST_F(LinkGraphOrphanPass, DeepChainIsWalkedWithoutRecursion)
{
    constexpr int kDepth = 20000;
    CGraphNode* previous = node("p0.html");
    for (int i = 1; i < kDepth; ++i) {
        CGraphNode* next = node("p" + std::to_string(i) + ".html");
        link(previous, next);
        previous = next;
    }
    m_site.homePage = page("p0.html");

    m_graph->update_orphans();

    EXPECT_EQ(previous->orphan_stamp, 1);
    // p0.html has level 1, so the last page, p19999.html, has level 20000, the same as the number
    // of pages.
    EXPECT_EQ(previous->level, kDepth);
}

class LinkGraphQueue : public GraphFixture {};

// The second argument of push_unknown_link forces the node: its retry count goes back to 0, while
// an unforced push leaves it alone. Forcing does not change the place in the queue, so a still
// leaves between b and c.
TEST_F(LinkGraphQueue, NodesLeaveInTheOrderTheyCameAndQueuingOffIgnoresPushes)
{
    CGraphNode* a = insert(page("a.html"));
    CGraphNode* b = insert(page("b.html"));
    CGraphNode* c = insert(page("c.html"));
    // Starts from a value other than 0, so that a reset by a forced push can be told from no
    // change.
    a->retry_count = b->retry_count = c->retry_count = 2;

    // With queuing off even a forced push must leave both the queue and the node's retry count
    // untouched.
    m_graph->m_bQueueLinks = 0;
    m_graph->push_unknown_link(a, true);
    EXPECT_TRUE(m_graph->unknown_links_empty());
    EXPECT_EQ(a->retry_count, 2);

    m_graph->m_bQueueLinks = 1;
    m_graph->push_unknown_link(b, false);
    m_graph->push_unknown_link(a, true);
    m_graph->push_unknown_link(c, false);
    EXPECT_FALSE(m_graph->unknown_links_empty());
    EXPECT_EQ(m_graph->unknown_link_count(), 3u);
    EXPECT_EQ(a->retry_count, 0);
    EXPECT_EQ(b->retry_count, 2);
    EXPECT_EQ(m_graph->pop_unknown_link(), b);
    EXPECT_EQ(m_graph->pop_unknown_link(), a);
    EXPECT_EQ(m_graph->pop_unknown_link(), c);
    EXPECT_EQ(m_graph->pop_unknown_link(), nullptr);

    m_graph->push_unknown_link(a, false);
    m_graph->push_unknown_link(b, false);
    m_graph->clear_unknown_links();
    EXPECT_TRUE(m_graph->unknown_links_empty());
    EXPECT_EQ(m_graph->pop_unknown_link(), nullptr);
}

// A page is queued only if it is unreached, not external and has a status that still calls for
// parsing; kDone and kCheckOnly do not. The cases vary status and the external mark, while the two
// linked pages cover being reached.
TEST_F(LinkGraphQueue, UnreachedPagesStillToParseAreQueuedForced)
{
    CGraphNode* home = insert(page("index.html"));
    CGraphNode* reached = insert(page("reached.html"));
    link(home, reached);
    const struct {
        const char* name;
        std::int32_t status;
        bool external;
        bool queued;
    } cases[] = {
        {"page.html", CGraphNode::kParsePage, false, true},
        {"letter.doc", CGraphNode::kWordDocument, false, true},
        {"done.html", CGraphNode::kDone, false, false},
        {"check.pdf", CGraphNode::kCheckOnly, false, false},
        {"external.html", CGraphNode::kParsePage, true, false},
        {"zeta.html", CGraphNode::kParsePage, false, true},
        {"alpha.html", CGraphNode::kParsePage, false, true},
    };
    for (const auto& c : cases) {
        CGraphNode* n = insert(page(c.name));
        n->status = c.status;
        n->element.m_bExternal = c.external ? 1 : 0;
    }
    // Both reached pages get a status that would otherwise have them queued, so only their stamps
    // keep them out.
    home->status = reached->status = CGraphNode::kParsePage;
    m_site.homePage = page("index.html");
    // Must come before the queuing, since it sets the stamps that tell reached pages from orphans.
    m_graph->update_orphans();

    m_graph->queue_unverified_nodes();

    std::vector<CGraphNode*> queued;
    while (CGraphNode* n = m_graph->pop_unknown_link())
        queued.push_back(n);
    for (const auto& c : cases) {
        CGraphNode* n = filed(page(c.name));
        const bool inQueue = std::find(queued.begin(), queued.end(), n) != queued.end();
        EXPECT_EQ(inQueue, c.queued) << c.name;
        EXPECT_EQ(n->forced, c.queued ? 1 : 0) << c.name;
        // A queued page has its retry count set to 0 by the forced push; -1 is what a page that
        // was never pushed still holds.
        EXPECT_EQ(n->retry_count, c.queued ? 0 : -1) << c.name;
    }
    // The four are page.html, letter.doc, zeta.html and alpha.html. Filing zeta.html before
    // alpha.html makes the order check below meaningful.
    EXPECT_EQ(queued.size(), 4u);  // the reached pages stay out
    // They are queued in key order, whatever order they were filed in.
    EXPECT_TRUE(std::is_sorted(queued.begin(), queued.end(),
                               [](const CGraphNode* a, const CGraphNode* b) { return a->key_text() < b->key_text(); }));
}

TEST_F(LinkGraphQueue, RefreshedExternalsAreForgotten)
{
    m_graph->m_RefreshedExternals["http://elsewhere.example/"] = kLinkBroken;
    m_graph->LockedStringMap_RemoveAll();
    EXPECT_TRUE(m_graph->m_RefreshedExternals.empty());
}

// External links verified against a loopback peer.
class LinkGraphExternal : public PeerGraphFixture {
protected:
    // Adds this suite's own routes to the peer. httplib hands HEAD requests to the Get handlers
    // too, so one handler sees both methods, while POST needs its own. Each handler records the
    // request first, because the tests compare the exact sequence of methods sent.
    LinkGraphExternal()
        : PeerGraphFixture([](httplib::Server& server, loopback::HttpPeer& peer) {
              // GET only: a HEAD is refused with 405.
              server.Get("/nohead", [&peer](const httplib::Request& request, httplib::Response& response) {
                  peer.record(request);
                  if (request.method == "HEAD")
                      response.status = 405;
                  else
                      response.set_content("body", "text/plain");
              });
              server.Get("/missing", [&peer](const httplib::Request& request, httplib::Response& response) {
                  peer.record(request);
                  response.status = 404;
              });
              server.Post("/missing", [&peer](const httplib::Request& request, httplib::Response& response) {
                  peer.record(request);
                  response.status = 404;
              });
              server.Get("/forbidden", [&peer](const httplib::Request& request, httplib::Response& response) {
                  peer.record(request);
                  response.status = 403;
              });
              server.Get("/to-missing", [&peer](const httplib::Request& request, httplib::Response& response) {
                  peer.record(request);
                  response.set_redirect("/missing");
              });
              // This route and the next point at each other, so following them never reaches a
              // final answer.
              server.Get("/loop", [&peer](const httplib::Request& request, httplib::Response& response) {
                  peer.record(request);
                  response.set_redirect("/loop2");
              });
              server.Get("/loop2", [&peer](const httplib::Request& request, httplib::Response& response) {
                  peer.record(request);
                  response.set_redirect("/loop");
              });
          })
    {
    }

    CError m_error;
};

// HEAD is tried first, then GET, then POST, stopping at the first conclusive answer. A 404 goes
// through all three, but a 403 ends after GET. A node marked post_request goes straight to POST,
// and /auth is settled by the HEAD alone, as valid with a flag.
TEST_F(LinkGraphExternal, MethodsFallBackUntilOneAnswers)
{
    const struct {
        const char* path;
        bool post;
        std::vector<std::string> methods;
        std::int32_t linkState;
        std::int32_t flags;
    } cases[] = {
        {"/nohead", false, {"HEAD", "GET"}, kLinkValid, 0},
        {"/missing", false, {"HEAD", "GET", "POST"}, kLinkBroken, 0},
        {"/echo", true, {"POST"}, kLinkValid, 0},
        {"/auth", false, {"HEAD"}, kLinkValid, 0x40},
        // Refused to HEAD and GET alike: broken, "[403] forbidden".
        {"/forbidden", false, {"HEAD", "GET"}, kLinkBroken, 0x80},
    };
    for (const auto& c : cases) {
        CGraphNode* n = insert(url(c.path));
        n->post_request = c.post ? 1 : 0;
        n->status = CGraphNode::kCheckOnly;
        // A stale error is planted so that the ok check below proves the call clears it, whether
        // the link turns out valid or broken.
        m_error.set(CError::OPEN_ERROR, "test", "test", "left over");
        // Drops the events of earlier cases; otherwise the code 6 raised for /missing would still
        // be there when /echo expects none.
        m_site.clearEvents();

        m_graph->verify_external(n, m_error);

        EXPECT_TRUE(m_error.is_ok()) << c.path;
        EXPECT_EQ(methodsOf(c.path), c.methods) << c.path;
        EXPECT_EQ(n->element.m_nLinkState, c.linkState) << c.path;
        EXPECT_EQ(n->element.m_nFlags, c.flags) << c.path;
        EXPECT_EQ(n->status, CGraphNode::kDone) << c.path;
        EXPECT_NE(n->request_data.GetStatusCode(), 0) << c.path;
        const std::vector<std::uint32_t> broken {6};
        EXPECT_EQ(m_site.statisticsCodes(), c.linkState == kLinkBroken ? broken : std::vector<std::uint32_t>())
            << c.path;
    }
}

TEST_F(LinkGraphExternal, RedirectToAKnownValidPageMakesTheLinkValid)
{
    CGraphNode* known = insert(url("/text"));
    known->element.m_nLinkState = kLinkValid;
    CGraphNode* n = insert(url("/redirect"));
    // Starting as broken makes the outcome a change of state, which is what raises the statistics
    // code checked below.
    n->element.m_nLinkState = kLinkBroken;
    m_site.clearEvents();

    m_graph->verify_external(n, m_error);

    EXPECT_EQ(n->element.m_nLinkState, kLinkValid);
    EXPECT_EQ(n->alias_target(), keyOf(url("/text")));
    EXPECT_EQ(m_site.statisticsCodes(), std::vector<std::uint32_t>{10});  // no longer broken
}

// No target is filed beforehand, so the final response decides the state, and the alias records
// where the redirections ended. For /loop each odd step lands on /loop2 and each even one on
// /loop, so stopping after ten leaves the alias at /loop itself.
TEST_F(LinkGraphExternal, RedirectToAnUnknownPageIsJudgedByThatPage)
{
    const struct {
        const char* path;
        const char* target;
        std::int32_t linkState;
    } cases[] = {
        {"/redirect", "/text", kLinkValid},
        {"/to-missing", "/missing", kLinkBroken},
        {"/loop", "/loop", kLinkBroken},  // ends after ten redirections
    };
    for (const auto& c : cases) {
        CGraphNode* n = insert(url(c.path));

        m_graph->verify_external(n, m_error);

        EXPECT_TRUE(m_error.is_ok()) << c.path;
        EXPECT_EQ(n->element.m_nLinkState, c.linkState) << c.path;
        EXPECT_EQ(n->alias_target(), url(c.target)) << c.path;
        EXPECT_EQ(n->status, CGraphNode::kDone) << c.path;
    }
}

// For a file address the presence of the file decides the state: absent.html is never written, so
// its link is broken.
TEST_F(LinkGraphExternal, LocalFileIsCheckedOnDisk)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.path() / "here.html", "x");
    const struct {
        const char* name;
        std::int32_t linkState;
    } cases[] = {{"here.html", kLinkValid}, {"absent.html", kLinkBroken}};
    for (const auto& c : cases) {
        CGraphNode* n = insert("file://" + (dir.path() / c.name).string());
        m_graph->verify_external(n, m_error);
        EXPECT_EQ(n->element.m_nLinkState, c.linkState) << c.name;
    }
}

}  // namespace

namespace {

// FTP links are opened as the anonymous user; a refused login still proves the server.
class LinkGraphFtp : public GraphFixture {};

// A success or a refused login settles the link at once, whereas a missing file is tried a second
// time before the link is called broken. The refused login counts as valid but carries the same
// 0x40 flag as /auth over HTTP.
TEST_F(LinkGraphFtp, LinkIsTriedAtMostTwice)
{
    CVFile::shut_down();
    const struct {
        const char* user;
        const char* file;
        std::int32_t linkState;
        std::int32_t flags;
        std::int32_t attempts;
    } cases[] = {
        {"anonymous", "/pub.txt", kLinkValid, 0, 1},
        {"anonymous", "/absent.txt", kLinkBroken, 0, 2},
        {"someone", "/pub.txt", kLinkValid, 0x40, 1},  // the anonymous login is refused
    };
    for (const auto& c : cases) {
        // Every case gets its own server with its own account, and it must exist before the node
        // does because its port is part of the link.
        loopback::FtpPeer server(c.user, "anon@example.com");
        testsupport::writeFile(server.root() / "pub.txt", "public");
        CGraphNode* n = insert("ftp://127.0.0.1:" + std::to_string(server.port()) + c.file);
        CError error;

        m_graph->verify_external(n, error);

        EXPECT_EQ(n->element.m_nLinkState, c.linkState) << c.user << c.file;
        EXPECT_EQ(n->element.m_nFlags, c.flags) << c.user << c.file;
        // After verification the retry count holds the number of attempts made, so 2 is the most
        // it may reach here.
        EXPECT_EQ(n->retry_count, c.attempts) << c.user << c.file;
    }
    CVFile::shut_down();
}

}  // namespace
