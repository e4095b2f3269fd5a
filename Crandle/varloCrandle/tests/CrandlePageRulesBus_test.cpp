// Page rules handed to the engine with the scan parameters through a private bus: a page
// rule, site-wide rules and compound rules in the parameter XML reach the scan, and the
// client reads them back with their verdicts through GetAssertions after the scan; the
// compound rules' verdicts travel in the site map the engine stores.

#include "BusTestSupport.h"
#include "EngineRegistration.h"
#include "EngineTestSupport.h"

#include "CrandleClient.h"
#include "ObjectBytes.h"

#include "AssertionNode.h"
#include "AssertionNodeList.h"
#include "LinkGraph.h"
#include "PrivateBus.h"
#include "SiteManager.h"
#include "SiteMapFile.h"
#include "StartupParameters.h"
#include "TestEnvironment.h"
#include "UriFactory.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <map>

namespace {

using Bytes = std::vector<std::uint8_t>;
using R = CAssertionNode;

// One rule as the parameter XML carries it: name, type, value and page (empty for a
// site-wide rule), each field ended by a form feed.
std::string RuleFields(const std::string& name, std::uint32_t flags, const std::string& value, const std::string& page)
{
    return name + "\f" + std::to_string(flags) + "\f" + value + "\f" + page;
}

// name → verdict of each rule of a list: a page's rules give their status, a site-wide
// rule's failure record on a page is listed as "record: name"; the site-wide rules
// themselves (global) give the count of pages failing them.
std::map<std::string, std::string> VerdictsOf(const CAssertionNodeList& rules, bool global)
{
    std::map<std::string, std::string> verdicts;
    for (const CExpressionElement* element : rules) {
        const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
        if (!rule)
            continue;
        if (global)
            verdicts[rule->m_sName] = "fails on " + std::to_string(rule->m_nFailures);
        else
            verdicts[(rule->m_nFailures == 0 ? "" : "record: ") + rule->m_sName] = std::to_string(rule->m_nStatus);
    }
    return verdicts;
}

class PageRulesOnBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        testsupport::writeFile(work / "index.html",
                               "<html><body><p>hello</p><a href=\"a.html\">a</a> <a href=\"b.html\">b</a></body></html>");
        testsupport::writeFile(work / "a.html", "<html><body><p>Hello world</p></body></html>");
        testsupport::writeFile(work / "b.html", "<html><body><p>nothing here</p></body></html>");
        connection = sdbus::createSessionBusConnection();
        connection->enterEventLoopAsync();
    }

    std::string url(const std::string& relative) const { return "file://" + (work.path() / relative).string(); }
    // The key the graph files a page under, which page-rule queries take.
    std::string key(const std::string& relative) const { return normalizeUriText(url(relative), false); }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir work;
    std::unique_ptr<sdbus::IConnection> connection;
};

TEST_F(PageRulesOnBus, RulesOfTheScanParametersComeBackWithTheirVerdicts)
{
    const std::string worldOnA = RuleFields("world on a", R::kContentText | R::kMustBePresent, "world", "/a.html");
    const std::string errorOnA = RuleFields("no error on a", R::kContentText, "error", "/a.html");
    const std::string hello = RuleFields("hello everywhere", R::kSiteWide | R::kContentText | R::kMustBePresent, "hello", "");
    TStartupParameters params;
    params.start_URI = url("index.html");
    params.site_root = "file://" + work.path().string();
    params.home_page_type = TStartupParameters::kLocalSite;
    params.num_scanning_threads = 2;
    params.page_rules = "\r\f" + worldOnA + "\r\f" + errorOnA + "\r\f" + hello;
    params.compound_page_rules = "\r\fa is sound\f" + worldOnA + "\fAND\f" + errorOnA +
                                 "\r\fworld or hello\f" + worldOnA + "\fOR\f" + hello;
    std::string plans;
    params.WriteXml(plans);

    CCrandleClient engine(*connection);
    ASSERT_EQ(engine.status(), S_OK);
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.StartScan(plans); }), S_OK);
    ASSERT_EQ(bustest::WaitForScanStatus(engine, 3), 3) << "the scan did not complete";

    const auto rulesOf = [&](int type, const std::string& page) {
        Bytes bytes;
        CAssertionNodeList rules(true);
        EXPECT_EQ(engine.call([&](CCrandleProxy& e) { return e.GetAssertions(type, page); }, bytes), S_OK);
        EXPECT_TRUE(UTL::ObjectFromBytes(rules, bytes)) << type << " " << page;
        return VerdictsOf(rules, type == 2001);
    };
    const std::string pass = std::to_string(R::kPassed);
    const std::string fail = std::to_string(R::kFailed);
    using Verdicts = std::map<std::string, std::string>;
    EXPECT_EQ(rulesOf(2000, key("a.html")), (Verdicts {{"world on a", pass}, {"no error on a", pass}}));
    // Text rules match regardless of case: only b.html fails the site-wide rule.
    EXPECT_EQ(rulesOf(2000, key("b.html")), (Verdicts {{"record: hello everywhere", fail}}));
    EXPECT_EQ(rulesOf(2000, key("index.html")), Verdicts {});
    EXPECT_EQ(rulesOf(2001, ""), (Verdicts {{"hello everywhere", "fails on 1"}}));

    // The compound rules were judged at the end of the scan: their results travel in the map.
    const std::string map = (work.path() / "rules.vts").string();
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.SaveSiteMap(map); }), S_OK);
    SiteMapContents loaded;
    std::string error;
    ASSERT_EQ(LoadSiteMapFile(map, nullptr, loaded, error), S_OK) << error;
    std::vector<CCompoundResult> rows;
    loaded.manager->link_graph().compound_summaries(rows);
    std::map<std::string, std::string> compounds;
    for (const CCompoundResult& row : rows)
        compounds[row.m_sName] = row.m_sResult + ": " + row.m_sText;
    EXPECT_EQ(compounds, (std::map<std::string, std::string> {
                             {"a is sound", "pass: world on a AND no error on a "},
                             {"world or hello", "pass: world on a OR hello everywhere "}}));
}

}  // namespace
