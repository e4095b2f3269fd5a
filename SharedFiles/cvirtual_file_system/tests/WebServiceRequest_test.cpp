/*
 * Tests how a value is picked from a web service's answer and which servers CallWebService agrees
 * to call. The value cases are plain text; the call cases run against loopback servers: two that
 * speak HTTP, one of them outside the trusted list, and one with a self-signed certificate. For
 * each call the trust settings are set first, and the answer must then be either good or refused
 * with a reason and an empty body.
 */
#include <gtest/gtest.h>

#include "FetchTestSite.h"
#include "VFile.h"
#include "WebServiceRequest.h"

#include <string>
#include <vector>

namespace {

using vfile_test::urlOf;

// Gives host and port together, the form in which set_trust receives the site's servers.
std::string hostOf(const loopback::HttpPeer& peer)
{
    return "127.0.0.1:" + std::to_string(peer.port());
}

}  // namespace

TEST(WebServiceRequest, TheValueIsTheTextBeforeTheAnswersLastTag)
{
    // The value lies between the last "<" and the nearest ">" before it. In "<v>a > b</v>" that
    // ">" is the one inside the text, so only " b" remains; "yes</b>" has none before its last "<"
    // and gives an empty value.
    const struct {
        const char* answer;
        const char* value;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\r\n<string xmlns=\"http://tempuri.org/\">yes</string>", "yes"},
        {"<b>Yes</b>\r\n", "Yes"},
        {"<a><b>yes</b></a>", ""},  // nested: nothing between the last '>' and the last '<'
        {"yes", ""},
        {"yes</b>", ""},
        {"<", ""},
        {"", ""},
        {"<v>a > b</v>", " b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebServiceValueOf(c.answer), c.value) << c.answer;
}

TEST(WebServiceRequest, OnlyTheSitesOwnServersAreCalledAndTheirCertificatesAreChecked)
{
    vfile_test::FetchSettingsGuard guard;
    auto state = std::make_shared<vfile_test::SiteState>();
    loopback::HttpPeer site(vfile_test::siteRoutes(state));
    loopback::HttpPeer foreign(vfile_test::siteRoutes(state));
    loopback::TestCertificates certificates;
    loopback::HttpPeer secure(loopback::HttpPeer::Tls {certificates.selfSignedCert(), certificates.selfSignedKey()},
                              vfile_test::siteRoutes(state));
    // The bound is inclusive: an answer of exactly kWebServiceAnswerBound bytes passes and one
    // byte more fails, whether its length is announced or only found while reading.
    const struct {
        const char* name;
        std::string url;
        bool acceptUntrusted;
        bool ok;
    } cases[] = {
        {"own server", urlOf(site, "/page.html"), false, true},
        {"foreign server", urlOf(foreign, "/page.html"), false, false},
        {"not HTTP", "ftp://" + hostOf(site) + "/page.html", false, false},
        {"redirected to a foreign server", urlOf(site, "/to-foreign?port=" + std::to_string(foreign.port())), false,
         false},
        {"error status", urlOf(site, "/gone"), false, false},
        {"own server, certificate not trusted", urlOf(secure, "/page.html", true), false, false},
        {"own server, the site accepts its certificate", urlOf(secure, "/page.html", true), true, true},
        {"just within the bound", urlOf(site, "/sized/" + std::to_string(kWebServiceAnswerBound)), false, true},
        {"announced past the bound", urlOf(site, "/sized/" + std::to_string(kWebServiceAnswerBound + 1)), false,
         false},
        {"past the bound without a length", urlOf(site, "/chunked/" + std::to_string(kWebServiceAnswerBound + 1)),
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the new trust settings, so each case starts from a shut-down CVFile.
        CVFile::shut_down();
        CVFile::set_trust({{hostOf(site), hostOf(secure)}, c.acceptUntrusted});
        const WebServiceAnswer answer = CallWebService(c.url);
        EXPECT_EQ(answer.m_bOk, c.ok) << answer.m_sReason;
        EXPECT_EQ(answer.m_sReason.empty(), c.ok) << answer.m_sReason;
        // The case name selects this check, so a case about a foreign server must keep "foreign"
        // in its name.
        if (std::string(c.name).find("foreign") != std::string::npos) {
            EXPECT_NE(answer.m_sReason.find("not one of the site's servers"), std::string::npos) << answer.m_sReason;
        }
        if (!c.ok) {
            EXPECT_TRUE(answer.m_sBody.empty());
        }
    }
    // The redirect case counts here too: its target must be refused before a request goes out.
    EXPECT_TRUE(foreign.requests().empty());
    // Only the first case may reach this page; the ftp address names the same host and path and
    // must add no hit.
    EXPECT_EQ(site.hits("/page.html"), 1u);
}
