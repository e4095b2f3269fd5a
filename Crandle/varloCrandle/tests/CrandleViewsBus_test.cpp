// The views end to end: a client on a private bus scans the views' local site through the
// engine server and reads the views through the generated proxy; each list arrives as one
// array of structs, equal field by field to what an engine object in this process answers
// for the same site.

#include "BusTestSupport.h"
#include "EngineRegistration.h"
#include "ViewRecordStructs.h"
#include "ViewsTestSite.h"

#include "CrandleClient.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "ObjectBytes.h"
#include "PrivateBus.h"
#include "com/bus/BusReplyLimit.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <optional>

namespace {

using namespace viewstest;

// Compares two engines that scan the same generated site: the in-process one inherited from the
// base fixture, and one in a server process reached through a client on a private bus. SetUp scans
// locally, starts the bus and the server, connects, sends the scan plan and returns once the
// remote scan has completed, because each test reads finished views. The tests then ask both
// engines the same question, convert the local answer with ToBus and compare. A derived fixture
// changes the server's reply limit by overriding replyLimit, which SetUp consults before the bus
// exists.
class ViewsOnBus : public ScannedSite {
protected:
    void SetUp() override
    {
        // The engine object of this process scans the site as the server will.
        ScannedSite::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // server would be started for a site that was never scanned.
        if (HasFatalFailure())
            return;
        // The server the bus starts reads the limit from the environment it inherits.
        if (const char* limit = replyLimit())
            limitSetting.emplace("VARLO_BUS_REPLY_LIMIT", limit);
        // Held in an optional so that it is built here; a plain member would be constructed before
        // SetUp could put the limit into the environment.
        bus.emplace();
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        // Joins whichever session bus is current, so it has to follow the start of the private
        // one.
        connection = sdbus::createSessionBusConnection();
        connection->enterEventLoopAsync();
        client = std::make_unique<CCrandleClient>(*connection);
        ASSERT_EQ(client->status(), S_OK);
        TStartupParameters params;
        params.start_URI = "file://" + (siteDir.path() / "index.html").string();
        params.site_root = "file://" + siteDir.path().string();
        params.home_page_type = TStartupParameters::kLocalSite;
        params.num_scanning_threads = 2;
        std::string plans;
        params.WriteXml(plans);
        ASSERT_EQ(client->call([&](CCrandleProxy& e) { return e.StartScan(plans); }), S_OK);
        // StartScan's S_OK does not mean the scan has ended; views read before status 3 could come
        // from a half-built graph.
        ASSERT_EQ(bustest::WaitForScanStatus(*client, 3), 3) << "the scan did not complete";
    }

    // The size in bytes past which the server refuses an answer; none: the protocol's.
    virtual const char* replyLimit() const { return nullptr; }

    // Members are destroyed in reverse order: the client goes before the connection it was built
    // on, then the bus, and the limit setting last. Keep this order of declaration.
    std::optional<testsupport::ScopedEnv> limitSetting;
    std::optional<testsupport::PrivateBus> bus;
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<CCrandleClient> client;
};

TEST_F(ViewsOnBus, TheFolderTreeArrivesOneLevelPerCall)
{
    for (const std::string& folder : SiteFolders()) {
        SCOPED_TRACE("folder '" + folder + "'");
        int count = 0;
        ASSERT_EQ(client->call([&](CCrandleProxy& e) { return e.GetNumTreeBranchChildren(treeKey(folder), 0); }, count),
                  S_OK);
        // The same count is passed to both engines below, so a count that is too low could shorten
        // both lists alike; this check against the site's own folder listing would show it.
        EXPECT_EQ(count, static_cast<int>(ChildrenOf(folder).size()));
        std::vector<viewstructs::FileViewInfo> children;
        ASSERT_EQ(client->call([&](CCrandleProxy& e) { return e.GetTreeBranchChildren(treeKey(folder), count); },
                               children),
                  S_OK);
        std::vector<tagFileViewInfo> own;
        ASSERT_EQ(engine.GetTreeBranchChildren(treeKey(folder), count, own), S_OK);
        // The two scans walked the same folders; the tree keeps the walk's order.
        auto sorted = [](auto structs) {
            std::sort(structs.begin(), structs.end());
            return structs;
        };
        // Sorting copies of both lists takes order out of the comparison, while a missing, extra
        // or altered row still fails it.
        EXPECT_EQ(sorted(children), sorted(viewstructs::ToBus(own)));
    }
}

class ViewsOnBusWithSmallReplies : public ViewsOnBus {
protected:
    // Must stay equal to the text returned below: the server gets the text, while the test
    // predicts with this number which answers are too large.
    static constexpr std::size_t kLimit = 400;
    const char* replyLimit() const override { return "400"; }
};

TEST_F(ViewsOnBusWithSmallReplies, AFolderTooLargeForOneMessageArrivesWholeBesideItAndTheServerGoesOnServing)
{
    const platform::com::bus::ReplyLimits limits {kLimit, kLimit};
    int beside = 0;
    int inMessage = 0;
    for (const std::string& folder : SiteFolders()) {
        SCOPED_TRACE("folder '" + folder + "'");
        std::vector<tagFileViewInfo> own;
        ASSERT_EQ(engine.GetTreeBranchChildren(treeKey(folder), 1000, own), S_OK);
        // Measures the result code together with the rows, not the rows alone. The prediction
        // comes from the local engine's answer, so it does not depend on what the server did.
        const bool fits = platform::com::bus::FitsReply(
            std::tuple<std::int32_t, std::vector<viewstructs::FileViewInfo>>(S_OK, viewstructs::ToBus(own)), limits);
        ++(fits ? inMessage : beside);
        // Starts with one blank row, so a call that left the vector untouched or appended to it
        // would fail the comparison, even for an empty folder.
        std::vector<viewstructs::FileViewInfo> children = {viewstructs::FileViewInfo()};
        ASSERT_EQ(
            client->call([&](CCrandleProxy& e) { return e.GetTreeBranchChildren(treeKey(folder), 1000); }, children),
            S_OK);
        auto sorted = [](auto structs) {
            std::sort(structs.begin(), structs.end());
            return structs;
        };
        EXPECT_EQ(sorted(children), sorted(viewstructs::ToBus(own)));
        // The server still answers ordinary calls in between.
        int status = 0;
        ASSERT_EQ(client->call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status), S_OK);
        EXPECT_EQ(status, 3);
    }
    // The site has folders on both sides of the limit.
    EXPECT_GT(beside, 0);
    EXPECT_GT(inMessage, 0);
}

TEST_F(ViewsOnBus, NodeListsArriveAsOneArrayOfStructs)
{
    const std::string home = key("index.html");
    struct Case {
        int type;
        std::string listKey;
    };
    for (const Case& c : {Case{303, home}, Case{200, key("page.html")}, Case{309, ""}, Case{200, key("page.html") + "#sec"}}) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.listKey);
        int count = 0;
        ASSERT_EQ(client->call([&](CCrandleProxy& e) { return e.GetNumberNodesForURI(c.type, c.listKey, 2, 2); }, count),
                  S_OK);
        std::vector<viewstructs::PageViewInfo> rows;
        ASSERT_EQ(client->call([&](CCrandleProxy& e) { return e.GetNodesForURI(c.type, c.listKey, 2, 2, 0, 100); }, rows),
                  S_OK);
        std::vector<tagPageViewInfo> own;
        ASSERT_EQ(engine.GetNodesForURI(c.type, c.listKey, 2, 2, 0, 100, own), S_OK);
        // Unlike the folder tree, these rows are compared unsorted, so their order must match too.
        EXPECT_EQ(rows, viewstructs::ToBus(own));
        // Two empty lists would also be equal; the window check below needs at least one row as
        // well.
        EXPECT_FALSE(rows.empty());
        // A later window of the same list.
        ASSERT_EQ(client->call([&](CCrandleProxy& e) { return e.GetNodesForURI(c.type, c.listKey, 2, 2, 1, 100); }, rows),
                  S_OK);
        // Starting at row 1 drops exactly the first row: 4 rows become 3. This holds only while
        // the list has at most 100 rows, since beyond that both windows would be full.
        EXPECT_EQ(rows.size(), own.size() - 1);
    }

    viewstructs::PageViewInfo page;
    ASSERT_EQ(client->call([&](CCrandleProxy& e) { return e.GetIndividualNodeInfo(home); }, page), S_OK);
    tagPageViewInfo ownPage;
    ASSERT_EQ(engine.GetIndividualNodeInfo(home, ownPage), S_OK);
    EXPECT_EQ(page, viewstructs::ToBus(ownPage));

    int count = 0;
    std::vector<viewstructs::ChildNodeInfo> children;
    ASSERT_EQ(client->call([&](CCrandleProxy& e) { return e.GetOutBoundInternalLinks(home, 10); }, count, children),
              S_OK);
    // The call allowed up to 10 links, so 3 is the real number and not a cut-off.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(children.size(), 3u);

    // NodesOf: the list as archive bytes, read back by the client's own node classes.
    std::vector<std::uint8_t> nodeBytes;
    std::vector<std::uint8_t> statusBytes;
    ASSERT_EQ(client->call([&](CCrandleProxy& e) { return e.NodesOf(309, "", {}); }, nodeBytes, statusBytes), S_OK);
    CGraphNodePtrList nodes;
    ASSERT_TRUE(UTL::ObjectFromBytes(nodes, nodeBytes));
    std::vector<tagPageViewInfo> all;
    ASSERT_EQ(engine.GetNodesForURI(309, "", 2, 2, 0, 100, all), S_OK);
    EXPECT_EQ(nodes.GetCount(), all.size());
    // The list holds pointers, so the nodes created by reading the bytes are deleted here.
    CObList_DeleteAll(nodes);
    EXPECT_EQ(client->call([&](CCrandleProxy& e) { return e.NodesOf(304, home, {}); }, nodeBytes, statusBytes), S_FALSE);
    // The buffer still held the bytes of the 309 list, so this shows that an S_FALSE answer
    // empties it.
    EXPECT_TRUE(nodeBytes.empty());
}

TEST_F(ViewsOnBus, FileAndPropertyViewsArriveAsStructsAndTexts)
{
    const std::string index = "file://" + (siteDir.path() / "index.html").string();
    tagFileProperties own;
    ASSERT_EQ(engine.GetPropertiesForPath(index, own), S_OK);
    viewstructs::FileProperties properties;
    ASSERT_EQ(client->call([&](CCrandleProxy& e) { return e.GetPropertiesForPath(index); }, properties), S_OK);
    EXPECT_EQ(properties, viewstructs::ToBus(own));
    EXPECT_EQ(client->call([&](CCrandleProxy& e) { return e.GetPropertiesForPath(index + ".gone"); }, properties),
              E_FAIL);

    viewstructs::UriInfo siteRoot;
    viewstructs::UriInfo root;
    viewstructs::UriInfo startPage;
    ASSERT_EQ(client->call([](CCrandleProxy& e) { return e.GetURIs(); }, siteRoot, root, startPage), S_OK);
    EXPECT_EQ(startPage.get<1>(), index);

    std::string source;
    ASSERT_EQ(client->call([&](CCrandleProxy& e) { return e.GetSourceForFile(index); }, source), S_OK);
    // Relies on index.html being the first entry of SiteFiles().
    EXPECT_EQ(source, PageText(SiteFiles().front()));

    std::string shortText;
    std::string longText;
    ASSERT_EQ(client->call([&](CCrandleProxy& e) { return e.GenerateMorvaneDefectInfo(index); }, shortText, longText),
              S_OK);
    EXPECT_EQ(shortText, "Page has broken links");
}

}  // namespace
