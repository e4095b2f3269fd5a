/*
 * Checks CheckServerResponse and the address helpers SplitUrl and SplitHostPort against peers that
 * the tests open on 127.0.0.1. A test builds a peer from the routes Root returns, turns its port
 * into an address with At, runs the check and then reads the requests the peer recorded. The
 * internet session, the trusted authorities and the stored proxy settings outlive a single check,
 * so the fixture resets the first two around each test. A test that changes the proxy halfway has
 * to close the session itself.
 */
#include "LoopbackPeers.h"
#include "ProxySettings.h"
#include "ServerCheck.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

// A private profile and a fresh session for each test.
class ServerCheckTest : public ::testing::Test {
protected:
    void SetUp() override { CloseInternetSession(); }
    void TearDown() override
    {
        CloseInternetSession();
        // Undoes the authority file of the HTTPS test, whose certificates object is already
        // destroyed when TearDown runs.
        SetCheckTrustedAuthorities({});
    }

    // As a member it is built before SetUp and destroyed after TearDown, so both session closes
    // still run inside the private profile.
    testsupport::IsolatedEnvironment m_env;
};

// A peer whose "/" answers with status, with a "Server" header when server is set.
loopback::HttpPeer::Routes Root(int status, bool server)
{
    // status and server are copied into both lambdas because the handler runs long after Root has
    // returned.
    return [status, server](httplib::Server& http, loopback::HttpPeer& peer) {
        http.Get("/", [status, server, &peer](const httplib::Request& request, httplib::Response& response) {
            // Recorded before the answer goes out, so a client that has its response finds the
            // request in requests().
            peer.record(request);
            response.status = status;
            if (server)
                response.set_header("Server", "loopback");
            // The target has no route and would give 404, so a check that followed the redirect
            // would not see the 3xx status it is meant to judge.
            if (status >= 300 && status < 400)
                response.set_header("Location", "/elsewhere");
            response.set_content("root", "text/plain");
        });
    };
}

// The default path is deep so that a request for "/" proves the check replaced the path.
std::string At(std::uint16_t port, const std::string& path = "/deep/page.htm")
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace

TEST(ServerCheckAddress, SplitsTheFormsOfASiteAddress)
{
    // Backslashes separate like slashes and stay in the path as typed. The case of the scheme does
    // not matter, and the port stays part of the host.
    const struct {
        const char* url;
        bool ok;
        const char* host;
        const char* path;
    } cases[] = {
        {"http://127.0.0.1:8080/deep/page.htm", true, "127.0.0.1:8080", "/deep/page.htm"},
        {"http:\\\\127.0.0.1\\deep\\page.htm", true, "127.0.0.1", "\\deep\\page.htm"},
        {"HTTPS://example.test/a", true, "example.test", "/a"},
        {"ftp://files.test/pub", true, "files.test", "/pub"},
        {"gopher://x.test/", false, "", ""},
        {"ftps://x.test/", true, "x.test", "/"},  // any four-letter scheme
        {"example.test/", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Both start as "old" so that the refused addresses show the outputs being emptied, not
        // left alone.
        std::string host = "old", path = "old";
        EXPECT_EQ(SplitUrl(c.url, host, path), c.ok);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(path, c.path);
    }
    // The colons inside the brackets belong to the address; the one after "]" starts the port.
    std::string host = "[::1]:8080";
    std::uint16_t port = 1;
    SplitHostPort(host, port);
    EXPECT_EQ(host, "[::1]");
    EXPECT_EQ(port, 8080);
    // port still holds 8080 from the call above, so the 0 below shows that a host without a port
    // resets it.
    host = "example.test";
    SplitHostPort(host, port);
    EXPECT_EQ(port, 0);
}

TEST_F(ServerCheckTest, StatusesOfTheRootDecide)
{
    // The "Server" header does not settle the matter: 200 is alive without it, while 404 and 500
    // are not alive with it.
    const struct {
        int status;
        bool server;
        bool alive;
    } cases[] = {
        {200, true, true},  {200, false, true}, {204, false, true}, {301, false, true}, {302, false, true},
        {303, false, true}, {304, false, true}, {307, false, true}, {308, false, true}, {401, false, true},
        {403, false, true}, {404, true, false}, {500, true, false}, {503, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.status << (c.server ? " with Server" : " without Server"));
        loopback::HttpPeer peer(Root(c.status, c.server));
        EXPECT_EQ(CheckServerResponse(At(peer.port())), c.alive);
        // Whatever the address's path, the check asks for "/" in HTTP/1.0 and sends no
        // credentials.
        const auto requests = peer.requests();
        // A retry after 401 would show up here as a second request. The assertion also guards the
        // indexing below.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, "/");
        EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    }
    EXPECT_FALSE(CheckServerResponse(At(loopback::closedPort())));
}

TEST_F(ServerCheckTest, HttpsTrustsTheChainNotTheName)
{
    loopback::TestCertificates certificates;
    SetCheckTrustedAuthorities(certificates.caFile().string());
    // Made out to "localhost" only, reached as 127.0.0.1: the name is not checked.
    loopback::HttpPeer signedPeer(loopback::HttpPeer::Tls{certificates.signedCert(), certificates.signedKey()},
                                  Root(200, true));
    EXPECT_TRUE(CheckServerResponse("https://127.0.0.1:" + std::to_string(signedPeer.port()) + "/"));
    // A certificate no trusted authority signed is refused.
    loopback::HttpPeer selfSigned(
        loopback::HttpPeer::Tls{certificates.selfSignedCert(), certificates.selfSignedKey()}, Root(200, true));
    // The peer would answer 200 like the signed one and the same authority file is in force, so
    // the false comes from the certificate.
    EXPECT_FALSE(CheckServerResponse("https://127.0.0.1:" + std::to_string(selfSigned.port()) + "/"));
}

TEST_F(ServerCheckTest, ProxyCredentialsGoToTheProxyOnly)
{
    loopback::ProxyPeer proxy("proxy user", "proxy secret");
    loopback::HttpPeer origin(Root(200, true));
    CProxySettings settings;
    settings.m_sProxyAddress = "127.0.0.1:" + std::to_string(proxy.port());
    settings.m_sProxyUserName = "proxy user";
    settings.m_sProxyPassword = "proxy secret";
    ASSERT_TRUE(settings.SaveToRegistry());
    EXPECT_TRUE(CheckServerResponse(At(origin.port())));
    // One forwarded request shows that the check took the stored proxy settings and that the proxy
    // accepted the credentials.
    EXPECT_EQ(proxy.forwardedCount(), 1u);
    ASSERT_EQ(origin.requests().size(), 1u);
    EXPECT_FALSE(origin.requests()[0].hasHeader("Authorization"));
    EXPECT_FALSE(origin.requests()[0].hasHeader("Proxy-Authorization"));

    // Without a proxy address the proxy's credentials are not given to the site either.
    settings.m_sProxyAddress.clear();
    ASSERT_TRUE(settings.SaveToRegistry());
    // The next check must open a new session; the present one was opened while the proxy address
    // was still set.
    CloseInternetSession();
    loopback::HttpPeer direct(Root(200, true));
    EXPECT_TRUE(CheckServerResponse(At(direct.port())));
    ASSERT_EQ(direct.requests().size(), 1u);
    EXPECT_FALSE(direct.requests()[0].hasHeader("Authorization"));
}

TEST_F(ServerCheckTest, AStoppedCheckOfASilentServerEndsAtOnce)
{
    loopback::SilentPeer silent;
    std::stop_source stop;
    // The lambda uses silent and stop by reference. If an assertion below returns early, the
    // future is destroyed first and its destructor waits for the thread, so both are still there
    // while the check runs.
    auto check = std::async(std::launch::async, [&] { return CheckServerResponse(At(silent.port()), stop.get_token()); });
    // The server never answers; the check waits for it well inside its 20 s.
    EXPECT_EQ(check.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    const auto stopped = std::chrono::steady_clock::now();
    stop.request_stop();
    // Ten seconds merely bounds the wait; the real limit is the 3 s below. Both are under the
    // check's own 20 s, so a plain time-out cannot pass for a stop.
    ASSERT_EQ(check.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(check.get());
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(3));
    // A check asked to stop before it starts does not wait either.
    stop = std::stop_source();
    // A stop_source that has been asked to stop cannot be rearmed, hence the new one. The earlier
    // thread, which read stop by reference, has ended by now.
    stop.request_stop();
    EXPECT_FALSE(CheckServerResponse(At(silent.port()), stop.get_token()));
}
