// The views end to end: a client on a private bus scans the views' local site through the
// engine server and reads the views through the generated proxy; each list arrives as one
// array of structs, equal field by field to what an engine object in this process answers
// for the same site.

#include "BusTestSupport.h"
#include "EngineRegistration.h"
#include "ViewRecordStructs.h"
#include "ViewsTestSite.h"

#include "CrandleClient.h"
#include "PrivateBus.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

namespace {

using namespace viewstest;

class ViewsOnBus : public ScannedSite {
protected:
    void SetUp() override
    {
        // The engine object of this process scans the site as the server will.
        ScannedSite::SetUp();
        if (HasFatalFailure())
            return;
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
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
        ASSERT_EQ(bustest::WaitForScanStatus(*client, 3), 3) << "the scan did not complete";
    }

    testsupport::PrivateBus bus;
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
        EXPECT_EQ(sorted(children), sorted(viewstructs::ToBus(own)));
    }
}

}  // namespace
