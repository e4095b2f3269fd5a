/*
 * Checks how a session routes requests through a proxy that asks for credentials, and which hosts
 * go round it. The fixture runs an origin server and a proxy on the loopback interface, and the
 * request tests tell the route from the status code and the peers' counters. The proxy address,
 * credentials and bypass list belong to the session, so every connection built on it follows them.
 * The bypass rules are also tested on their own, without servers.
 */
#include "HttpRequest.h"
#include "LoopbackPeers.h"
#include "ProxyBypass.h"

#include <gtest/gtest.h>

using namespace platform::inet;

namespace {

struct ProxyCase {
    const char* name;
    const char* user;
    const char* password;
    int expectedStatus;
};

class ProxyTest : public ::testing::Test {
protected:
    // gtest's ASSERT macros cannot be used in a function that returns a value, so a failed open is
    // only recorded and the pointer is returned all the same.
    std::shared_ptr<Session> sessionWith(const std::string& user, const std::string& password,
                                         const std::string& bypass = {})
    {
        SessionSettings settings;
        settings.proxy.address = "127.0.0.1:" + std::to_string(proxy.port());
        settings.proxy.user = user;
        settings.proxy.password = password;
        settings.proxy.bypass = bypass;
        std::shared_ptr<Session> session;
        EXPECT_EQ(Session::open(settings, session), Status::Ok);
        return session;
    }

    loopback::HttpPeer origin;
    loopback::ProxyPeer proxy{"proxyuser", "proxypass"};
};

TEST_F(ProxyTest, ProxyCredentialsAreSentWhenConfigured)
{
    const ProxyCase cases[] = {
        {"configured credentials", "proxyuser", "proxypass", 200},
        {"no credentials", "", "", 407},
        {"wrong credentials", "proxyuser", "wrong", 407},
    };
    // Running total over the rows: 1 after the first and still 1 after both refused ones, since a
    // 407 must not be forwarded.
    std::size_t forwarded = 0;
    for (const ProxyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Connection connection(sessionWith(c.user, c.password), Scheme::Http, "127.0.0.1", origin.port());
        HttpRequest request;
        ASSERT_EQ(request.open(connection, "GET", "/text"), Status::Ok);
        // A 407 is a complete HTTP answer, so send gives Ok and the refusal shows only in the
        // status code.
        ASSERT_EQ(request.send(), Status::Ok) << request.errorText();
        EXPECT_EQ(request.statusCode(), c.expectedStatus);
        std::string value;
        if (c.expectedStatus == 200) {
            ++forwarded;
            EXPECT_EQ(request.header("Via", value), Status::Ok);
            const std::string traced = request.sentHeadersForTrace();
            EXPECT_NE(traced.find("Proxy-Authorization: [redacted]"), std::string::npos) << traced;
            EXPECT_EQ(traced.find(loopback::base64("proxyuser:proxypass")), std::string::npos) << traced;
        } else {
            EXPECT_EQ(request.header("Proxy-Authenticate", value), Status::Ok);
            EXPECT_EQ(value, "Basic realm=\"proxy\"");
        }
        EXPECT_EQ(proxy.forwardedCount(), forwarded);
    }
    EXPECT_EQ(origin.hits("/text"), 1u);
}

TEST_F(ProxyTest, BypassListReachesListedHostsDirectly)
{
    // Without credentials the proxy answers 407, so the status alone tells a direct request (200)
    // from a proxied one.
    const std::shared_ptr<Session> session = sessionWith("", "", "localhost");
    EXPECT_FALSE(session->usesProxyFor("localhost"));
    EXPECT_TRUE(session->usesProxyFor("127.0.0.1"));

    HttpRequest request;
    const Connection direct(session, Scheme::Http, "localhost", origin.port());
    ASSERT_EQ(request.open(direct, "GET", "/text"), Status::Ok);
    ASSERT_EQ(request.send(), Status::Ok) << request.errorText();
    EXPECT_EQ(request.statusCode(), 200);
    EXPECT_EQ(proxy.requestCount(), 0u);

    const Connection proxied(session, Scheme::Http, "127.0.0.1", origin.port());
    ASSERT_EQ(request.open(proxied, "GET", "/text"), Status::Ok);
    ASSERT_EQ(request.send(), Status::Ok);
    EXPECT_EQ(request.statusCode(), 407);
    EXPECT_EQ(proxy.requestCount(), 1u);
}

TEST(ProxyBypassTest, MatchesNamesPatternsAndLocalHosts)
{
    // The list mixes semicolon, comma and blanks as separators. "printer" has no dot and counts as
    // local, "example.com" lacks the dot that its pattern demands, and "intranet.corp.evil" fails
    // because an entry must cover the whole host.
    const ProxyBypass bypass("<local>; *.example.com, 10.0.*  Intranet.Corp");
    const struct {
        const char* host;
        bool bypassed;
    } cases[] = {
        {"printer", true},           {"www.example.com", true},   {"WWW.EXAMPLE.COM", true},
        {"example.com", false},      {"10.0.0.7", true},          {"10.1.0.7", false},
        {"intranet.corp", true},     {"intranet.corp.evil", false}, {"other.org", false},
        {"[::1]", false},            {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bypass.matches(c.host), c.bypassed) << c.host;
    EXPECT_TRUE(ProxyBypass("").empty());
    EXPECT_FALSE(ProxyBypass("").matches("anything"));

    std::shared_ptr<Session> session;
    ASSERT_EQ(Session::open(SessionSettings{}, session), Status::Ok);
    EXPECT_FALSE(session->usesProxyFor("anything")) << "no proxy configured";
}

}  // namespace
