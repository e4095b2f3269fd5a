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
#include <string>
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

// A peer serving the given (path, text) files from its own folder.
loopback::NginxPeer::Options siteOf(const std::vector<std::pair<std::string, std::string>>& files)
{
    loopback::NginxPeer::Options options;
    options.locations.push_back({"/", {}, {}});
    for (const auto& [path, text] : files)
        options.locations.back().files.push_back({"www" + path, text});
    return options;
}

std::size_t requestsFor(const loopback::NginxPeer& peer, const std::string& path)
{
    const std::vector<std::string> lines = peer.accessLog();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(" " + path + " ") != std::string::npos;
    }));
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
};

TEST_F(CrawlRules, RobotsTxtOfEachServerCoversOnlyThatServer)
{
    loopback::NginxPeer::Options secondOptions = siteOf({
        {"/tmp/x.html", page("x")},
        {"/ok.html", page("ok")},
        {"/private/p.html", page("p")},
    });
    secondOptions.robotsTxt = "User-agent: *\nDisallow: /tmp/\n";
    loopback::NginxPeer second(secondOptions);

    loopback::NginxPeer::Options firstOptions = siteOf({
        {"/index.html", page(link("/private/a.html") + link("/public.html") + link(second.url("/tmp/x.html")) +
                             link(second.url("/ok.html")) + link(second.url("/private/p.html")))},
        {"/private/a.html", page("a")},
        {"/public.html", page("public")},
    });
    firstOptions.robotsTxt = "User-agent: *\nDisallow: /private/\n";
    loopback::NginxPeer first(firstOptions);

    int kind = 0;
    TStartupParameters params = paramsFor(first.url("/index.html"), 2, kind);
    params.server_names = {second.baseUrl()};
    FinishedScan scan = runScan(params, kind);
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);

    EXPECT_EQ(scan.findings.excluded, (std::vector<std::string> {first.url("/private/a.html"), second.url("/tmp/x.html")}));
    EXPECT_TRUE(contains(scan.findings.pages, first.url("/public.html")));
    EXPECT_TRUE(contains(scan.findings.pages, second.url("/ok.html")));
    // The first server's rule says nothing about the second server's folder of that name.
    EXPECT_TRUE(contains(scan.findings.pages, second.url("/private/p.html")));
    EXPECT_EQ(requestsFor(first, "/private/a.html"), 0u);
    EXPECT_EQ(requestsFor(second, "/tmp/x.html"), 0u);
    EXPECT_EQ(requestsFor(first, "/robots.txt"), 1u);
    EXPECT_EQ(requestsFor(second, "/robots.txt"), 1u);

    // Without robots.txt rules both excluded pages are crawled.
    params.honor_robots = 0;
    FinishedScan ignoring = runScan(params, kind);
    ASSERT_EQ(ignoring.outcome, CScanSession::Outcome::Completed);
    EXPECT_TRUE(ignoring.findings.excluded.empty());
    EXPECT_TRUE(contains(ignoring.findings.pages, first.url("/private/a.html")));
    EXPECT_TRUE(contains(ignoring.findings.pages, second.url("/tmp/x.html")));
}

TEST_F(CrawlRules, TheHomePageRedirectMovesTheSiteRoot)
{
    loopback::NginxPeer::Options options = siteOf({
        {"/new/home.html", page(link("page.html") + link("../other.html"))},
        {"/new/page.html", page(link("home.html"))},
        {"/other.html", page("other")},
    });
    options.locations.push_back(loopback::NginxPeer::redirect("= /start.html", "/new/home.html", 302));
    loopback::NginxPeer peer(options);

    int kind = 0;
    FinishedScan scan = runScan(paramsFor(peer.url("/start.html"), 2, kind), kind);
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    CSiteManager& manager = scan.session->manager();
    EXPECT_EQ(manager.site_root_of(), peer.url("/new"));
    EXPECT_EQ(manager.home_page_of(), peer.url("/new/home.html"));
    EXPECT_EQ(scan.findings.pages, (std::vector<std::string> {peer.url("/new/home.html"), peer.url("/new/page.html")}));
    // Above the moved root the site ends: the page there is an external link, not fetched.
    EXPECT_TRUE(contains(scan.findings.externals, peer.url("/other.html")));
    EXPECT_EQ(requestsFor(peer, "/other.html"), 0u);
}

TEST_F(CrawlRules, APageAtTheLevelLimitIsCrawledAndOneLevelDeeperIsNot)
{
    loopback::NginxPeer peer(siteOf({
        {"/index.html", page(link("l2.html"))},
        {"/l2.html", page(link("l3.html"))},
        {"/l3.html", page(link("l4.html") + "<img src=\"l4.gif\">")},
        {"/l4.html", page(link("l5.html"))},
        {"/l4.gif", "GIF89a"},
        {"/l5.html", page("deep")},
    }));
    int kind = 0;
    FinishedScan scan = runScan(paramsFor(peer.url("/index.html"), 3, kind, true, 3), kind);
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    EXPECT_EQ(scan.findings.pages,
              (std::vector<std::string> {peer.url("/index.html"), peer.url("/l2.html"), peer.url("/l3.html")}));
    EXPECT_EQ(requestsFor(peer, "/l3.html"), 1u);
    EXPECT_EQ(requestsFor(peer, "/l4.html"), 0u);
    EXPECT_EQ(requestsFor(peer, "/l5.html"), 0u);
    // The links of the last page are known, not checked.
    CGraphNode* deeper = nodeOf(scan.session->manager(), peer.url("/l4.html"));
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(deeper->element.m_nLinkState, kLinkNotVerified);
    EXPECT_GE(scan.findings.notChecked, 1u);
}

TEST_F(CrawlRules, ASiteThatRefusesEveryConnectionStopsTheScanWithEvent12)
{
    for (const int workers : {1, 4}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        int kind = 0;
        const std::string root = "http://127.0.0.1:" + std::to_string(loopback::closedPort());
        FinishedScan scan = runScan(paramsFor(root + "/index.html", workers, kind), kind);
        EXPECT_EQ(scan.outcome, CScanSession::Outcome::ConnectionLost);
        EXPECT_EQ(std::count(scan.events.begin(), scan.events.end(), EVENT_CONNECTION_LOST), 1);
        EXPECT_EQ(std::count(scan.events.begin(), scan.events.end(), EVENT_SCAN_COMPLETE), 0);
        EXPECT_TRUE(scan.findings.pages.empty());
    }
}

TEST_F(CrawlRules, AConnectionClosedWithoutAnswerIsTriedThreeTimesThenBroken)
{
    loopback::NginxPeer::Options options = siteOf({{"/index.html", page(link("flaky.html") + link("fine.html"))},
                                                   {"/fine.html", page("fine")}});
    // nginx closes the connection without a word: the client sees it reset.
    options.locations.push_back({"= /flaky.html", {"return 444"}, {}});
    loopback::NginxPeer peer(options);

    int kind = 0;
    FinishedScan scan = runScan(paramsFor(peer.url("/index.html"), 2, kind), kind);
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    ASSERT_EQ(scan.findings.brokenLinks.size(), 1u);
    EXPECT_EQ(scan.findings.brokenLinks[0].url, peer.url("/flaky.html"));
    EXPECT_EQ(scan.findings.brokenLinks[0].sources, (std::vector<std::string> {peer.url("/index.html")}));
    EXPECT_EQ(requestsFor(peer, "/flaky.html"), 3u);
    EXPECT_TRUE(contains(scan.findings.pages, peer.url("/fine.html")));
}

TEST_F(CrawlRules, APageThatAsksForCredentialsIsValidWithTheAuthorisationFlag)
{
    loopback::NginxPeer::Options options = siteOf({{"/index.html", page(link("members/page.html"))},
                                                   {"/members/page.html", page("secret")}});
    options.locations.push_back(loopback::NginxPeer::basicAuth("/members/", "Members", "user", "password"));
    loopback::NginxPeer peer(options);

    int kind = 0;
    FinishedScan scan = runScan(paramsFor(peer.url("/index.html"), 2, kind), kind);
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    EXPECT_TRUE(scan.findings.brokenLinks.empty());
    CGraphNode* members = nodeOf(scan.session->manager(), peer.url("/members/page.html"));
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->element.m_nLinkState, kLinkValid);
    EXPECT_EQ(members->element.m_nFlags & 0x40, 0x40);
    // No retry for an answer that asks for credentials.
    EXPECT_EQ(requestsFor(peer, "/members/page.html"), 1u);
}

}  // namespace
