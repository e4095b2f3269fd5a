// The site-map queries end to end: a client on a private bus scans a local site through the
// engine server, then asks about nodes with objects travelling as archive bytes both ways
// (also in a client process that never read a site map itself); a caller of another user
// is refused.

#include "BusTestSupport.h"
#include "EngineRegistration.h"
#include "EngineTestSupport.h"

#include "CrandleClient.h"
#include "ObjectBytes.h"

#include "AssertionNode.h"
#include "AssertionNodeList.h"
#include "ChildProcess.h"
#include "GraphNode.h"
#include "HelperSwitches.h"
#include "PrivateBus.h"
#include "StringArray.h"
#include "TestEnvironment.h"
#include "UriFactory.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// A client process of its own: its site-map version is still the one every process starts
// with. It loads the map into its own engine object and writes the key, level and link state
// of the node that node_of answers for the key. Arguments: map, key, output file.
VARLO_TEST_CHILD(fresh_node_reader)
{
    if (GetSiteMapFileVersion() != 0)
        return 2;
    auto connection = sdbus::createSessionBusConnection();
    connection->enterEventLoopAsync();
    CCrandleClient engine(*connection);
    if (engine.call([&](CCrandleProxy& e) { return e.LoadSiteMap(args.at(0)); }) != S_OK)
        return 3;
    int exists = 0;
    Bytes nodeBytes;
    if (engine.call([&](CCrandleProxy& e) { return e.node_of(args.at(1)); }, exists, nodeBytes) != S_OK || !exists)
        return 4;
    CGraphNode node;
    if (!UTL::ObjectFromBytes(node, nodeBytes))
        return 5;
    testsupport::writeFile(args.at(2), node.key_text() + " " + std::to_string(node.level) + " " +
                                           std::to_string(node.element.m_nLinkState));
    // Reading engine objects leaves the process's own version alone.
    return GetSiteMapFileVersion() == 0 ? 0 : 6;
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

using enginetest::RunCommand;

class SiteQueriesOnBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        WriteFile(work / "index.html", "<html><body><a href=\"page.html\">page</a> <a href=\"missing.html\">x</a></body></html>");
        WriteFile(work / "page.html", "<html><body><a href=\"index.html\">home</a></body></html>");
        connection = sdbus::createSessionBusConnection();
        connection->enterEventLoopAsync();
    }

    // Scans the site through the bus and waits until the scan has completed.
    void scan(CCrandleClient& engine)
    {
        ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.StartScan(enginetest::LocalScanPlans(work.path())); }),
                  S_OK);
        ASSERT_EQ(bustest::WaitForScanStatus(engine, 3), 3) << "the scan did not complete";
    }

    std::string key(const std::string& relative) const
    {
        return normalizeUriText("file://" + (work.path() / relative).string(), false);
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus {testsupport::PrivateBus::Options{.otherUsers = true}};
    testsupport::TempDir work;
    std::unique_ptr<sdbus::IConnection> connection;
};

TEST_F(SiteQueriesOnBus, NodesRulesAndBrokenLinksTravelAsArchiveBytes)
{
    CCrandleClient engine(*connection);
    ASSERT_EQ(engine.status(), S_OK);
    scan(engine);

    // node_of: the node's archive, read back by the client's own copy of the class.
    int exists = 0;
    Bytes nodeBytes;
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.node_of(key("index.html")); }, exists, nodeBytes), S_OK);
    EXPECT_EQ(exists, 1);
    CGraphNode index;
    ASSERT_TRUE(UTL::ObjectFromBytes(index, nodeBytes));
    EXPECT_EQ(index.key_text(), key("index.html"));
    Bytes none {1};
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.node_of(key("nothing.html")); }, exists, none), S_OK);
    EXPECT_EQ(exists, 0);
    EXPECT_TRUE(none.empty());

    // The node goes back to the engine, which answers for its own node of that key.
    Bytes linkBytes;
    int any = 0;
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.has_broken_links(nodeBytes); }, linkBytes, any), S_OK);
    EXPECT_EQ(any, 1);
    CStringArray links;
    ASSERT_TRUE(UTL::ObjectFromBytes(links, linkBytes));
    ASSERT_EQ(links.m_texts.size(), 1u);
    EXPECT_NE(links.m_texts[0].find("missing.html"), std::string::npos);

    // Page rules in and out; an unknown type answers an empty list.
    CAssertionNodeList rules;
    auto rule = std::make_unique<CAssertionNode>();
    rule->m_sName = "site rule";
    rules.AddTail(std::move(rule));
    EXPECT_EQ(engine.call([&](CCrandleProxy& e) { return e.InitializeGlobalVettics(UTL::ObjectToBytes(rules)); }), S_OK);
    Bytes ruleBytes;
    ASSERT_EQ(engine.call([](CCrandleProxy& e) { return e.GetAssertions(2001, ""); }, ruleBytes), S_OK);
    CAssertionNodeList back;
    ASSERT_TRUE(UTL::ObjectFromBytes(back, ruleBytes));
    ASSERT_EQ(back.GetCount(), 1u);
    EXPECT_EQ(dynamic_cast<CAssertionNode&>(**back.begin()).m_sName, "site rule");
    ASSERT_EQ(engine.call([](CCrandleProxy& e) { return e.GetAssertions(1999, ""); }, ruleBytes), S_OK);
    ASSERT_TRUE(UTL::ObjectFromBytes(back, ruleBytes));
    EXPECT_TRUE(back.IsEmpty());

    // Bytes that hold no filter are refused; a code not known leaves the default value.
    int hasLinks = 5;
    EXPECT_EQ(engine.call([&](CCrandleProxy& e) { return e.has_outbound_links(key("index.html"), Bytes{1, 2}); },
                          hasLinks),
              E_INVALIDARG);
    int kind = 5;
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.LookUpExtensionType("zzz"); }, kind), S_FALSE);
    EXPECT_EQ(kind, 0);
    std::string home;
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.GetHomePage(); }, home), S_OK);
    EXPECT_EQ(home, "file://" + (work.path() / "index.html").string());
}

TEST_F(SiteQueriesOnBus, AClientProcessThatNeverReadAMapReadsTheNodesTheEngineHandsOut)
{
    CCrandleClient engine(*connection);
    ASSERT_EQ(engine.status(), S_OK);
    scan(engine);
    const std::string map = (work.path() / "site.vts").string();
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.SaveSiteMap(map); }), S_OK);

    const std::string out = (work.path() / "node").string();
    for (const char* page : {"index.html", "missing.html"}) {
        ASSERT_EQ(testsupport::runChild("fresh_node_reader", {map, key(page), out}), 0) << page;
        int found = 0;
        Bytes nodeBytes;
        ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.node_of(key(page)); }, found, nodeBytes), S_OK);
        CGraphNode node;
        ASSERT_TRUE(UTL::ObjectFromBytes(node, nodeBytes));
        EXPECT_EQ(testsupport::readFile(out), node.key_text() + " " + std::to_string(node.level) + " " +
                                                  std::to_string(node.element.m_nLinkState));
        EXPECT_EQ(node.key_text(), key(page));
    }
}

TEST_F(SiteQueriesOnBus, AQueryFromAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running a caller as another user needs root (runuser)";
    if (!std::filesystem::exists("/usr/sbin/runuser") && !std::filesystem::exists("/sbin/runuser"))
        GTEST_SKIP() << "runuser is not installed";
    CCrandleClient engine(*connection);
    ASSERT_EQ(engine.status(), S_OK);
    scan(engine);

    const std::string call = "dbus-send --bus=" + bus.address() + " --print-reply --dest=" + engine.serverName() + " " +
                             engine.objectPath() + " org.varlo.Crandle.ISite1Manager.node_of string:" +
                             key("index.html");
    // The same call from this user passes: the refusal is about the user alone.
    const auto [ownCode, ownOutput] = RunCommand(call);
    EXPECT_EQ(ownCode, 0) << ownOutput;
    EXPECT_NE(ownOutput.find("int32 1"), std::string::npos) << ownOutput;
    const auto [code, output] = RunCommand("runuser -u nobody -- " + call);
    EXPECT_NE(code, 0) << output;
    EXPECT_NE(output.find("AccessDenied"), std::string::npos) << output;
}

}  // namespace
