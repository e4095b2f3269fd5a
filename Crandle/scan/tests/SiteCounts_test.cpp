// The site totals and node queries of a finished scan of the hand-made end-to-end site
// match what is known of it, over HTTP and as a local folder.

#include "ScanTestSupport.h"

#include "E2eSite.h"
#include "Element.h"
#include "Filter.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "NginxPeer.h"
#include "SiteStatistics.h"
#include "Uri.h"
#include "VFile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace scantest;

std::vector<std::string> pathsOfList(const CGraphNodePtrList& list, const std::string& base)
{
    std::vector<std::string> urls;
    for (const CGraphNode* node : list)
        urls.push_back(node->element.m_pURI->fullOriginal);
    return pathsOf(urls, base);
}

class SiteCountsTest : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
};

TEST_F(SiteCountsTest, TheCountsOfAScannedSiteMatchItsKnownFacts)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    const testsupport::FixtureFacts facts = testsupport::e2eSite::facts();
    FinishedScan scan = runScan(planFor(peer.url(facts.startPage), 4));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    CSiteManager& manager = scan.session->manager();

    TSiteCounts counts {};
    ASSERT_TRUE(manager.site_counts(counts));
    std::set<std::string> pagesWithBrokenLinks;
    for (const auto& link : facts.brokenLinks)
        pagesWithBrokenLinks.insert(link.from);
    std::set<std::string> pagesWithBrokenAnchors;
    for (const auto& link : facts.brokenAnchors)
        pagesWithBrokenAnchors.insert(link.from);

    EXPECT_EQ(counts.m_kinds[kElementHtml], facts.pages.size());
    EXPECT_EQ(counts.m_kinds[kElementGif], facts.images.size());
    EXPECT_EQ(counts.m_broken_links, facts.brokenTargets().size());
    EXPECT_EQ(counts.m_broken_internal, facts.brokenTargets().size());
    EXPECT_EQ(counts.m_broken_external, 0u);
    EXPECT_EQ(counts.m_external, 0u);
    EXPECT_EQ(counts.m_pages_with_broken_links, pagesWithBrokenLinks.size());
    EXPECT_EQ(counts.m_broken_anchors, facts.brokenAnchors.size());
    EXPECT_EQ(counts.m_pages_with_broken_anchors, pagesWithBrokenAnchors.size());
    EXPECT_EQ(counts.m_pages_with_frames, 1u);  // frames.html
    EXPECT_EQ(counts.m_scan_status, CSiteManager::kComplete);
    EXPECT_EQ(counts.m_size_of_site, manager.GetTotalSiteSize());
    EXPECT_GT(counts.m_size_of_site, 0);
    EXPECT_STREQ(counts.m_server_type, CVFile::server_type().c_str());

    // The statistics take the same block.
    CSiteStatistics statistics;
    manager.fetch_site_properties(statistics);
    EXPECT_EQ(statistics.counts().m_broken_links, counts.m_broken_links);

    // Node tests: broken targets, a broken and a good anchored link, a page with no node.
    const std::string base = peer.baseUrl();
    EXPECT_EQ(manager.CheckLinkStatus(base + "/missing.html"), kLinkBroken);
    EXPECT_EQ(manager.CheckLinkStatus(base + "/about.html"), kLinkValid);
    EXPECT_EQ(manager.CheckLinkStatus(base + "/about.html#nosuch"), kLinkBroken);
    EXPECT_EQ(manager.CheckLinkStatus(base + "/about.html#team"), kLinkValid);
    EXPECT_EQ(manager.CheckLinkStatus(base + "/never-linked.html#x"), kLinkNotVerified);

    // index.html links to six internal targets and shows one image; its two anchored links
    // into about.html count as links of their own.
    EXPECT_EQ(manager.internal_link_count_of(base + "/index.html"), 6 + 1 + 2);
    EXPECT_EQ(manager.external_link_count_of(base + "/index.html"), 0);
    EXPECT_EQ(manager.internal_link_count_of(base + "/never-linked.html"), 0);

    CGraphNodePtrList moved;
    manager.moved_nodes_of(moved, CFilter(CFilter::kAnyState, CFilter::kAnyPlace));
    // The node answered 301 carries the address it was moved to.
    std::vector<std::string> redirected;
    for (const auto& link : facts.redirects)
        redirected.push_back(link.to);
    EXPECT_EQ(pathsOfList(moved, base), redirected);
}

TEST_F(SiteCountsTest, TheFolderSiteNamesItsOrphans)
{
    const std::string folder = testsupport::e2eSite::folder().string();
    FinishedScan scan = runScan(planFor(folder, 4));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    CSiteManager& manager = scan.session->manager();
    const std::string base = "file://" + folder;

    CGraphNodePtrList orphans;
    orphans.AddTail(nullptr);  // the list is emptied first
    manager.orphan_nodes_of(orphans, CFilter(CFilter::kAnyState, CFilter::kInternalOnly));
    const std::vector<std::string> paths = pathsOfList(orphans, base);
    EXPECT_TRUE(contains(paths, "/orphan.html"));
    EXPECT_TRUE(contains(paths, "/img/unused.gif"));
    for (const std::string& page : testsupport::e2eSite::facts().pages)
        EXPECT_FALSE(contains(paths, page)) << page;
    for (const CGraphNode* node : orphans)
        EXPECT_EQ(manager.IsAnOrphan(*node), 1) << node->key_text();
    EXPECT_EQ(manager.is_orphan_url(base + "/index.html"), 0);
    EXPECT_EQ(manager.is_orphan_url(base + "/no-such-file.html"), 0);

    TSiteCounts counts {};
    ASSERT_TRUE(manager.site_counts(counts));
    // Every file of the folder is a valid file of the site; the missing ones are broken.
    const testsupport::FixtureFacts facts = testsupport::e2eSite::facts();
    EXPECT_EQ(counts.m_all_files, facts.files.size());
    EXPECT_EQ(counts.m_broken_internal, facts.brokenTargets().size() + 1);  // and /old-page.html
}

}  // namespace
