/*
 * Drives CVFile's HTTP fetches against loopback servers that record each request, so the tests can
 * compare the result given to the caller with what was really sent. The fixture supplies one site,
 * the state its routes share, a reader and a settings guard. Trust, realms, proxy, user agent and
 * cookie store are set for the class or the process and not for one reader, so they must be in
 * place before the fetch; the proxy and certificate tests also call shut_down first, to begin with
 * a new session. The maximum read size can be fixed once per process, and its test therefore runs
 * in a child process.
 */
#include "CookieStore.h"
#include "FetchTestSite.h"
#include "Md5.h"
#include "PasswordScrambling.h"
#include "SessionIdRules.h"
#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "VFile.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using vfile_test::FetchSettingsGuard;
using vfile_test::SiteState;
using vfile_test::uriOf;
using vfile_test::urlOf;

class VFileHttpTest : public ::testing::Test {
protected:
    // The routes take the shared state, so that member has to be declared before the site.
    VFileHttpTest() : site(vfile_test::siteRoutes(state)) {}

    // The site's own host may receive credentials.
    void trustSite(bool acceptUntrusted = false)
    {
        FetchTrust trust;
        // The port is part of the host entry. A second server on the same address but another port
        // is therefore foreign, which the credential and certificate tests depend on.
        trust.m_ownHosts = {"127.0.0.1:" + std::to_string(site.port())};
        trust.m_bAcceptUntrustedCertificates = acceptUntrusted;
        CVFile::set_trust(trust);
    }

    // As at the start of a scan: connections made with earlier credentials are dropped.
    void setRealms(const std::vector<CRealm>& realms)
    {
        CVFile::flush_HTTP_handles();
        CRealmArray array;
        for (const CRealm& realm : realms)
            array.Add(realm);
        CError ignored;
        CVFile::set_realms(&array, ignored);
    }

    // Counts only requests for exactly this target that carried credentials. The site's hit count
    // also includes the first, unauthorized tries, so the two numbers together show how often
    // credentials were sent.
    std::size_t authorizedRequests(const loopback::HttpPeer& peer, const std::string& path) const
    {
        std::size_t count = 0;
        for (const auto& r : peer.requests())
            if (r.target == path && r.hasHeader("Authorization"))
                ++count;
        return count;
    }

    // The order of these members matters. The guard is destroyed last, the state exists before the
    // site that uses it, and the file goes before the site, so its kept connections close while
    // the server is still there.
    FetchSettingsGuard guard;
    std::shared_ptr<SiteState> state = std::make_shared<SiteState>();
    loopback::HttpPeer site;
    CVFile file;
    CError error;
};

TEST_F(VFileHttpTest, PageIsLoadedWithItsFactsAndTimings)
{
    auto uri = uriOf(urlOf(site, "/page.html"));
    const std::unique_ptr<CUri> finalUri = file.open_web_element(*uri, error, CVFile::kGet);
    // A URI is returned only when a redirect led elsewhere; null means that the requested URI was
    // the final one.
    EXPECT_EQ(finalUri, nullptr);
    ASSERT_TRUE(error.is_ok()) << error.name_of();
    const std::string body = file.copy_of_buffer();
    EXPECT_NE(body.find("<title>Test</title>"), std::string::npos);
    EXPECT_EQ(file.document_length(), static_cast<std::int32_t>(body.size()));
    EXPECT_EQ(file.bytes_read(), static_cast<std::int32_t>(body.size()));
    EXPECT_EQ(file.body_digest(), MD5HexDigestOf(body.data(), body.size()));
    EXPECT_EQ(file.content_type(), "text/html");
    EXPECT_EQ(file.last_modified(), 784903526);
    const CHTTPRequestData timing = file.request_data_of();
    EXPECT_EQ(timing.GetStatusCode(), 200);
    EXPECT_EQ(timing.GetOutcome(), CHTTPRequestData::kNoError);
    // Seconds and milliseconds are joined before comparing, because the millisecond part alone
    // starts again at each second: 10 s 990 ms gives 10990 and 11 s 5 ms gives 11005, although 5
    // is less than 990. Equal times are allowed, as a local answer can arrive within the same
    // millisecond.
    const auto millisecondsOf = [](const TRequestTimeStamp& t) { return t.time * 1000 + t.millitm; };
    EXPECT_GT(timing.GetRequestStartTime().time, 0);
    EXPECT_LE(millisecondsOf(timing.GetRequestStartTime()), millisecondsOf(timing.GetResponseTime()));
}

TEST_F(VFileHttpTest, StatusesMapToErrorCodes)
{
    // 418 has no code of its own here and ends in the general BAD_INTERNET_STATUS_CODE. 204 shows
    // that a success without a document is not an error.
    const struct {
        int status;
        int code;
    } cases[] = {
        {304, CError::SERVER_PAGE_NOT_MODIFIED_ERROR}, {400, CError::SERVER_BAD_REQUEST_ERROR},
        {403, CError::SERVER_FORBIDDEN_ERROR},         {404, CError::SERVER_FILE_NOT_FOUND_ERROR},
        {500, CError::SERVER_INTERNAL_ERROR},          {501, CError::SERVER_NOT_IMPLEMENTED_ERROR},
        {502, CError::SERVER_BAD_GATEWAY_ERROR},       {503, CError::SERVER_SERVICE_UNAVAILABLE_ERROR},
        {418, CError::BAD_INTERNET_STATUS_CODE},       {204, CError::NO_ERROR_CODE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        auto uri = uriOf(urlOf(site, "/status/" + std::to_string(c.status)));
        CError result;
        // A reader of its own: the test server sends a body even with 304, which would
        // spoil a kept connection.
        CVFile reader;
        reader.verify_web_element(*uri, result, CVFile::kGet, false);
        EXPECT_EQ(result.code_of(), c.code);
        EXPECT_EQ(reader.request_data_of().GetStatusCode(), c.status);
        // The outcome does not tell the error statuses apart: each of them is kOtherError, and the
        // status code beside it holds the detail.
        EXPECT_EQ(reader.request_data_of().GetOutcome(),
                  c.code == CError::NO_ERROR_CODE ? CHTTPRequestData::kNoError : CHTTPRequestData::kOtherError);
    }
}

TEST_F(VFileHttpTest, ReaderKeepsItsConnectionAlive)
{
    for (int i = 0; i < 3; ++i) {
        auto uri = uriOf(urlOf(site, "/page.html"));
        file.open_web_element(*uri, error, CVFile::kGet);
        ASSERT_TRUE(error.is_ok());
        // Closing ends the document but keeps the connection, so the three loads below count as
        // three hits on a single connection.
        file.close(error);
    }
    EXPECT_EQ(site.hits("/page.html"), 3u);
    EXPECT_EQ(site.connectionCount(), 1u);
    // This count belongs to the class, not to one reader.
    EXPECT_EQ(CVFile::open_connection_count(), 1);
}

// Checks four things for each chain: the error, the recorded status, the final URI and, after the
// loop, how often the pages were requested. The status recorded after a followed redirect is that
// of the last redirect and not the 200 of the page it led to, so "/hop/302", which passes 302, 307
// and 308, ends with 308.
TEST_F(VFileHttpTest, RedirectsEndAsTheChainDecides)
{
    const struct {
        const char* name;
        std::string path;
        int code;
        int recordedStatus;
        const char* finalPath;  // null: the requested URI
    } cases[] = {
        {"one 301 to a page", "/moved", CError::NO_ERROR_CODE, 301, "/page.html"},
        {"302, 307 and 308 to a page", "/hop/302", CError::NO_ERROR_CODE, 308, "/page.html"},
        {"one 303 to a page", "/hop/303", CError::NO_ERROR_CODE, 303, "/page.html"},
        {"the eleventh redirect", "/chain/0", CError::INVALID_DESTINATION, 302, "/chain/10"},
        {"back to where it came from", "/loop/a", CError::INVALID_DESTINATION, 302, "/loop/a"},
        {"a redirect without a location", "/nowhere", CError::SERVER_FILE_NOT_FOUND_ERROR, 404, nullptr},
        {"clicks of a server-side image map", "/map.map?1,1", CError::NO_ERROR_CODE, 200, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto uri = uriOf(urlOf(site, c.path));
        CError result;
        const std::unique_ptr<CUri> finalUri = file.verify_web_element(*uri, result, CVFile::kGet, false);
        EXPECT_EQ(result.code_of(), c.code) << result.name_of();
        EXPECT_EQ(file.request_data_of().GetStatusCode(), c.recordedStatus);
        // A refused chain still returns a URI, namely the last address that was requested. Null is
        // expected where no redirect was followed.
        if (c.finalPath) {
            ASSERT_NE(finalUri, nullptr);
            EXPECT_EQ(finalUri->fullOriginal(), urlOf(site, c.finalPath));
        } else {
            EXPECT_EQ(finalUri, nullptr);
        }
    }
    // Ten redirects are followed, from "/chain/0" to "/chain/10". The answer of "/chain/10" would
    // be the eleventh redirect, so "/chain/11" must never be asked for.
    EXPECT_EQ(site.hits("/chain/10"), 1u);
    EXPECT_EQ(site.hits("/chain/11"), 0u);
    // Requested once at the start and once more when the chain comes back to it; the reader gives
    // up there.
    EXPECT_EQ(site.hits("/loop/a"), 2u);
    // One hit for each of the first three rows.
    EXPECT_EQ(site.hits("/page.html"), 3u);  // the image map's target is not requested
}

TEST_F(VFileHttpTest, PostRedirectedBy307Or308StaysAPostAndBy303BecomesAGet)
{
    const struct {
        const char* path;
        const char* method;  // of the second request
        const char* target;
    } cases[] = {
        {"/keep", "POST", "/echo"},
        {"/keep-permanently", "POST", "/echo"},
        {"/see-other", "GET", "/after"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The site records requests over all rows, so each row remembers where its own begin: the
        // first is at this index and the redirected one right after it.
        const std::size_t before = site.requests().size();
        file.reset();
        CError result;
        // For a POST the query becomes the body, so "/keep?name=value" posts "name=value". A 307
        // or 308 must send that body again, while a 303 turns the request into a GET without one.
        auto uri = uriOf(urlOf(site, std::string(c.path) + "?name=value"));
        file.open_web_element(*uri, result, CVFile::kPost);
        ASSERT_TRUE(result.is_ok()) << result.name_of();
        const auto requests = site.requests();
        ASSERT_EQ(requests.size(), before + 2);
        const auto& second = requests[before + 1];
        EXPECT_EQ(second.method, c.method);
        EXPECT_EQ(second.target, c.target);
        EXPECT_EQ(second.body, std::string(c.method) == "POST" ? "name=value" : "");
    }
}

// The form data travel once, in the body of the POST. The request after the redirect is a GET with
// an empty body, so the form is not submitted a second time at the new address.
TEST_F(VFileHttpTest, PostAnsweredByRedirectIsFollowedWithGet)
{
    auto uri = uriOf(urlOf(site, "/form?name=value&x=1"));
    const std::unique_ptr<CUri> finalUri = file.open_web_element(*uri, error, CVFile::kPost);
    ASSERT_TRUE(error.is_ok()) << error.name_of();
    ASSERT_NE(finalUri, nullptr);
    EXPECT_EQ(file.copy_of_buffer(), "<html>done</html>");
    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "name=value&x=1");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/after");
    EXPECT_EQ(requests[1].body, "");
}

TEST_F(VFileHttpTest, BodiesPastTheReadSizeAreKeptCutAndAnnouncedLengthsAreReadWhole)
{
    const std::uint32_t limit = CVFile::max_internet_read_size();
    ASSERT_EQ(limit, 1000000u);  // the default, written back to the settings store
    // The limit applies to bodies that come without a length: a chunked body of 1200000 bytes is
    // kept up to 1000000 and is no error, while one of exactly 1000000 counts as whole. An
    // announced length overrides the limit, so 3000000 sized bytes are all read.
    const struct {
        const char* name;
        std::string path;
        std::size_t size;  // the document kept; 0 with an error: no document
        int cutAt;         // where the document was cut, -1 when read whole
        int code;
    } cases[] = {
        {"chunked, below the limit", "/chunked/200000", 200000, -1, CError::NO_ERROR_CODE},
        {"chunked, exactly the limit", "/chunked/1000000", 1000000, -1, CError::NO_ERROR_CODE},
        {"chunked, above the limit", "/chunked/1200000", 1000000, 1000000, CError::NO_ERROR_CODE},
        {"sized, arriving in pieces", "/sized/300000", 300000, -1, CError::NO_ERROR_CODE},
        {"sized, announcing more than the limit", "/sized/3000000", 3000000, -1, CError::NO_ERROR_CODE},
        {"connection broken in the body", "/broken", 0, -1, CError::READ_TIMED_OUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto uri = uriOf(urlOf(site, c.path));
        CError result;
        file.reset();
        file.open_web_element(*uri, result, CVFile::kGet);
        // The error passed to the call and the one the file keeps must agree, for a cut document
        // as well as for a broken one.
        CError own;
        file.get_last_error(own);
        EXPECT_EQ(own.code_of(), c.code) << own.name_of();
        EXPECT_EQ(result.code_of(), c.code);
        EXPECT_EQ(file.buffered_length(), static_cast<std::int32_t>(c.size));
        EXPECT_EQ(file.cut_at(), c.cutAt);
        if (c.size > 0) {
            // For the cut document the first 1000000 of 1200000 bytes are compared with a pattern
            // made for 1000000 only, so a shorter pattern has to be the beginning of a longer one.
            const std::string expected = vfile_test::patternBody(c.size);
            // Comparing inside EXPECT_TRUE keeps a failure message short; EXPECT_EQ would print
            // both bodies.
            EXPECT_TRUE(file.copy_of_buffer() == expected);
            EXPECT_EQ(file.body_digest(), MD5HexDigestOf(expected.data(), expected.size()));
            EXPECT_EQ(file.request_data_of().GetStatusCode(), 200);
        } else {
            EXPECT_EQ(file.copy_of_buffer(), "");
            // A body that breaks off leaves neither a partial document nor a status: the code is 0
            // and only the outcome tells what happened.
            EXPECT_EQ(file.request_data_of().GetStatusCode(), 0);
            EXPECT_EQ(file.request_data_of().GetOutcome(), CHTTPRequestData::kReadTimedOut);
        }
    }
}

TEST_F(VFileHttpTest, StopFromAnotherThreadEndsTheBodyAtOnce)
{
    auto uri = uriOf(urlOf(site, "/endless-page"));
    CError result;
    std::thread worker([&] { file.open_web_element(*uri, result, CVFile::kGet); });
    // Waits until the server has counted three chunks, so the stop arrives in the middle of the
    // body and not before the request was made.
    while (state->endlessChunks.load() < 3)
        std::this_thread::yield();
    CError ignored;
    file.set_stop_state(1, ignored);
    // The worker writes the result, so it may be read only after the join. The body has no end, so
    // without the stop this join would not return.
    worker.join();
    EXPECT_EQ(result.code_of(), CError::REMOTE_CONNECTION_CANCELLED) << result.name_of();
    EXPECT_EQ(file.stop_state_of(), 1);
    // A stopped document is dropped entirely, unlike one cut at the read size, whose beginning is
    // kept. The stop state itself stays set.
    EXPECT_EQ(file.copy_of_buffer(), "");
}

TEST_F(VFileHttpTest, RealmCredentialsAreRetriedAsOftenAsRealmsAreConfigured)
{
    // Credentials go only to the scan's own hosts; without this call no request would carry an
    // Authorization header and the count below would be 0.
    trustSite();
    // Only the third realm matches the site's, but the number of tries follows the length of the
    // list: three realms, three tries.
    setRealms({{"first", "a", "b"}, {"second", "c", "d"}, {"members", "member", "wrong"}});
    auto uri = uriOf(urlOf(site, "/realm"));
    file.verify_web_element(*uri, error, CVFile::kGet, false);
    EXPECT_EQ(error.code_of(), CError::SERVER_UNAUTHORIZED_ERROR);
    // "members", "membersVTSAdd   1", "membersVTSAdd   2": three tries with the credentials.
    EXPECT_EQ(authorizedRequests(site, "/realm"), 3u);

    // Replaces the whole list and drops the connections used with the wrong password, so the same
    // reader can now succeed.
    setRealms({{"members", "member", "right"}});
    CError second;
    file.open_web_element(*uri, second, CVFile::kGet);
    EXPECT_TRUE(second.is_ok()) << second.name_of();
    EXPECT_EQ(file.copy_of_buffer(), "<html>members</html>");
}

TEST_F(VFileHttpTest, UnconfiguredRealmEndsAfterOneRetry)
{
    trustSite();
    setRealms({{"others", "member", "right"}});
    auto uri = uriOf(urlOf(site, "/realm"));
    file.verify_web_element(*uri, error, CVFile::kGet, false);
    EXPECT_EQ(error.code_of(), CError::SERVER_UNAUTHORIZED_ERROR);
    // The first request and one retry. As the site's realm is not in the list, neither of them
    // carries credentials.
    EXPECT_EQ(site.hits("/realm"), 2u);
    EXPECT_EQ(authorizedRequests(site, "/realm"), 0u);
}

TEST_F(VFileHttpTest, CredentialsGoToTheScanHostsOnly)
{
    // Offers the same routes as the site but on another port, which is enough to make it a foreign
    // host.
    loopback::HttpPeer foreign(vfile_test::siteRoutes(state));
    trustSite();
    setRealms({{"members", "member", "right"}});
    // The monitor's credentials are stored too.
    {
        std::unique_ptr<platform::registry::Key> key;
        ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::CurrentUser,
                                                  "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\MonitorSettings",
                                                  platform::registry::Access::ReadWrite, key),
                  platform::registry::Status::Ok);
        // The value names do not tell what they hold: "LogFile1" takes the monitor's user name and
        // "LogFile2" the password, both scrambled.
        ASSERT_TRUE(WriteScrambledRegValue(PasswordScrambleKey(), "member", *key, "LogFile1"));
        ASSERT_TRUE(WriteScrambledRegValue(PasswordScrambleKey(), "right", *key, "LogFile2"));
    }
    // All three rows end at the foreign server. The second one starts on the scan's own host, so
    // it shows that the host is judged again after a redirect and not only for the first address.
    const struct {
        const char* name;
        std::string url;
        bool monitor;
    } cases[] = {
        {"a link to a foreign host", urlOf(foreign, "/realm"), false},
        {"a redirect to a foreign host", urlOf(site, "/to-foreign?port=" + std::to_string(foreign.port())), false},
        {"monitor credentials", urlOf(foreign, "/realm"), true},
    };
    // Declared after the foreign peer, so that its kept connections close first.
    CVFile reader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto uri = uriOf(c.url);
        CError result;
        reader.verify_web_element(*uri, result, CVFile::kGet, c.monitor);
        EXPECT_EQ(result.code_of(), CError::SERVER_UNAUTHORIZED_ERROR);
    }
    // Every row reaches the foreign server at least once, and retries may add to that, hence no
    // exact number. What must hold exactly is that none of these requests carried credentials.
    EXPECT_GE(foreign.hits("/realm"), 3u);
    EXPECT_EQ(authorizedRequests(foreign, "/realm"), 0u);

    // The scan's own host gets the monitor's credentials.
    auto own = uriOf(urlOf(site, "/realm"));
    CVFile monitor;
    CError result;
    monitor.verify_web_element(*own, result, CVFile::kGet, true);
    EXPECT_TRUE(result.is_ok()) << result.name_of();
}

TEST_F(VFileHttpTest, ProxyChallengeIsRetriedOnce)
{
    loopback::ProxyPeer proxy("puser", "ppass");
    // A wrong password is sent twice, once more after the proxy has refused it; the right one is
    // sent once.
    const struct {
        const char* password;
        int code;
        std::size_t authorized;
    } cases[] = {
        {"wrong", CError::PROXY_UNAUTHORIZED_ERROR, 2},
        {"ppass", CError::NO_ERROR_CODE, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        // The proxy counts over both rows, so each row looks only at the difference.
        const std::size_t before = proxy.authorizedCount();
        // The proxy can be set only while no session is open, as the end of this test shows, so
        // the session of the row before has to be closed first.
        CVFile::shut_down();
        CError settingError;
        CVFile::set_proxy({"127.0.0.1:" + std::to_string(proxy.port()), "", "puser", c.password}, settingError);
        ASSERT_TRUE(settingError.is_ok());
        CVFile reader;
        auto uri = uriOf(urlOf(site, "/page.html"));
        CError result;
        reader.open_web_element(*uri, result, CVFile::kGet);
        EXPECT_EQ(result.code_of(), c.code) << result.name_of();
        EXPECT_EQ(proxy.authorizedCount() - before, c.authorized);
        if (c.code == CError::NO_ERROR_CODE) {
            EXPECT_NE(reader.copy_of_buffer().find("<title>Test</title>"), std::string::npos);
        }
    }

    // Once the session is open the proxy can no longer change.
    CError late;
    CVFile::set_proxy({}, late);
    EXPECT_EQ(late.code_of(), CError::INTERNET_CONNECTION_ALREADY_ESTABLISHED);
    // The refused call changes nothing: the proxy set in the last row is still in use.
    EXPECT_FALSE(CVFile::has_no_proxy());
}

TEST_F(VFileHttpTest, UntrustedCertificateFailsUnlessTheSiteAllowsIt)
{
    loopback::TestCertificates certificates;
    loopback::HttpPeer secure(loopback::HttpPeer::Tls{certificates.selfSignedCert(), certificates.selfSignedKey()},
                              vfile_test::siteRoutes(state));
    const std::string own = "127.0.0.1:" + std::to_string(secure.port());
    // NONE is the code of the failed fetch here and must not be mistaken for success, which is
    // NO_ERROR_CODE. In the last row untrusted certificates are accepted, but the listed host has
    // another port than the server, so the permission does not reach it.
    const struct {
        const char* name;
        std::vector<std::string> ownHosts;
        bool accept;
        int code;
    } cases[] = {
        {"verified by default", {own}, false, CError::NONE},
        {"the site accepts untrusted certificates", {own}, true, CError::NO_ERROR_CODE},
        {"accepted for the site's hosts only", {"127.0.0.1:1"}, true, CError::NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the session of the row before, so that the certificate is judged again under the
        // new trust settings.
        CVFile::shut_down();
        CVFile::set_trust({c.ownHosts, c.accept});
        auto uri = uriOf(urlOf(secure, "/page.html", true));
        CError result;
        CVFile reader;
        reader.open_web_element(*uri, result, CVFile::kGet);
        EXPECT_EQ(result.code_of(), c.code) << result.name_of();
    }
}

// Hands out one cookie and keeps what it was given.
class RecordingCookieStore : public CookieStore {
public:
    Intake takeCookies(const std::string& headers, const CUri&, std::uint32_t) override
    {
        taken += headers;
        // The second number comes back as the new cookie state of the URI, where the test below
        // expects 2.
        return {1, 2};
    }
    std::string cookieHeader(const CUri&, std::uint32_t cookieState) override
    {
        // Returns the complete header line, name included, and only for state 7. The test gives
        // its URI that state, so a cookie in the request proves that the state reached the store.
        return cookieState == 7 ? "Cookie: visit=7" : "";
    }
    bool isSecure(const CUri&, std::uint32_t) override { return false; }

    std::string taken;
};

TEST_F(VFileHttpTest, ManagedCookiesTravelThroughTheUri)
{
    auto store = std::make_shared<RecordingCookieStore>();
    // The store and the URI options are set before the URI is made and fetched.
    SetCookieStore(store);
    setUriOptions(true);
    auto uri = uriOf(urlOf(site, "/cookie-page"));
    uri->cookieState = 7;
    file.open_web_element(*uri, error, CVFile::kGet);
    ASSERT_TRUE(error.is_ok());
    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Cookie"), "visit=7");
    EXPECT_NE(store->taken.find("Set-Cookie: session=abc123"), std::string::npos);
    EXPECT_EQ(uri->newCookieState(), 2u);

    // The header texts for traces keep no cookie values.
    EXPECT_EQ(file.raw_headers_of(true).find("visit=7"), std::string::npos);
    EXPECT_EQ(file.raw_headers_of(false).find("abc123"), std::string::npos);
    // The argument true asks for the request headers and false for those of the response. Only the
    // value is taken out of the text; the header name remains, so a trace still shows that a
    // cookie was set.
    EXPECT_NE(file.raw_headers_of(false).find("Set-Cookie"), std::string::npos);
}

TEST_F(VFileHttpTest, AgentAndExtraHeaderAreSent)
{
    CVFile::set_user_agent(6);
    CVFile::init_UA_OS_header();
    auto uri = uriOf(urlOf(site, "/page.html"));
    file.open_web_element(*uri, error, CVFile::kHead);
    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "HEAD");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the text open.
    EXPECT_EQ(requests[0].header("User-Agent").rfind("Mozilla/4.0 (compatible; MSIE 5.0; ", 0), 0u);
    EXPECT_EQ(requests[0].header("UA-OS").rfind("Windows", 0), 0u);
    EXPECT_TRUE(CVFile::agent_is_MSIE());
    EXPECT_EQ(CVFile::agent_kind(), 6);
    // The kind is 6 after the first call, and the text chosen for it survives this second call
    // with 3.
    CVFile::set_user_agent(3);  // keeps the text
    EXPECT_EQ(CVFile::user_agent().rfind("Mozilla/4.0 (compatible; MSIE 5.0; ", 0), 0u);
}

TEST_F(VFileHttpTest, RemoteLastModifiedAndDeletedDocuments)
{
    std::int32_t time = 0;
    // Starts as true, and the time as 0, so that the values checked after the first call must have
    // been set by it.
    bool deleted = true;
    auto page = uriOf(urlOf(site, "/page.html"));
    EXPECT_TRUE(file.get_remote_last_modified(*page, false, time, deleted));
    EXPECT_EQ(time, 784903526);
    EXPECT_FALSE(deleted);

    auto gone = uriOf(urlOf(site, "/gone"));
    // The call returns false because there is no time to give; the flag tells the caller that the
    // document is gone rather than merely unreadable.
    EXPECT_FALSE(file.get_remote_last_modified(*gone, false, time, deleted));
    EXPECT_TRUE(deleted);
    // The question is asked with HEAD, so no body is transferred.
    EXPECT_EQ(site.requests().back().method, "HEAD");
}

TEST_F(VFileHttpTest, UnreachableServerIsAConnectFailure)
{
    auto uri = uriOf("http://127.0.0.1:" + std::to_string(loopback::closedPort()) + "/page.html");
    file.open_web_element(*uri, error, CVFile::kGet);
    EXPECT_EQ(error.code_of(), CError::INTERNET_CANNOT_CONNECT);
    // The request data know a failed connection only as kOtherError; the error code is what names
    // the cause.
    EXPECT_EQ(file.request_data_of().GetOutcome(), CHTTPRequestData::kOtherError);
}

// The maximum read size comes from the machine's settings; a stored 0 is read again at every
// reset (and cuts every body without a length at once), any other value once per process.
// The exit code tells which step failed.
VARLO_TEST_CHILD(read_size_child)
{
    testsupport::IsolatedEnvironment environment;
    std::unique_ptr<platform::registry::Key> key;
    if (platform::registry::Key::create(platform::registry::Root::LocalMachine,
                                        "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings",
                                        platform::registry::Access::ReadWrite, key) != platform::registry::Status::Ok)
        return 10;
    loopback::HttpPeer site(vfile_test::siteRoutes(std::make_shared<SiteState>()));
    // The reset before each fetch is the point where a stored 0 is looked up again, so a changed
    // setting can take effect on the same file. The caller looks at the file itself for the length
    // and the cut.
    auto fetch = [&site](CVFile& file, std::size_t size) {
        auto uri = uriOf(urlOf(site, "/chunked/" + std::to_string(size)));
        CError error;
        file.reset();
        file.open_web_element(*uri, error, CVFile::kGet);
        return error.code_of();
    };
    // A body past the size is kept, cut there.
    key->writeDword("MaxInternetReadSize", 0);
    CVFile file;
    // With a limit of 0 the 4000 bytes are cut at position 0: nothing is kept, and yet there is no
    // error.
    if (fetch(file, 4000) != CError::NO_ERROR_CODE || file.buffered_length() != 0 || file.cut_at() != 0)
        return 1;
    key->writeDword("MaxInternetReadSize", 5000);
    // The earlier 0 was not final, so the new 5000 is taken up; 4000 bytes fit below it and are
    // read whole.
    if (fetch(file, 4000) != CError::NO_ERROR_CODE || file.buffered_length() != 4000 || file.cut_at() != -1)
        return 2;
    key->writeDword("MaxInternetReadSize", 100);
    // 5000 is now fixed for the process and the stored 100 is ignored: of 6000 bytes 5000 are
    // kept. Had the 100 been read, the cut would be at 100.
    if (fetch(file, 6000) != CError::NO_ERROR_CODE || file.buffered_length() != 5000 || file.cut_at() != 5000)
        return 3;
    return 0;
}

TEST(VFileReadSizeTest, StoredSizeIsHonouredAndZeroIsReadAgain)
{
    // A separate process is needed because a limit other than 0 cannot be changed again once it
    // has been read. The child returns 0 only if every step passed, 1 to 3 for the step that
    // failed and 10 if the settings key could not be made.
    EXPECT_EQ(testsupport::runChild("read_size_child"), 0);
}

}  // namespace
