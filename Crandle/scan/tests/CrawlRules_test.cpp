// Scans of small loopback sites, each showing one rule of the crawl as a user of the scanner
// meets it: robots.txt over two servers, the home page's redirect, the level limit, a site
// that refuses every connection, retried transient failures and protected pages.

#include "ScanTestSupport.h"

#include "Element.h"
#include "EventCodes.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "LoopbackPeers.h"
#include "NginxPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace scantest;
using Location = loopback::NginxPeer::Location;

std::string page(const std::string& body)
{
    return "<html><head><title>t</title></head><body>" + body + "</body></html>\n";
}

std::string link(const std::string& href)
{
    return "<a href=\"" + href + "\">" + href + "</a>\n";
}

// Options of a peer serving the given (path, text) files from a folder of its own.
loopback::NginxPeer::Options siteOf(const testsupport::TempDir& dir,
                                    const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& [path, text] : files) {
        const std::filesystem::path file = dir.path() / path.substr(1);
        std::filesystem::create_directories(file.parent_path());
        testsupport::writeFile(file, text);
    }
    loopback::NginxPeer::Options options;
    options.root = dir.path();
    return options;
}

// The "host:port" text by which the scan parameters name a further server of the site.
std::string serverNameOf(const std::string& baseUrl)
{
    return baseUrl.substr(baseUrl.find("//") + 2);
}

std::size_t requestsFor(const loopback::NginxPeer& peer, const std::string& path)
{
    const std::vector<std::string> lines = peer.accessLog();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(" " + path + " ") != std::string::npos;
    }));
}

// nginx writes a request's log line after its answer: the line of a scan's last request may
// come a moment after the scan has ended.
void awaitLogged(const loopback::NginxPeer& peer, const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + kScanPatience;
    while (requestsFor(peer, path) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

CGraphNode* nodeOf(CSiteManager& manager, const std::string& url)
{
    int found = 0;
    CElement element(url.c_str(), nullptr, &manager, 0);
    return manager.link_graph().node_of(element.key(), found);
}

class CrawlRules : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir m_first;   // the document roots of the peers
    testsupport::TempDir m_second;
};

TEST_F(CrawlRules, RobotsTxtOfEachServerCoversOnlyThatServer)
{
    // The second server's pages lie in its top folder: a server name matches the host and
    // folder of an address.
    loopback::NginxPeer::Options secondOptions = siteOf(m_second, {
        {"/tmp-x.html", page("x")},
        {"/ok.html", page("ok")},
        {"/private.html", page("p")},
    });
    secondOptions.robotsTxt = "User-agent: *\nDisallow: /tmp\n";
    loopback::NginxPeer second(secondOptions);

    loopback::NginxPeer::Options firstOptions = siteOf(m_first, {
        {"/index.html", page(link("/private/a.html") + link("/public.html") + link(second.url("/tmp-x.html")) +
                             link(second.url("/ok.html")) + link(second.url("/private.html")))},
        {"/private/a.html", page("a")},
        {"/public.html", page("public")},
    });
    firstOptions.robotsTxt = "User-agent: *\nDisallow: /private\n";
    loopback::NginxPeer first(firstOptions);

    ScanPlan plan = planFor(first.url("/index.html"), 2);
    plan.params.server_names = {serverNameOf(second.baseUrl())};
    FinishedScan scan = runScan(plan);
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);

    std::vector<std::string> excluded {first.url("/private/a.html"), second.url("/tmp-x.html")};
    std::sort(excluded.begin(), excluded.end());
    EXPECT_EQ(textsOf(scan.findings.excluded), excluded);
    EXPECT_TRUE(contains(scan.findings.pages, first.url("/public.html")));
    EXPECT_TRUE(contains(scan.findings.pages, second.url("/ok.html")));
    // The first server's rule says nothing about the second server's page of that name.
    EXPECT_TRUE(contains(scan.findings.pages, second.url("/private.html")));
    EXPECT_EQ(requestsFor(first, "/private/a.html"), 0u);
    EXPECT_EQ(requestsFor(second, "/tmp-x.html"), 0u);
    EXPECT_EQ(requestsFor(first, "/robots.txt"), 1u);
    EXPECT_EQ(requestsFor(second, "/robots.txt"), 1u);

    // Without robots.txt rules both excluded pages are crawled.
    plan.params.honor_robots = 0;
    FinishedScan ignoring = runScan(plan);
    ASSERT_EQ(ignoring.outcome, CScanSession::Outcome::Completed);
    EXPECT_TRUE(ignoring.findings.excluded.empty());
    EXPECT_TRUE(contains(ignoring.findings.pages, first.url("/private/a.html")));
    EXPECT_TRUE(contains(ignoring.findings.pages, second.url("/tmp-x.html")));
}

TEST_F(CrawlRules, ASlowRobotsTxtIsObeyedFromTheStartPagesOwnLinks)
{
    // robots.txt takes about a second to arrive, long after the crawl's workers are ready:
    // none of them may fetch a page the start page links to before its rules are in.
    std::string robots = "User-agent: *\nDisallow: /private\n";
    while (robots.size() < 4000)
        robots += "# a line of the robots file, which is read slowly\n";
    loopback::NginxPeer::Options options = siteOf(m_first, {
        {"/index.html", page(link("/private/a.html") + link("/private.html") + link("/public.html"))},
        {"/private/a.html", page("a")},
        {"/private.html", page("p")},
        {"/public.html", page("public")},
    });
    options.locations.push_back({"= /robots.txt",
                                 {"limit_rate 4k", "default_type text/plain", "alias {folder}/robots.txt"},
                                 {{"robots.txt", robots}}});
    loopback::NginxPeer site(options);

    FinishedScan scan = runScan(planFor(site.url("/index.html"), 8));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    EXPECT_EQ(textsOf(scan.findings.excluded),
              (std::vector<std::string> {site.url("/private.html"), site.url("/private/a.html")}));
    EXPECT_TRUE(contains(scan.findings.pages, site.url("/public.html")));
    awaitLogged(site, "/public.html");
    EXPECT_EQ(requestsFor(site, "/robots.txt"), 1u);
    EXPECT_EQ(requestsFor(site, "/private/a.html"), 0u);
    EXPECT_EQ(requestsFor(site, "/private.html"), 0u);
}

TEST_F(CrawlRules, TheHomePageRedirectMovesTheSiteRoot)
{
    loopback::NginxPeer::Options options = siteOf(m_first, {
        {"/new/home.html", page(link("page.html") + link("../other.html"))},
        {"/new/page.html", page(link("home.html"))},
        {"/other.html", page("other")},
    });
    options.locations.push_back(loopback::NginxPeer::redirect("/start.html", "/new/home.html", 302));
    loopback::NginxPeer peer(options);
    FinishedScan scan = runScan(planFor(peer.url("/start.html"), 2));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    CSiteManager& manager = scan.session->manager();
    EXPECT_EQ(manager.site_root_of(), peer.url("/new"));
    EXPECT_EQ(manager.home_page_of(), peer.url("/new/home.html"));
    EXPECT_TRUE(contains(scan.findings.pages, peer.url("/new/home.html")));
    EXPECT_TRUE(contains(scan.findings.pages, peer.url("/new/page.html")));
    EXPECT_FALSE(contains(scan.findings.pages, peer.url("/start.html")));
    // The site string stays the server: a page above the new root is still the site's.
    EXPECT_EQ(manager.site_string_of(), peer.baseUrl());
    EXPECT_TRUE(scan.findings.brokenLinks.empty());
}

TEST_F(CrawlRules, APageAtTheLevelLimitIsCrawledAndOneLevelDeeperIsNot)
{
    loopback::NginxPeer peer(siteOf(m_first, {
        {"/index.html", page(link("l2.html"))},
        {"/l2.html", page(link("l3.html"))},
        {"/l3.html", page(link("l4.html") + "<img src=\"l4.gif\">")},
        {"/l4.html", page(link("l5.html"))},
        {"/l4.gif", "GIF89a"},
        {"/l5.html", page("deep")},
    }));
    FinishedScan scan = runScan(planFor(peer.url("/index.html"), 3, true, 3));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    EXPECT_EQ(textsOf(scan.findings.pages),
              (std::vector<std::string> {peer.url("/index.html"), peer.url("/l2.html"), peer.url("/l3.html")}));
    awaitLogged(peer, "/l3.html");
    EXPECT_EQ(requestsFor(peer, "/l3.html"), 1u);
    EXPECT_EQ(requestsFor(peer, "/l4.html"), 0u);
    EXPECT_EQ(requestsFor(peer, "/l5.html"), 0u);
    // The links of the last page are known, not checked.
    CGraphNode* deeper = nodeOf(scan.session->manager(), peer.url("/l4.html"));
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(deeper->element.m_nLinkState, kLinkNotVerified);
    EXPECT_GE(scan.findings.notChecked, 1u);
}

TEST_F(CrawlRules, ConnectionsRefusedToEveryWorkerStopTheScanWithEvent12)
{
    // One worker refused at the start page; four workers refused by a second server of the
    // site that is down while the start page's server answers.
    const std::string down = "http://127.0.0.1:" + std::to_string(loopback::closedPort());
    std::string links;
    for (int i = 0; i < 40; ++i)
        links += link(down + "/p" + std::to_string(i) + ".html");
    loopback::NginxPeer peer(siteOf(m_first, {{"/index.html", page(links)}}));

    const auto scanOnce = [&](const std::string& start, int workers) {
        ScanPlan plan = planFor(start, workers);
        plan.params.server_names = {serverNameOf(down)};
        FinishedScan scan = runScan(plan);
        const auto lost = std::count(scan.events.begin(), scan.events.end(), EVENT_CONNECTION_LOST);
        const auto complete = std::count(scan.events.begin(), scan.events.end(), EVENT_SCAN_COMPLETE);
        // Whatever the outcome, a scan ends once, with one of the two events.
        EXPECT_EQ(lost + complete, 1);
        return scan.outcome == CScanSession::Outcome::ConnectionLost && lost == 1 && complete == 0;
    };

    EXPECT_TRUE(scanOnce(down + "/index.html", 1));

    // The scan stops when every worker is refused at once. Refusals come back at once, and
    // an idle worker that was just refused is handed the next link first, so on a busy
    // machine one worker can take several refused links before the others get one; such a
    // scan ends complete. A few scans give every worker its refused link.
    bool stopped = false;
    for (int attempt = 0; attempt < 5 && !stopped; ++attempt)
        stopped = scanOnce(peer.url("/index.html"), 4);
    EXPECT_TRUE(stopped) << "no scan with four workers ended with event 12";
}

TEST_F(CrawlRules, AConnectionClosedWithoutAnswerIsTriedThreeTimesThenBroken)
{
    // The failing page lies on a second server of the site, whose connections each end after
    // one request, so that every try of the scan is one request there (no connection kept
    // alive to reuse, which the client would quietly try again).
    loopback::NginxPeer::Options flakyOptions = siteOf(m_second, {});
    // nginx closes the connection without a word: the client sees it reset.
    flakyOptions.locations.push_back({"= /flaky.html", {"return 444"}, {}});
    loopback::NginxPeer flaky(flakyOptions);
    loopback::NginxPeer peer(siteOf(m_first, {{"/index.html", page(link(flaky.url("/flaky.html")) + link("fine.html"))},
                                              {"/fine.html", page("fine")}}));

    ScanPlan plan = planFor(peer.url("/index.html"), 2, false);
    plan.params.server_names = {serverNameOf(flaky.baseUrl())};
    FinishedScan scan = runScan(plan);
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    ASSERT_EQ(scan.findings.brokenLinks.size(), 1u);
    EXPECT_EQ(scan.findings.brokenLinks[0].url, flaky.url("/flaky.html"));
    EXPECT_EQ(textsOf(scan.findings.brokenLinks[0].sources), (std::vector<std::string> {peer.url("/index.html")}));
    EXPECT_EQ(requestsFor(flaky, "/flaky.html"), 3u);
    EXPECT_TRUE(contains(scan.findings.pages, peer.url("/fine.html")));
}

TEST_F(CrawlRules, APageThatAsksForCredentialsIsValidWithTheAuthorisationFlag)
{
    loopback::NginxPeer::Options options = siteOf(m_first, {{"/index.html", page(link("members/page.html"))},
                                                   {"/members/page.html", page("secret")}});
    options.locations.push_back(loopback::NginxPeer::basicAuth("/members/", "Members", "user", "password"));
    loopback::NginxPeer peer(options);
    FinishedScan scan = runScan(planFor(peer.url("/index.html"), 2));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    EXPECT_TRUE(scan.findings.brokenLinks.empty());
    CGraphNode* members = nodeOf(scan.session->manager(), peer.url("/members/page.html"));
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->element.m_nLinkState, kLinkValid);
    EXPECT_EQ(members->element.m_nFlags & 0x40, 0x40);
    // No retry by the crawl for an answer that asks for credentials (three tries would be
    // three or more requests; the fetch layer may answer the server's challenge once).
    EXPECT_LE(requestsFor(peer, "/members/page.html"), 2u) << ::testing::PrintToString(peer.accessLog());
}

}  // namespace
