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

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace scantest;

std::vector<std::string> pathsOfList(const CGraphNodePtrList& list, const std::string& base)
{
    std::vector<std::string> urls;
    for (const CGraphNode* node : list)
        urls.push_back(node->element.m_pURI->fullOriginal());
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

    // The pages and images reached, and no other kind of file.
    for (int kind = 0; kind < 47; ++kind) {
        const std::size_t expected = kind == kElementHtml ? facts.pages.size()
                                     : kind == kElementGif ? facts.images.size()
                                                           : 0;
        EXPECT_EQ(counts.m_kinds[kind], expected) << "kind " << kind;
    }
    EXPECT_EQ(counts.m_all_files, facts.pages.size() + facts.images.size());
    // The page robots.txt keeps out and the address moved away are never verified themselves.
    EXPECT_EQ(counts.m_not_verified, facts.excluded.size() + facts.redirects.size());
    EXPECT_EQ(counts.m_broken_links, facts.brokenTargets().size());
    EXPECT_EQ(counts.m_broken_internal, facts.brokenTargets().size());
    EXPECT_EQ(counts.m_broken_external, 0u);
    EXPECT_EQ(counts.m_external, 0u);
    // A page with broken links is one holding a broken link or a broken anchor, as the
    // report of such pages lists them.
    std::set<std::string> pagesWithEither = pagesWithBrokenLinks;
    pagesWithEither.insert(pagesWithBrokenAnchors.begin(), pagesWithBrokenAnchors.end());
    EXPECT_EQ(counts.m_pages_with_broken_links, pagesWithEither.size());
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
    // Every file of the folder by its kind, all others none.
    std::array<std::uint32_t, 47> kinds {};
    for (const std::string& file : facts.files)
        kinds[file.ends_with(".html") ? kElementHtml : file.ends_with(".gif") ? kElementGif : kElementText] += 1;
    for (int kind = 0; kind < 47; ++kind)
        EXPECT_EQ(counts.m_kinds[kind], kinds[kind]) << "kind " << kind;
    EXPECT_EQ(counts.m_external, 0u);
    EXPECT_EQ(counts.m_not_verified, 0u);

    // Only files no page links to are orphans: the orphan page, the unused image and
    // robots.txt, which nothing links to in a folder.
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()),
              (std::set<std::string> {"/img/unused.gif", "/orphan.html", "/robots.txt"}));

    // Slow pages: frames.html with its two frames and their banner (302 + 202 + 35 + 267
    // bytes, 0.35 s) and index.html with its logo (654 + 35 bytes, 0.30 s) need more than a
    // quarter of a second on the slow line; every other page with its objects stays below
    // 576 bytes. Missing pages have no size.
    CGraphNodePtrList candidates;
    manager.possible_slow_nodes_of(candidates, CFilter(CFilter::kAnyState, CFilter::kInternalOnly));
    std::set<std::string> slow;
    for (const CGraphNode* node : candidates) {
        double seconds = 0;
        if (manager.is_slow_page(node->key_text(), 0.25, seconds))
            slow.insert(node->key_text().substr(folder.size()));
    }
    EXPECT_EQ(slow, (std::set<std::string> {"/frames.html", "/index.html"}));
}

}  // namespace
