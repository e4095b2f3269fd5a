/*
 * Starts real nginx servers on loopback ports and checks them from outside with an httplib client.
 * The tests cover plain files, configured locations, two servers side by side, stopping, and the
 * refusal of unusable settings. Requests are sent right after construction, so the constructor may
 * return only once the port accepts connections. Texts that could break out of the configuration
 * are expected as std::invalid_argument, a server that fails to start as std::runtime_error.
 */
#include "LoopbackPeers.h"
#include "NginxPeer.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <set>

namespace {

using loopback::NginxPeer;

// Fills the folder with a start page and one page under /private/, which a test can put behind a
// password. The options refer to the folder by its path, so the TempDir has to outlive the peer.
NginxPeer::Options siteWithPages(const testsupport::TempDir& root)
{
    testsupport::writeFile(root / "index.html", "<html><body>home</body></html>");
    std::filesystem::create_directories(root / "private");
    testsupport::writeFile(root / "private/page.html", "members only");
    NginxPeer::Options options;
    options.root = root.path();
    return options;
}

TEST(NginxPeer, ServesTheRootOverOneKeptAliveConnection)
{
    // Declared before the peer and therefore destroyed after it, so the folder is there as long as
    // the server runs.
    testsupport::TempDir root;
    NginxPeer peer(siteWithPages(root));
    EXPECT_TRUE(peer.running());
    EXPECT_EQ("http://127.0.0.1:" + std::to_string(peer.port()), peer.baseUrl());
    httplib::Client client("127.0.0.1", peer.port());
    client.set_keep_alive(true);
    for (const char* path : {"/index.html", "/", "/private/page.html"}) {
        const auto answer = client.Get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(200, answer->status) << path;
    }
    EXPECT_EQ("text/html", client.Get("/index.html")->get_header_value("Content-Type"));
    EXPECT_EQ(404, client.Get("/nothing.html")->status);
    client.stop();
    // The log is read after the server has stopped, so no further line can arrive while it is
    // counted.
    peer.stop();
    // The log names each request's connection: all four came over one.
    const std::vector<std::string> log = peer.accessLog();
    // Three requests from the loop, the repeated /index.html and the missing page.
    ASSERT_EQ(5u, log.size());
    std::set<std::string> connections;
    // The connection is the last word of a line, so the text after the last space is enough; equal
    // values fall together in the set.
    for (const std::string& line : log)
        connections.insert(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(1u, connections.size());
    EXPECT_EQ("200 GET /index.html", log.front().substr(0, log.front().rfind(' ')));
}

TEST(NginxPeer, AnswersItsConfiguredLocations)
{
    testsupport::TempDir root;
    NginxPeer::Options options = siteWithPages(root);
    options.headers = {{"X-Peer", "loopback test"}};
    options.robotsTxt = "User-agent: *\nDisallow: /private/\n";
    // A redirect without a status is expected to answer 301. The password holds a space to show
    // that it reaches the server whole.
    options.locations = {NginxPeer::redirect("/old.html", "/index.html"),
                         NginxPeer::redirect("/temp.html", "/index.html", 302),
                         NginxPeer::status("/gone.html", 410, "gone for good"),
                         NginxPeer::status("/broken.html", 500),
                         NginxPeer::basicAuth("/private/", "Members", "member", "pass word")};
    NginxPeer peer(options);
    httplib::Client client("127.0.0.1", peer.port());

    // A null location or body means that this part of the answer is not checked.
    struct Case {
        const char* path;
        int status;
        const char* location;
        const char* body;
    };
    const Case cases[] = {
        {"/old.html", 301, "/index.html", nullptr},
        {"/temp.html", 302, "/index.html", nullptr},
        {"/gone.html", 410, nullptr, "gone for good"},
        {"/broken.html", 500, nullptr, nullptr},
        {"/private/page.html", 401, nullptr, nullptr},
        {"/robots.txt", 200, nullptr, "User-agent: *\nDisallow: /private/\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // httplib does not follow redirects unless told to, so the 301 and 302 answers themselves
        // arrive here.
        const auto answer = client.Get(c.path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(c.status, answer->status);
        if (c.location) {
            EXPECT_EQ(peer.url(c.location), answer->get_header_value("Location"));
        }
        if (c.body) {
            EXPECT_EQ(c.body, answer->body);
        }
        // Expected on the error answers too; nginx's add_header leaves 4xx and 5xx answers out
        // unless it is given "always".
        EXPECT_EQ("loopback test", answer->get_header_value("X-Peer"));
    }
    EXPECT_EQ("Basic realm=\"Members\"", client.Get("/private/page.html")->get_header_value("WWW-Authenticate"));

    client.set_basic_auth("member", "pass word");
    const auto allowed = client.Get("/private/page.html");
    ASSERT_TRUE(allowed);
    EXPECT_EQ(200, allowed->status);
    EXPECT_EQ("members only", allowed->body);
    // The same client succeeded just before, so the 401 shows that each request is checked anew.
    client.set_basic_auth("member", "wrong");
    EXPECT_EQ(401, client.Get("/private/page.html")->status);
}

TEST(NginxPeer, TwoPeersServeTheirOwnRootsOnTheirOwnPorts)
{
    NginxPeer first;
    NginxPeer second;
    // Written after both servers have started: a file needs to exist only when it is asked for.
    testsupport::writeFile(first.www() / "who.txt", "first");
    testsupport::writeFile(second.www() / "who.txt", "second");
    EXPECT_EQ(first.www(), first.root());
    // With equal ports both clients would talk to the same server and the checks below would say
    // nothing, so the test ends here.
    ASSERT_NE(first.port(), second.port());
    httplib::Client a("127.0.0.1", first.port());
    httplib::Client b("127.0.0.1", second.port());
    EXPECT_EQ("first", a.Get("/who.txt")->body);
    EXPECT_EQ("second", b.Get("/who.txt")->body);
}

TEST(NginxPeer, StopsOnRequestAndOnDestruction)
{
    std::uint16_t port = 0;
    pid_t pid = -1;
    {
        NginxPeer peer;
        port = peer.port();
        pid = peer.pid();
        // kill treats 0 and -1 as groups of processes, so the check after the block means
        // something only for a positive pid.
        ASSERT_GT(pid, 0);
    }
    // Signal 0 delivers nothing and only asks whether the process exists. A child that has ended
    // but was not waited for still counts as existing, so a failure here shows that the destructor
    // waited for it.
    EXPECT_NE(0, kill(pid, 0));  // reaped, not a zombie
    EXPECT_FALSE(httplib::Client("127.0.0.1", port).Get("/"));

    NginxPeer peer;
    peer.stop();
    EXPECT_FALSE(peer.running());
    EXPECT_FALSE(httplib::Client("127.0.0.1", peer.port()).Get("/"));
    peer.stop();  // a second stop is harmless
}

// Each text would end or alter a directive if it were copied into the configuration: a semicolon,
// a line break with a brace, a quote, or a $ that nginx reads as a variable. A colon in the user
// name would shift the border between name and password. The statuses 200 for a redirect and 42
// are refused as numbers.
TEST(NginxPeer, RefusesTextsThatWouldChangeItsConfiguration)
{
    EXPECT_THROW(NginxPeer::redirect("/a; return 200", "/b"), std::invalid_argument);
    EXPECT_THROW(NginxPeer::redirect("/a", "/b\n}"), std::invalid_argument);
    EXPECT_THROW(NginxPeer::redirect("/a", "/b", 200), std::invalid_argument);
    EXPECT_THROW(NginxPeer::status("/a", 200, "costs $5"), std::invalid_argument);
    EXPECT_THROW(NginxPeer::status("/a", 42), std::invalid_argument);
    EXPECT_THROW(NginxPeer::basicAuth("/p/", "realm\"", "user", "secret"), std::invalid_argument);
    EXPECT_THROW(NginxPeer::basicAuth("/p/", "realm", "us:er", "secret"), std::invalid_argument);
    NginxPeer::Options options;
    // Headers go straight into the options without a helper that could check them, so the
    // constructor has to refuse them.
    options.headers = {{"X-A", "value\"; return 200 \"x"}};
    EXPECT_THROW(NginxPeer peer(options), std::invalid_argument);
}

TEST(NginxPeer, ReportsWhyTheServerDidNotStart)
{
    NginxPeer::Options options;
    // Built by hand rather than by a helper, so the bad directive gets as far as nginx.
    options.locations = {{"/x", {"no_such_directive on"}, {}}};
    try {
        NginxPeer peer(options);
        // FAIL leaves the test by returning, not by throwing, so the handler below does not
        // swallow it.
        FAIL() << "nginx started with a broken configuration";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find("no_such_directive")) << error.what();
    }
    // Clears the broken location, so that the missing folder is the only reason left to fail.
    options = {};
    options.root = "/no/such/folder";
    EXPECT_THROW(NginxPeer peer(options), std::runtime_error);
}

}  // namespace
