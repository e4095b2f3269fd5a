// Web-service page rules in a crawl of a small loopback site: its server also serves a
// small SOAP-style service (HTTP GET, one XML element holding the value), and the rules'
// verdicts come out of the end of the crawl.

#include <gtest/gtest.h>

#include "../../MasterExpander/tests/CrawlTestSupport.h"

#include "LinkGraph.h"
#include "LoopbackPeers.h"
#include "SiteManager.h"
#include "StartupParameters.h"
#include "SiteStatistics.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "WebServiceRequest.h"
#include "registry/Registry.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Serves both sides of the time-out test: it is the limit written to the settings and the unit of
// the slow route's delay. That route holds its answer for 4 x 1000 ms, well past the 1000 ms after
// which a call should give up.
constexpr std::uint32_t kShortTimeoutMs = 1000;

// The value goes in unescaped, so callers must pass text without markup characters. The result has
// one root element whose own text is the value.
std::string xmlAnswer(const std::string& element, const std::string& value)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<" + element + " xmlns=\"http://tempuri.org/\">" + value +
           "</" + element + ">";
}

// The spaces alone fill the bound, so the body is longer than kWebServiceAnswerBound by the length
// of the XML, and the 42 comes only after the bound has been reached.
std::string bigAnswer()
{
    return std::string(kWebServiceAnswerBound, ' ') + xmlAnswer("double", "42");
}

std::string page(const std::string& body)
{
    return "<html><head><title>t</title></head><body>" + body + "</body></html>";
}

// The site's pages and its stock service; every request is recorded.
void siteRoutes(httplib::Server& server, loopback::HttpPeer& peer, const std::atomic<bool>& healthy)
{
    // These two links are all that the crawl can find from the start page. Nothing links to the
    // /svc/ services, so they are called by rules but are not pages of the site; the test of the
    // site totals depends on that.
    server.Get("/index.html", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        response.set_content(page("<a href=\"a.html\">a</a> <a href=\"quote.asmx\">quote</a>"), "text/html");
    });
    server.Get("/a.html", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        response.set_content(page("a"), "text/html");
    });
    // A service that is also a page of the site.
    server.Get("/quote.asmx", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        response.set_content(page("quote service"), "text/html");
    });
    // The method has a route of its own below the page's path, so a call to GetQuote gets XML
    // while a crawl of /quote.asmx gets HTML.
    server.Get("/quote.asmx/GetQuote", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        response.set_content(xmlAnswer("double", "42"), "text/xml");
    });
    // Answers 42 for VRL and 17 for another symbol or none, so the value in a verdict also shows
    // whether the rule's query reached the server.
    server.Get("/svc/stock.asmx/GetQuote", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        response.set_content(xmlAnswer("double", request.get_param_value("symbol") == "VRL" ? "42" : "17"),
                             "text/xml; charset=utf-8");
    });
    // The calculator of the desktop's Web Methods view: Add sums a and b; Echo says whether
    // its one parameter arrived whole.
    server.Get("/svc/calc.asmx/Add", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        // A missing or non-numeric parameter counts as 0. With a=2&b=3 the answer is 5; if the
        // query were lost it would be 0.
        const long sum = std::strtol(request.get_param_value("a").c_str(), nullptr, 10) +
                         std::strtol(request.get_param_value("b").c_str(), nullptr, 10);
        response.set_content(xmlAnswer("int", std::to_string(sum)), "text/xml");
    });
    server.Get("/svc/calc.asmx/Echo", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        // The server decodes the query after splitting it at each ampersand. A value sent as
        // a%26b%3Dc%20%23%25 arrives as one parameter, a&b=c #%. Were it sent unencoded, the
        // ampersand would cut it in two and the answer would be "split".
        const bool whole = request.params.size() == 1 && request.get_param_value("text") == "a&b=c #%";
        response.set_content(xmlAnswer("string", whole ? "whole" : "split"), "text/xml");
    });
    server.Get("/svc/broken.asmx/GetQuote", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        response.status = 500;
        response.set_content(xmlAnswer("double", "42"), "text/xml");  // never read as a value
    });
    // Answers only after four time-outs, or when the peer stops.
    server.Get("/svc/slow.asmx/GetQuote", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4 * kShortTimeoutMs);
        // Sleeps in steps of 20 ms so that a stopping peer is noticed quickly; one long sleep
        // could hold up the end of the test for the rest of the four seconds.
        while (!peer.stopping() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        response.set_content(xmlAnswer("double", "42"), "text/xml");
    });
    server.Get("/svc/nested.asmx/GetQuote", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        // The 42 sits in a child element, so the root has no plain text value of its own, unlike
        // the answers built by xmlAnswer.
        response.set_content("<quote><value>42</value></quote>", "text/xml");
    });
    server.Get("/svc/big.asmx/GetQuote", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        response.set_content(bigAnswer(), "text/xml");
    });
    server.Get("/svc/bigchunked.asmx/GetQuote", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        // A chunked answer carries no Content-Length, so the caller can learn that it is too large
        // only while reading it. This covers a different path from /svc/big.asmx, whose length is
        // announced.
        response.set_chunked_content_provider("text/xml", [](std::size_t, httplib::DataSink& sink) {
            const std::string body = bigAnswer();
            // Sends pieces of 65536 bytes, the last one cut to what remains. When the caller
            // closes the connection a write fails, and returning false ends the transfer instead
            // of sending the rest.
            for (std::size_t at = 0; at < body.size(); at += 65536)
                if (!sink.write(body.data() + at, std::min<std::size_t>(65536, body.size() - at)))
                    return false;
            sink.done();
            return true;
        });
    });
    server.Get("/svc/flaky.asmx/GetQuote", [&peer, &healthy](const httplib::Request& request,
                                                               httplib::Response& response) {
        peer.record(request);
        // The body is the same 42 in both cases and only the status differs, so a rule can fail
        // here only if the status is taken into account. The flag is read anew for each request,
        // which lets a test switch the service while the server runs.
        if (!healthy.load())
            response.status = 500;
        response.set_content(xmlAnswer("double", "42"), "text/xml");
    });
}

// Fixture that runs a real crawl against loopback servers. The constructor fills params for an
// internet site, a test may change them, and scanWithRules then builds the manager, runs the crawl
// to its end and leaves the verdicts to be read. Settings changed after scanWithRules has started
// come too late for that crawl.
class WebServiceRuleScan : public ::testing::Test {
protected:
    // The servers are members, so they are already constructed when this body runs and their ports
    // can go into the addresses below.
    WebServiceRuleScan()
    {
        // Short time-outs through the machine's settings, which the fetch layer reads.
        std::unique_ptr<platform::registry::Key> key;
        EXPECT_EQ(platform::registry::Key::create(platform::registry::Root::LocalMachine,
                                                  "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings",
                                                  platform::registry::Access::ReadWrite, key),
                  platform::registry::Status::Ok);
        key->writeDword("InternetConnectTimeout", kShortTimeoutMs);
        key->writeDword("InternetReceiveTimeout", kShortTimeoutMs);

        params.start_URI = url("/index.html");
        params.site_root = url("/");
        params.home_page_type = TStartupParameters::kHttpSite;
        params.honor_robots = 0;
        // -1 means no limit on the depth of the crawl.
        params.level_limit = -1;
        params.case_sensitive = 1;
        params.num_scanning_threads = 2;
        // The silent server is one of the site's servers: its service is called and times out.
        params.server_names = {silentServer()};
    }
    // Ends the manager while the engine, the parameters and the servers it was working with still
    // exist.
    void TearDown() override { manager.reset(); }

    // The path must begin with a slash, because nothing is put between it and the port.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(site.port()) + path; }
    std::string silentServer() const { return "127.0.0.1:" + std::to_string(silent.port()); }
    // This server is deliberately left out of params.server_names, which is what makes it foreign
    // to the site.
    std::string foreignServer() const { return "127.0.0.1:" + std::to_string(foreign.port()); }

    // Builds one rule record: a carriage return and a form feed, then name, service, method, query
    // and expected value, each closed by a form feed. Records can therefore be joined with +. The
    // method is fixed to GetQuote, so rules for other methods must be written out by hand.
    static std::string rule(const std::string& name, const std::string& service, const std::string& query,
                            const std::string& expected)
    {
        return "\r\f" + name + "\f" + service + "\fGetQuote\f" + query + "\f" + expected + "\f";
    }

    // A site of local files instead: the folder's one page, and the Internet root given.
    void scanFolderInstead(const std::string& internetRoot)
    {
        // Only replaces the internet settings made by the constructor; no scan starts here, so
        // this must be called before scanWithRules. The Internet root may be empty, which leaves
        // the rules with no server to call.
        testsupport::writeFile(folder.path() / "index.html", page("local"));
        params.start_URI = "file://" + folder.path().string() + "/index.html";
        params.site_root = "file://" + folder.path().string();
        params.home_page_type = TStartupParameters::kLocalSite;
        params.internet_site_root = internetRoot;
        siteKind = CSiteManager::kLocalSite;
    }

    // Returns once the crawl is complete, so verdicts can be read straight afterwards. A failed
    // ASSERT leaves only this helper, not the test, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void scanWithRules(const std::string& rules)
    {
        // Must come before the manager is built and started, since it carries the test's settings
        // over into the legacy parameters.
        legacy.ImportFromStartupParameters(params);
        manager = std::make_unique<CSiteManager>(&engine, &legacy, &params);
        engine.subscribe(*manager);
        if (siteKind == CSiteManager::kLocalSite)
            manager->build_extension_table(&params.HTML_extensions);
        manager->apply_thread_count();
        // The rules have to be in place before initialize, because the crawl it starts goes on by
        // itself and judges them when it ends.
        manager->prepare_web_service_rules(rules);
        CError error;
        manager->initialize(&engine, siteKind, FetchProxySettings {}, error);
        ASSERT_FALSE(error.is_error()) << error.name_of() << " " << error.text4_of();
        // The crawl continues after initialize returns. The tests rely on the rules having been
        // judged by the time this event arrives.
        ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    }

    // What a rule came to. The response is the value the service answered, "n/a" after a failed
    // call, or the reason when the rule was not run. Equality compares both fields, so a right
    // outcome with a wrong response still fails a test.
    struct Verdict {
        std::int32_t outcome;
        std::string response;
        bool operator==(const Verdict&) const = default;
    };
    // Copies the present results, so a map taken earlier does not follow a later evaluation. Rules
    // are keyed by name and a repeated name would overwrite the earlier one, so each test gives
    // its rules different names.
    std::map<std::string, Verdict> verdicts()
    {
        std::map<std::string, Verdict> all;
        for (const auto& rule : manager->link_graph().web_service_assertions().rules())
            all[rule->m_sName] = {rule->m_nOutcome, rule->m_sResponse};
        return all;
    }

    // Counts the requests whose target starts with the prefix; rfind with position 0 can match
    // only there. The target includes the query, so a prefix without one counts calls with
    // different parameters together.
    std::size_t calls(const loopback::HttpPeer& peer, const std::string& prefix) const
    {
        std::size_t count = 0;
        for (const loopback::RecordedRequest& request : peer.requests())
            count += request.target.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir folder;
    // Has to agree with params.home_page_type; scanFolderInstead changes the two together.
    int siteKind = CSiteManager::kInternetSite;
    // Declared before the site because the server's handlers hold a reference to it: members are
    // destroyed in reverse order, so the flag outlives the server. It is atomic because the test
    // writes it while server threads read it.
    std::atomic<bool> healthy {true};
    loopback::HttpPeer site {[this](httplib::Server& server, loopback::HttpPeer& peer) {
        siteRoutes(server, peer, healthy);
    }};
    // Answers each GET with the very value the rule expects. If the rule's call were made it would
    // pass, so a failed verdict shows that the call was held back.
    loopback::HttpPeer foreign {[](httplib::Server& server, loopback::HttpPeer& peer) {
        server.Get(R"(/.*)", [&peer](const httplib::Request& request, httplib::Response& response) {
            peer.record(request);
            response.set_content(xmlAnswer("double", "42"), "text/xml");
        });
    }};
    loopback::SilentPeer silent;
    crawltest::TestEngine engine;
    CStartupParms legacy;
    TStartupParameters params;
    // Declared last because it is built from the engine and both parameter objects above, which
    // must outlive it.
    std::unique_ptr<CSiteManager> manager;
};

constexpr std::int32_t kPassed = CWebServiceAssertion::kPassed;
constexpr std::int32_t kFailed = CWebServiceAssertion::kFailed;

}  // namespace

TEST_F(WebServiceRuleScan, TheEndOfTheCrawlJudgesEachRuleByTheValueItsServiceAnswers)
{
    const auto began = std::chrono::steady_clock::now();
    // Ten complete rules and one cut short after its second field. "pass" names its service
    // without a leading slash and "other value" with one, and both must reach the same path on the
    // site.
    ASSERT_NO_FATAL_FAILURE(scanWithRules(
        rule("pass", "svc/stock.asmx", "symbol=VRL", "42") + rule("other value", "/svc/stock.asmx", "symbol=ABC", "42") +
        rule("server error", "svc/broken.asmx", "symbol=VRL", "42") +
        rule("nested", "svc/nested.asmx", "symbol=VRL", "42") +
        rule("time-out", "svc/slow.asmx", "symbol=VRL", "42") +
        rule("silent server", "http://" + silentServer() + "/svc/stock.asmx", "symbol=VRL", "42") +
        rule("too large", "svc/big.asmx", "", "42") + rule("too large, chunked", "svc/bigchunked.asmx", "", "42") +
        rule("foreign", "http://" + foreignServer() + "/svc/stock.asmx", "symbol=VRL", "42") +
        rule("no value expected", "svc/broken.asmx", "", "n/a") + "\r\fmalformed\fsvc/stock.asmx\f"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    const std::map<std::string, Verdict> expected {
        {"pass", {kPassed, "42"}},
        {"other value", {kFailed, "17"}},
        {"server error", {kFailed, "n/a"}},
        {"nested", {kFailed, "n/a"}},
        {"time-out", {kFailed, "n/a"}},
        {"silent server", {kFailed, "n/a"}},
        {"too large", {kFailed, "n/a"}},
        {"too large, chunked", {kFailed, "n/a"}},
        {"foreign", {kFailed, "n/a"}},
        // A call that fails never passes, whatever value the rule expects.
        {"no value expected", {kFailed, "n/a"}},
    };
    const std::map<std::string, Verdict> actual = verdicts();
    for (const auto& [name, verdict] : expected) {
        // Checked first because at() throws for a missing name, which would end the test without
        // saying which rule was lost.
        ASSERT_TRUE(actual.count(name)) << name;
        EXPECT_EQ(actual.at(name).outcome, verdict.outcome) << name;
        EXPECT_EQ(actual.at(name).response, verdict.response) << name;
    }
    // The loop looks only for the expected names; the equal size rules out extra ones, so the
    // malformed record must have produced no rule.
    EXPECT_EQ(actual.size(), expected.size());

    // The site's server heard each of its calls as built from the rule; the foreign server
    // heard nothing.
    std::vector<std::string> targets;
    for (const loopback::RecordedRequest& request : site.requests())
        targets.push_back(request.target);
    EXPECT_NE(std::find(targets.begin(), targets.end(), "/svc/stock.asmx/GetQuote?symbol=VRL"), targets.end());
    EXPECT_NE(std::find(targets.begin(), targets.end(), "/svc/stock.asmx/GetQuote?symbol=ABC"), targets.end());
    // Two rules name this service, "server error" and "no value expected", and each calls it once:
    // an error status brings no second try.
    EXPECT_EQ(calls(site, "/svc/broken.asmx/"), 2u);
    // A single call although it timed out, so a time-out is not retried either.
    EXPECT_EQ(calls(site, "/svc/slow.asmx/"), 1u);
    EXPECT_EQ(calls(site, "/svc/big.asmx/"), 1u);
    EXPECT_EQ(calls(site, "/svc/bigchunked.asmx/"), 1u);
    EXPECT_TRUE(foreign.requests().empty());
    // The silent server cost the configured time-out, not the default half minute.
    EXPECT_LT(seconds, 20.0);
}

TEST_F(WebServiceRuleScan, EachRunJudgesAfreshAndAFailedCallNeverKeepsAnEarlierValue)
{
    ASSERT_NO_FATAL_FAILURE(scanWithRules(rule("flaky", "svc/flaky.asmx", "", "42")));
    EXPECT_EQ(verdicts().at("flaky"), (Verdict {kPassed, "42"}));

    // The service now fails: the value of the last run does not pass the rule again.
    healthy.store(false);
    // Judges the rules again without a new crawl. It has finished when it returns, so the verdict
    // can be read on the next line.
    manager->evaluate_web_service_rules();
    EXPECT_EQ(verdicts().at("flaky"), (Verdict {kFailed, "n/a"}));

    // Healthy again: the rule passes with the value answered, not the text of its failure.
    healthy.store(true);
    manager->evaluate_web_service_rules();
    EXPECT_EQ(verdicts().at("flaky"), (Verdict {kPassed, "42"}));
    // One call at the end of the crawl and one for each of the two later evaluations; no answer is
    // reused.
    EXPECT_EQ(calls(site, "/svc/flaky.asmx/"), 3u);
}

TEST_F(WebServiceRuleScan, RulesCountInTheSiteTotalsOnThePageNamedByTheirServicePath)
{
    // Four rules name the quote page in three spellings, two expecting 42 and two expecting 7. The
    // fifth passes as well, but its service is not a crawled page.
    ASSERT_NO_FATAL_FAILURE(scanWithRules(rule("page pass", "/quote.asmx", "", "42") +
                                          rule("page fail", "/quote.asmx", "", "7") +
                                          rule("below the root", "quote.asmx", "", "42") +
                                          rule("full address", url("/quote.asmx"), "", "7") +
                                          rule("elsewhere", "svc/stock.asmx", "symbol=VRL", "42")));
    EXPECT_EQ(verdicts().at("page pass"), (Verdict {kPassed, "42"}));
    EXPECT_EQ(verdicts().at("page fail"), (Verdict {kFailed, "42"}));
    EXPECT_EQ(verdicts().at("below the root"), (Verdict {kPassed, "42"}));
    EXPECT_EQ(verdicts().at("full address"), (Verdict {kFailed, "42"}));
    TSiteCounts counts;
    ASSERT_TRUE(manager->site_counts(counts));
    // Only the rules that name a crawled page count (by its URL text, its full address or
    // its name below the site root); that page is the one page with rules.
    EXPECT_EQ(counts.m_assertions, 4u);
    // "page fail" and "full address" expect 7 and get 42.
    EXPECT_EQ(counts.m_failed_assertions, 2u);
    // Counts pages rather than rules, so two failures on the same page make 1.
    EXPECT_EQ(counts.m_pages_with_failed_global_Vettics, 1u);
}

TEST_F(WebServiceRuleScan, ASiteOfLocalFilesCallsItsServicesAtItsInternetRoot)
{
    // The pages come from the folder on disk, while the services are looked up on the loopback
    // site.
    scanFolderInstead(url("/"));
    ASSERT_NO_FATAL_FAILURE(scanWithRules(rule("pass", "svc/stock.asmx", "symbol=VRL", "42") +
                                          rule("other value", "/svc/stock.asmx", "symbol=ABC", "42")));
    EXPECT_EQ(verdicts().at("pass"), (Verdict {kPassed, "42"}));
    EXPECT_EQ(verdicts().at("other value"), (Verdict {CWebServiceAssertion::kFailed, "17"}));
    EXPECT_EQ(calls(site, "/svc/stock.asmx/GetQuote"), 2u);
}

TEST_F(WebServiceRuleScan, ASiteOfLocalFilesWithoutAnInternetRootSaysWhyItsRulesDidNotRun)
{
    scanFolderInstead("");
    ASSERT_NO_FATAL_FAILURE(scanWithRules(rule("pass", "svc/stock.asmx", "symbol=VRL", "42")));
    const Verdict verdict = verdicts().at("pass");
    // Not run is a different outcome from failed: no call was made, and the response holds the
    // reason instead of "n/a".
    EXPECT_EQ(verdict.outcome, CWebServiceAssertion::kNotRun);
    EXPECT_NE(verdict.response.find("no Internet site root"), std::string::npos) << verdict.response;
    EXPECT_EQ(calls(site, "/svc/"), 0u);
}

// The rules as the desktop's Web Methods view stores them (a query with percent-encoded
// values, the service named below the site root): the end of the scan calls what the view
// called and judges alike.
TEST_F(WebServiceRuleScan, RulesOfTheWebMethodsViewAreJudgedAsTheViewJudgesThem)
{
    scanFolderInstead(url("/"));
    // Written out by hand because rule() knows only GetQuote. The query of "echo" is already
    // percent-encoded and must be sent as it stands; decoding it first would make the service
    // answer "split".
    ASSERT_NO_FATAL_FAILURE(scanWithRules("\r\fsum\fsvc/calc.asmx\fAdd\fa=2&b=3\f5\f"
                                          "\r\fwrong sum\fsvc/calc.asmx\fAdd\fa=2&b=3\f6\f"
                                          "\r\fecho\fsvc/calc.asmx\fEcho\ftext=a%26b%3Dc%20%23%25\fwhole\f"));
    EXPECT_EQ(verdicts().at("sum"), (Verdict {kPassed, "5"}));
    EXPECT_EQ(verdicts().at("wrong sum"), (Verdict {kFailed, "5"}));
    EXPECT_EQ(verdicts().at("echo"), (Verdict {kPassed, "whole"}));
    // Both sum rules send the same request and differ only in the value they expect, yet each
    // makes its own call.
    EXPECT_EQ(calls(site, "/svc/calc.asmx/Add?a=2&b=3"), 2u);
}
