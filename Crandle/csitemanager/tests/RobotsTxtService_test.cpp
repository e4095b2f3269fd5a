/*
 * Runs the robots.txt fetch against loopback HTTP peers and checks which servers are asked, which
 * Disallow paths reach the link graph and how the graph then judges URIs. Each test sets the
 * server names, the site kind or the cancel flag first, calls fetch, and then reads the outcome
 * from the peers' hit counts, the lists filled by the hooks and the graph. The site's own rules
 * are stored as bare paths, those of further servers with the server text in front, so the
 * expected values are built from the ports the peers report.
 */
#include "RobotsTxtService.h"

#include "FileDownloadThread.h"
#include "LinkGraph.h"
#include "LoopbackPeers.h"
#include "SiteManagerDouble.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "UriFactory.h"
#include "VFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Paths = std::vector<std::string>;

// A peer whose /robots.txt answers with the status and text given.
loopback::HttpPeer::Routes robotsRoute(int status, std::string text)
{
    // The status and text are captured by value because the returned routes run after this call's
    // parameters are gone. The handler refers to the peer itself, so the peer must outlive its
    // handlers.
    return [status, text](httplib::Server& server, loopback::HttpPeer& peer) {
        server.Get("/robots.txt", [&peer, status, text](const httplib::Request& request, httplib::Response& response) {
            peer.record(request);
            response.status = status;
            response.set_content(text, "text/plain");
        });
    };
}

std::string serverOf(const loopback::HttpPeer& peer)
{
    return "http://127.0.0.1:" + std::to_string(peer.port());
}

// An internet site on the first peer, its graph, the scan parameters and the robots.txt
// download thread of its site manager.
class RobotsTxtServiceTest : public ::testing::Test {
protected:
    RobotsTxtServiceTest() : m_sitePeer(robotsRoute(200, "User-agent: *\nDisallow: /private\n"))
    {
        // The real port is known only once the peer exists, so the address given in the member
        // initializer is replaced here.
        m_site.siteString = serverOf(m_sitePeer);
        m_site.siteKind = 1;
        // The graph gets a bare pointer to m_site, which is declared before it and therefore
        // destroyed after it.
        m_graph.m_pSiteManager = &m_site;
    }
    // The body runs before the members are destroyed, so the shutdown happens while the
    // environment and the peer still exist.
    ~RobotsTxtServiceTest() override { CVFile::shut_down(); }

    ScanPreparationHooks hooks()
    {
        ScanPreparationHooks h;
        // The hooks capture this, so the flag is read when the service asks, not when the hooks
        // are made.
        h.cancelled = [this] { return m_cancelled; };
        h.send_progress_details = [this](const CProgressMessage& message) { m_progress.push_back(message.toXml()); };
        h.fire_event = [this](int code, std::uint32_t first, std::uint32_t second, std::string_view text) {
            m_events.push_back(std::to_string(code) + " " + std::to_string(first) + " " + std::to_string(second) + " " +
                               std::string(text));
        };
        return h;
    }

    void fetch(bool honour)
    {
        // A new service serves each fetch, so what carries over between two fetches of one test
        // lives in the fixture's members.
        CRobotsTxtService service(m_graph, m_parms, m_site, m_download, hooks());
        service.get_robots_txt_paths(honour);
    }

    int excluded(const std::string& url)
    {
        const std::unique_ptr<CUri> uri = createURIObject(url, {}, !m_site.caseSensitive);
        EXPECT_NE(uri, nullptr) << url;
        return m_graph.is_excluded_uri(uri.get());
    }

    testsupport::IsolatedEnvironment m_environment;
    loopback::HttpPeer m_sitePeer;
    SiteManagerDouble m_site {"http://127.0.0.1/"};
    CLinkGraph m_graph;
    CStartupParms m_parms;
    CFileDownloadThread m_download;
    bool m_cancelled = false;
    std::vector<std::string> m_progress;
    std::vector<std::string> m_events;
};

TEST_F(RobotsTxtServiceTest, EachServersRulesExcludeOnlyItsOwnUris)
{
    loopback::HttpPeer two(robotsRoute(200, "User-agent: *\r\nDisallow: /tmp\r\n\r\nUser-agent: VARLO Tessarine\r\n"
                                            "Disallow: /only-us\r\n"));
    loopback::HttpPeer three(robotsRoute(200, "User-agent: *\nDisallow: /\n"));
    const std::string one = serverOf(m_sitePeer);
    const std::string second = serverOf(two);
    const std::string third = "127.0.0.1:" + std::to_string(three.port());  // a server name without scheme
    // The first site is not listed here and is still asked. Its rule is stored as "/private",
    // while these two yield entries such as second + "/only-us".
    m_parms.m_saServerNames = {second, third};

    fetch(true);

    EXPECT_EQ(m_sitePeer.hits("/robots.txt"), 1u);
    EXPECT_EQ(two.hits("/robots.txt"), 1u);
    EXPECT_EQ(three.hits("/robots.txt"), 1u);
    // Three servers are asked, yet there is a single event and a single progress message, and the
    // event names the first site.
    EXPECT_EQ(m_events, Paths {"3 0 0 " + one});
    ASSERT_EQ(m_progress.size(), 1u);
    EXPECT_NE(m_progress[0].find("Requesting robots.txt file."), std::string::npos);
    // The record naming this scanner replaces the "*" record of its own text only.
    EXPECT_EQ(m_graph.robots_txt_paths, (Paths {"/private", second + "/only-us", third + "/"}));

    const struct {
        std::string url;
        // 2 means excluded and 0 not excluded. A rule is a plain prefix, so /private also takes
        // /privateer.htm. A further server's rule holds for its scheme, host and port together:
        // https or localhost in place of the listed address gives 0.
        int excluded;
    } cases[] = {
        {one + "/private/a.htm", 2},
        {one + "/privateer.htm", 2},
        {one + "/public/a.htm", 0},
        {one + "/only-us/a.htm", 0},
        {second + "/only-us/b.htm", 2},
        {"HTTP://127.0.0.1:" + std::to_string(two.port()) + "/ONLY-US/b.htm", 2},
        {second + "/private/a.htm", 0},
        {second + "/tmp/c.htm", 0},
        {"https://127.0.0.1:" + std::to_string(two.port()) + "/only-us/b.htm", 0},
        {"http://localhost:" + std::to_string(two.port()) + "/only-us/b.htm", 0},
        // "Disallow: /" of a further server covers all of that server.
        {"http://" + third + "/", 2},
        {"http://" + third + "/any/page.htm", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(excluded(c.url), c.excluded) << c.url;

    std::string text;
    // The result is the number of stored paths, and the text joins them with CR LF without one at
    // the end.
    EXPECT_EQ(m_graph.GetRobotsText(text), 3);
    EXPECT_EQ(text, "/private\r\n" + second + "/only-us\r\n" + third + "/");
}

TEST_F(RobotsTxtServiceTest, AServerWhoseFileCannotBeReadAddsNothing)
{
    loopback::HttpPeer missing(robotsRoute(404, "User-agent: *\nDisallow: /from-the-error-page\n"));
    loopback::HttpPeer last(robotsRoute(200, "User-agent: *\nDisallow: /last\n"));
    // Nothing listens on this port, so the connection itself fails, unlike the 404 peer, which
    // answers with a body.
    const std::string refused = "http://127.0.0.1:" + std::to_string(loopback::closedPort());
    // The failing servers stand between two good ones: /last shows that the loop goes on after a
    // failure, and a leftover text would show up as a second /private entry.
    m_parms.m_saServerNames = {serverOf(missing), refused, serverOf(last)};

    fetch(true);

    EXPECT_EQ(missing.hits("/robots.txt"), 1u);
    // Neither the error page nor the text of the server before is taken for them.
    EXPECT_EQ(m_graph.robots_txt_paths, (Paths {"/private", serverOf(last) + "/last"}));
    EXPECT_EQ(excluded(serverOf(missing) + "/from-the-error-page"), 0);
    EXPECT_EQ(excluded(refused + "/private"), 0);
}

TEST_F(RobotsTxtServiceTest, OnlyAnInternetSiteThatHonoursRobotsFetchesThem)
{
    // The two conditions are tried apart: first an internet site with honour off, then honour on
    // with another site kind.
    fetch(false);
    m_site.siteKind = 2;
    fetch(true);

    EXPECT_EQ(m_sitePeer.hits("/robots.txt"), 0u);
    EXPECT_TRUE(m_events.empty());
    EXPECT_TRUE(m_progress.empty());
    std::string text;
    m_graph.GetRobotsText(text);
    EXPECT_EQ(text, "n/a");
}

TEST_F(RobotsTxtServiceTest, ACancelledScanTakesNoRules)
{
    loopback::HttpPeer two(robotsRoute(200, "User-agent: *\nDisallow: /two\n"));
    m_parms.m_saServerNames = {serverOf(two)};
    // Set before the fetch, so the cancelled hook answers true from its first call on.
    m_cancelled = true;

    fetch(true);

    // Only the further server is required to stay unasked; the test makes no demand on the hits of
    // the first one.
    EXPECT_EQ(two.hits("/robots.txt"), 0u);
    EXPECT_TRUE(m_graph.robots_txt_paths.empty());
    EXPECT_EQ(excluded(serverOf(m_sitePeer) + "/private/a.htm"), 0);
}

}  // namespace
