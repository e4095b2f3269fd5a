// Two engine objects of one engine server scanning two sites at the same time: each scan
// fetches with its own proxy and user agent, and each map comes out as that site's scan
// alone gives it.

#include "EngineRegistration.h"
#include "SlowSite.h"

#include "CrandleClient.h"

#include "LoopbackPeers.h"
#include "PrivateBus.h"
#include "StartupParameters.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Scan {
    enginetest::SlowSite& site;
    int agent;
    const loopback::ProxyPeer* proxy;
};

std::string plansOf(const Scan& scan)
{
    TStartupParameters params;
    params.start_URI = scan.site.nginx().url("/index.html");
    params.site_root = scan.site.nginx().baseUrl() + "/";
    params.home_page_type = TStartupParameters::kHttpSite;
    params.num_scanning_threads = 3;
    params.agent = scan.agent;
    if (scan.proxy) {
        params.proxy_address = "127.0.0.1:" + std::to_string(scan.proxy->port());
        params.proxy_username = "puser";
        params.proxy_password = "ppass";
    }
    std::string text;
    params.WriteXml(text);
    return text;
}

bool waitForComplete(CCrandleClient& engine)
{
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    int status = -1;
    while (std::chrono::steady_clock::now() < deadline) {
        if (engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status) == S_OK && status == 3)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The facts of the engine's last map, from its XML export: for each node its key, size,
// digest, answer, state, kind and title, and the keys and anchors of its links, in an order
// of their own (the lists' order and a page's first address follow which worker came first).
std::vector<std::string> mapOf(CCrandleClient& engine, const fs::path& file)
{
    EXPECT_EQ(engine.call([&](CCrandleProxy& e) { return e.StoreSiteMapAsXml(file.string()); }), S_OK);
    const std::string text = testsupport::readFile(file);
    static const std::regex node(R"(<GraphNodeElement (.*?)>.*?<HTTPReturn>(.*?)</HTTPReturn>.*?<Status>(.*?)</Status>)"
                                 R"(.*?<Kind>(.*?)</Kind>.*?<Title>?(.*?)(?:</Title>)?<Deploy)");
    static const std::regex reference(R"re(<GraphNodeRef (?:index="\d+" )?key="([^"]*)")re");
    static const std::regex anchor(R"re(<Url>([^<]*#[^<]*)</Url><State>(\d+)</State>)re");
    std::vector<std::string> facts;
    std::size_t at = text.find("<LinkGraphElement ");
    while (at != std::string::npos) {
        const std::size_t next = text.find("<LinkGraphElement ", at + 1);
        const std::string element = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        std::smatch match;
        std::string fact = std::regex_search(element, match, node)
                               ? match.str(1) + " " + match.str(2) + " " + match.str(3) + " " + match.str(4) + " " +
                                     match.str(5)
                               : element;
        std::vector<std::string> links;
        for (std::sregex_iterator it(element.begin(), element.end(), reference), end; it != end; ++it)
            links.push_back(it->str(1));
        for (std::sregex_iterator it(element.begin(), element.end(), anchor), end; it != end; ++it)
            links.push_back(it->str(1) + " " + it->str(2));
        std::sort(links.begin(), links.end());
        for (const std::string& link : links)
            fact += "\n  " + link;
        facts.push_back(fact);
        at = next;
    }
    return facts;
}

TEST(ScansSideBySide, TwoEngineObjectsScanTwoSitesAtOnceEachWithItsOwnProxyAndUserAgent)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir work;
    std::string message;
    ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
    auto connection = sdbus::createSessionBusConnection();
    connection->enterEventLoopAsync();

    // Pages sent slowly, so that the two scans overlap.
    enginetest::SlowSite first(30, "400k");
    enginetest::SlowSite second(30, "400k");
    loopback::ProxyPeer proxy("puser", "ppass");
    const Scan scans[] = {{first, 4, &proxy}, {second, 5, nullptr}};
    CCrandleClient engines[] = {CCrandleClient(*connection), CCrandleClient(*connection)};
    for (CCrandleClient& engine : engines)
        ASSERT_EQ(engine.status(), S_OK);

    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(engines[i].call([&](CCrandleProxy& e) { return e.StartScan(plansOf(scans[i])); }), S_OK);
    int firstStatus = -1;
    ASSERT_EQ(engines[0].call([](CCrandleProxy& e) { return e.GetScanStatus(); }, firstStatus), S_OK);
    EXPECT_NE(firstStatus, 3) << "the first scan ended before the second started";
    std::vector<std::string> together[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(waitForComplete(engines[i])) << i;
        together[i] = mapOf(engines[i], work / ("together" + std::to_string(i) + ".xml"));
        ASSERT_GT(together[i].size(), 30u) << i;
    }

    // Each site was asked with its own scan's agent, and only the first through the proxy.
    const std::size_t proxied = proxy.forwardedCount();
    std::set<std::string> agents[2];
    for (int i = 0; i < 2; ++i) {
        const auto requests = scans[i].site.nginx().requestLog();
        ASSERT_GT(requests.size(), 30u) << i;
        for (const auto& request : requests) {
            agents[i].insert(request.userAgent);
            EXPECT_EQ(request.via.empty(), i == 1) << i << " " << request.uri;
        }
        if (i == 0) {
            EXPECT_EQ(requests.size(), proxied);
        }
    }
    ASSERT_EQ(agents[0].size(), 1u);
    ASSERT_EQ(agents[1].size(), 1u);
    EXPECT_NE(agents[0].begin()->find("MSIE 4.0"), std::string::npos) << *agents[0].begin();
    EXPECT_EQ(agents[1].begin()->find("MSIE"), std::string::npos) << *agents[1].begin();
    EXPECT_NE(agents[1].begin()->find("Mozilla/4.0 (Win"), std::string::npos) << *agents[1].begin();

    // Each site scanned again alone gives the same map.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(engines[i].call([&](CCrandleProxy& e) { return e.StartScan(plansOf(scans[i])); }), S_OK);
        ASSERT_TRUE(waitForComplete(engines[i])) << i;
        EXPECT_EQ(mapOf(engines[i], work / ("alone" + std::to_string(i) + ".xml")), together[i]) << i;
    }
}

}  // namespace
