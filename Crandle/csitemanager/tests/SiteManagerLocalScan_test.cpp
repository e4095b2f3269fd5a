#include <gtest/gtest.h>

#include "../../MasterExpander/tests/CrawlTestSupport.h"

#include "Element.h"
#include "Expander.h"
#include "FolderSiteScan.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "SiteManager.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "UndoFolders.h"
#include "UriFactory.h"

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace crawltest;

namespace {

// A scan of a folder of local files by the engine's own crawl workers.
class LocalScanTest : public FolderScanTest {
protected:
    LocalScanTest() : FolderScanTest(3) {}

    void page(const std::string& name, const std::vector<std::string>& links)
    {
        std::string html = "<html><head><title>" + name + "</title></head><body>";
        for (const std::string& link : links)
            html += "<a href=\"" + link + "\">" + link + "</a>\n";
        testsupport::writeFile(dir.path() / name, html + "</body></html>");
    }

    CError start(bool cancelled = false)
    {
        makeManager();
        manager->m_bCancelled = cancelled ? 1 : 0;
        return startScan();
    }

    int linkStateOf(const std::string& name)
    {
        const std::unique_ptr<CUri> uri = createURIObject(root + "/" + name);
        CElement element(*uri, manager.get());
        int found = 0;
        CGraphNode* node = manager->link_graph().node_of(element.key(), found);
        return node ? node->element.m_nLinkState : -1;
    }

};

TEST_F(LocalScanTest, AFolderSiteIsScannedToTheEndWithItsEventsInOrder)
{
    page("index.html", {"a.html", "b.html", "missing.html"});
    page("a.html", {"b.html", "index.html"});
    page("b.html", {"a.html"});
    const CError error = start();
    ASSERT_FALSE(error.is_error()) << error.name_of() << " " << error.text4_of();
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));

    EXPECT_EQ(manager->state(), CSiteManager::kComplete);
    EXPECT_EQ(manager->scan_status(), CSiteManager::kComplete);
    EXPECT_EQ(linkStateOf("index.html"), kLinkValid);
    EXPECT_EQ(linkStateOf("a.html"), kLinkValid);
    EXPECT_EQ(linkStateOf("b.html"), kLinkValid);
    EXPECT_EQ(linkStateOf("missing.html"), kLinkBroken);
    EXPECT_EQ(manager->links_left_of(), 0);

    const std::vector<int> events = engine.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), EVENT_SCAN_STARTED), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), EVENT_SCAN_COMPLETE), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), EVENT_START_FAILED), 0);
    EXPECT_LT(std::find(events.begin(), events.end(), EVENT_SCAN_STARTED) - events.begin(),
              std::find(events.begin(), events.end(), EVENT_SCAN_COMPLETE) - events.begin());
}

// A manager whose graph is left to the end of the process still ends what outlives it: the
// crawl's threads and the files of its temporary work folder.
TEST_F(LocalScanTest, AManagerLeavingItsGraphToTheProcessExitStillEndsItsThreadsAndTempFiles)
{
    page("index.html", {"a.html", "b.html"});
    page("a.html", {"index.html"});
    page("b.html", {"a.html"});
    ASSERT_FALSE(start().is_error());
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE));
    EXPECT_EQ(linkStateOf("b.html"), kLinkValid);
    const std::filesystem::path leftover = std::filesystem::path(GetUndoFolder()) / "leftover.html";
    std::filesystem::create_directories(leftover.parent_path());
    testsupport::writeFile(leftover, "<html></html>");
    ASSERT_GT(CExpander::liveCount(), 0);

    manager->leave_graph_to_process_exit();
    manager.reset();
    EXPECT_EQ(CExpander::liveCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST_F(LocalScanTest, AStartPageOutsideTheFolderFailsOnce)
{
    page("index.html", {});
    params.start_URI = "file:///elsewhere/index.html";
    const CError error = start();
    EXPECT_TRUE(error.is_error());
    EXPECT_EQ(manager->state(), CSiteManager::kInitializing);
    EXPECT_EQ(engine.events(), std::vector<int> {EVENT_START_FAILED});
}

TEST_F(LocalScanTest, ACancelledWalkEndsTheStartWithError72AndNoEvent)
{
    page("index.html", {"a.html"});
    page("a.html", {});
    const CError error = start(true);
    EXPECT_EQ(error.code_of(), 72);
    EXPECT_EQ(manager->state(), CSiteManager::kInitializing);
    const std::vector<int> events = engine.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), EVENT_SCAN_STARTED), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), EVENT_START_FAILED), 0);
}

TEST_F(LocalScanTest, StopPauseAndResumeFromAnotherThreadNeverHang)
{
    // A chain of pages, each linking the next, so that the crawl runs a while.
    constexpr int kPages = 120;
    page("index.html", {"p0.html"});
    for (int i = 0; i < kPages; ++i)
        page("p" + std::to_string(i) + ".html", {"p" + std::to_string(i + 1) + ".html", "index.html"});
    ASSERT_FALSE(start().is_error());

    int completesBeforeLastResume = 0;
    std::thread controller([&] {
        for (int round = 0; round < 30; ++round) {
            if (round % 5 == 0)
                manager->stop_scan();
            else
                manager->pause_scan();
            EXPECT_NE(manager->state(), CSiteManager::kScanning) << round;
            // The crawl is paused here, so no completion is under way.
            completesBeforeLastResume = engine.count(EVENT_SCAN_COMPLETE);
            manager->resume_scan();
        }
    });
    controller.join();
    // Resumed scans may complete more than once. A crawl that completed before the last
    // pause still shows complete until the master takes the last resume and runs it to the
    // end again, so only a completion after that resume ends the wait.
    ASSERT_TRUE(engine.waitForEvent(EVENT_SCAN_COMPLETE, completesBeforeLastResume + 1));
    ASSERT_EQ(manager->state(), CSiteManager::kComplete);
    EXPECT_EQ(manager->links_left_of(), 0);
    // No page was lost to a pause: every one was fetched after all.
    for (int i = 0; i < kPages; ++i)
        EXPECT_EQ(linkStateOf("p" + std::to_string(i) + ".html"), kLinkValid) << i;
    EXPECT_EQ(linkStateOf("p" + std::to_string(kPages) + ".html"), kLinkBroken);
}

}  // namespace
