/*
 * Checks the questions a manager answers about a site: sizes, times, counts, orphans, node lists,
 * rule states and tree branches. Most tests insert finished nodes straight into the link graph,
 * join them with links, and then query the manager by key text. The manager and the graph
 * reference share the same nodes, so a change made to a node after insertion shows in the next
 * query. Some answers also depend on the manager's state or on averages that must be computed
 * first, so the order of calls inside a test matters.
 */
#include <gtest/gtest.h>

#include "Element.h"
#include "Filter.h"
#include "GraphNodePtrList.h"
#include "SiteStatistics.h"
#include "GraphNode.h"
#include "HelperSwitches.h"
#include "LinkGraph.h"
#include "SiteManager.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "UriFactory.h"
#include "VFile.h"
#include "AssertionNode.h"

#include <memory>
#include <string>

namespace {

// A finished site built by hand in a manager's graph: nodes with lengths and their links.
class SiteQueriesTest : public ::testing::Test {
protected:
    // Gives a node as a completed scan would leave it: done, valid and internal. Tests that need a
    // broken, external or alias node change it after this call, since these settings would
    // overwrite an earlier change.
    CGraphNode* node(const std::string& url, std::int32_t length, std::int32_t kind = kElementHtml)
    {
        const std::unique_ptr<CUri> uri = createURIObject(url);
        CElement element(*uri, &manager);
        CError error;
        CGraphNode* n = manager.link_graph().insert(element, error, false);
        EXPECT_NE(n, nullptr) << url;
        n->status = CGraphNode::kDone;
        n->element.set_kind(kind);
        n->element.set_link_state(kLinkValid);
        n->element.m_lLength = length;
        n->element.set_external(0);
        return n;
    }
    static std::string key(CGraphNode* n) { return n->key_text(); }

    // The order of these members matters. The manager receives pointers to legacy and params, and
    // graph refers into the manager, so each must be built after what it uses and is destroyed
    // before it.
    testsupport::IsolatedEnvironment environment;
    CStartupParms legacy;
    TStartupParameters params;
    CSiteManager manager {nullptr, &legacy, &params};
    CLinkGraph& graph = manager.link_graph();
};

// The sum is 1550. The second link to a.gif adds nothing, and the style sheet counts although it
// is joined by an outbound link, as other.html is.
TEST_F(SiteQueriesTest, TotalSizeCountsContainedObjectsAndStyleSheetsOnce)
{
    CGraphNode* page = node("http://site.example/page.html", 1000);
    CGraphNode* image1 = node("http://site.example/a.gif", 200, kElementGif);
    CGraphNode* image2 = node("http://site.example/b.gif", 300, kElementGif);
    CGraphNode* style = node("http://site.example/s.css", 50, kElementStyleSheet);
    CGraphNode* other = node("http://site.example/other.html", 7000);
    graph.add_contained_link(page, image1, "");
    graph.add_contained_link(page, image2, "");
    graph.add_contained_link(page, image1, "");  // the same image twice
    graph.add_outbound_link(page, style);
    graph.add_outbound_link(page, other);        // a page link adds nothing
    EXPECT_EQ(manager.total_size_of(key(page)), 1000 + 200 + 300 + 50);
    // An unknown key gives -1, which keeps it apart from a page of size 0.
    EXPECT_EQ(manager.total_size_of("http://site.example/none.html"), -1);
}

// Each page frames the other, so following frames without remembering visited pages would never
// end. Both sums are 120; the 3 bytes of the image that b contains enter neither.
TEST_F(SiteQueriesTest, TotalSizeEndsForPagesThatFrameEachOther)
{
    CGraphNode* a = node("http://site.example/a.html", 100);
    CGraphNode* b = node("http://site.example/b.html", 20);
    CGraphNode* image = node("http://site.example/i.gif", 3, kElementGif);
    graph.add_frame_link(a, b);
    graph.add_frame_link(b, a);
    graph.add_contained_link(b, image, "");
    // a, then its frame b; b's frame leads back to a, which is not counted again.
    EXPECT_EQ(manager.total_size_of(key(a)), 100 + 20);
    EXPECT_EQ(manager.total_size_of(key(b)), 20 + 100);
}

TEST_F(SiteQueriesTest, AveragesNeverDivideByZero)
{
    struct Case {
        double bytes;
        std::int32_t readMs;
        std::int32_t requestMs;
        std::int32_t timed;
        float read;
        float request;
    };
    // In the last row 4096 bytes are 4 kilobytes read in 8 s, so 2 s per kilobyte, and 6 s over 3
    // timed requests give 2 s each. In the row before it, less than a second of reading leaves
    // both averages at 0, although two requests were timed.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},              // empty site
        {0, 5000, 3000, 2, 0, 1.5f},     // no bytes
        {2048, 4000, 3000, 0, 2, 0},     // no timed requests
        {2048, 999, 3000, 2, 0, 0},      // under a second of reading
        {4096, 8000, 6000, 3, 2, 2},
    };
    for (const Case& c : cases) {
        // The totals are cleared for each row because add_totals adds to what is there.
        graph.m_Totals = CLinkGraph::Totals {};
        graph.add_totals(c.bytes, 1, c.readMs, c.requestMs, c.timed);
        manager.compute_average_times();
        EXPECT_FLOAT_EQ(manager.get_average_read_time(), c.read) << c.bytes << " " << c.readMs;
        EXPECT_FLOAT_EQ(manager.get_average_request_time(), c.request) << c.bytes << " " << c.readMs;
    }
}

TEST_F(SiteQueriesTest, CurrentFileLinksLeftAndLevels)
{
    manager.set_current_file("http://site.example/x.html");
    std::string current;
    manager.current_file_of(current);
    EXPECT_EQ(current, "http://site.example/x.html");
    CGraphNode* page = node("http://site.example/q.html", 1);
    // The pushed link is what links_left_of counts as still to be done.
    graph.push_unknown_link(page, true);
    EXPECT_EQ(manager.links_left_of(), 1);
    EXPECT_EQ(manager.count_new_level(), 1);
    EXPECT_EQ(manager.current_level_of(), 1);
}

TEST_F(SiteQueriesTest, SiteTextsAreNormalised)
{
    // Letter case is switched off first, as the expected root is in small letters. The root also
    // gets forward slashes and loses its trailing separator, and the site string loses its final
    // slash.
    SetUrlCaseSensitive(0);
    manager.set_site_root("C:\\Site\\Root\\");
    EXPECT_EQ(manager.site_root_of(), "c:/site/root");
    manager.set_site_string("http://Site.Example/");
    EXPECT_EQ(manager.site_string_of(), "http://site.example");
}

}  // namespace

namespace {

// The image's 304 bytes are added to the page's 2000. The result is exactly 1.0 s, and a limit of
// 1.0 does not make the page slow: the time must exceed the limit.
TEST_F(SiteQueriesTest, SlowPagesAreJudgedByTheWholePageSize)
{
    CGraphNode* page = node("http://site.example/page.html", 2000);
    CGraphNode* image = node("http://site.example/a.gif", 304, kElementGif);
    graph.add_contained_link(page, image, "");
    double seconds = 0;
    EXPECT_FALSE(manager.is_slow_page(key(page), 1.0, seconds));
    EXPECT_DOUBLE_EQ(seconds, 1.0);  // 2304 bytes
    EXPECT_TRUE(manager.is_slow_page(key(page), 0.5, seconds));
    // An unknown page is not slow even with a limit of 0, and its negative time tells the caller
    // that there was nothing to measure.
    EXPECT_FALSE(manager.is_slow_page("http://site.example/none.html", 0.0, seconds));
    EXPECT_LT(seconds, 0);
}

TEST_F(SiteQueriesTest, AnEmptyOrBusySiteAnswersEmptyQueries)
{
    TSiteCounts counts {};
    // A value other than zero is planted so that the next check shows the record being cleared,
    // not merely left alone.
    counts.m_all_files = 99;
    // Never scanned: a zeroed record.
    EXPECT_TRUE(manager.site_counts(counts));
    EXPECT_EQ(counts.m_all_files, 0u);
    // A loaded map without nodes: zero counts, no failure.
    manager.set_state(CSiteManager::kMapLoaded);
    EXPECT_TRUE(manager.site_counts(counts));
    EXPECT_EQ(counts.m_internal + counts.m_external + counts.m_broken_links, 0u);
    EXPECT_EQ(counts.m_size_of_site, 0);
    // While a scan runs the record is left as it is.
    manager.set_state(CSiteManager::kScanning);
    // The 7 must survive, together with the false result: a caller that ignores the result keeps
    // its old figures during a scan.
    counts.m_all_files = 7;
    EXPECT_FALSE(manager.site_counts(counts));
    EXPECT_EQ(counts.m_all_files, 7u);
    manager.set_state(CSiteManager::kComplete);

    // A link that is not in the graph reads as not verified, with or without a fragment, and not
    // as broken.
    EXPECT_EQ(manager.CheckLinkStatus("http://site.example/page.html"), kLinkNotVerified);
    EXPECT_EQ(manager.CheckLinkStatus("http://site.example/page.html#top"), kLinkNotVerified);
    EXPECT_EQ(manager.is_orphan_url("http://site.example/page.html"), 0);
    EXPECT_EQ(manager.internal_link_count_of("http://site.example/page.html"), 0);
    CGraphNodePtrList list;
    // The null entry is there to be removed; the query must empty the list even when it finds no
    // nodes.
    list.AddTail(nullptr);
    manager.orphan_nodes_of(list, CFilter(CFilter::kAnyState, CFilter::kAnyPlace));
    EXPECT_TRUE(list.IsEmpty());
    manager.all_nodes_of(list, CFilter(CFilter::kAnyState, CFilter::kAnyPlace), false);
    EXPECT_TRUE(list.IsEmpty());
    manager.compute_average_times();
    EXPECT_EQ(manager.get_average_read_time(), 0);
}

// Four of the five nodes are internal: page, image, missing and later. Only page and image are
// valid as well, which gives 2 files.
TEST_F(SiteQueriesTest, CountsSortNodesByPlaceStateAndKind)
{
    CGraphNode* page = node("http://site.example/page.html", 100);
    page->element.m_nFlags = 0x01 | 0x08;  // a form and a script
    CGraphNode* image = node("http://site.example/a.gif", 10, kElementGif);
    CGraphNode* missing = node("http://site.example/missing.html", 0);
    missing->element.set_link_state(kLinkBroken);
    CGraphNode* away = node("http://other.example/", 0);
    away->element.set_external(1);
    away->element.set_link_state(kLinkBroken);
    CGraphNode* pending = node("http://site.example/later.html", 0);
    pending->element.set_link_state(kLinkNotVerified);
    graph.add_contained_link(page, image, "");
    graph.add_outbound_link(page, missing);
    graph.add_outbound_link(page, away);
    // The state must be set before counting, because a manager that never scanned answers with a
    // zeroed record.
    manager.set_state(CSiteManager::kComplete);

    TSiteCounts counts {};
    ASSERT_TRUE(manager.site_counts(counts));
    EXPECT_EQ(counts.m_internal, 4u);
    EXPECT_EQ(counts.m_external, 1u);
    EXPECT_EQ(counts.m_all_files, 2u);
    EXPECT_EQ(counts.m_broken_links, 2u);
    EXPECT_EQ(counts.m_broken_internal, 1u);
    EXPECT_EQ(counts.m_broken_external, 1u);
    // The page links to two broken targets but counts as one page.
    EXPECT_EQ(counts.m_pages_with_broken_links, 1u);
    EXPECT_EQ(counts.m_not_verified, 1u);
    // The missing, external and unverified nodes were also made as HTML, yet only the valid
    // internal page enters the count by kind.
    EXPECT_EQ(counts.m_kinds[kElementHtml], 1u);
    EXPECT_EQ(counts.m_kinds[kElementGif], 1u);
    EXPECT_EQ(counts.m_pages_with_forms, 1u);
    EXPECT_EQ(counts.m_pages_with_java_script, 1u);
    EXPECT_EQ(counts.m_pages_with_activecontent, 1u);
    EXPECT_EQ(counts.m_pages_with_frames, 0u);
    // Links are counted by the place of their target, whatever its state: the image and the broken
    // missing.html are internal, other.example is external.
    EXPECT_EQ(manager.internal_link_count_of(key(page)), 2);
    EXPECT_EQ(manager.external_link_count_of(key(page)), 1);
}

}  // namespace

namespace {

TEST_F(SiteQueriesTest, TheOrphanTestLeavesOutReachedIgnoredAndInvalidNodes)
{
    // Each case starts as a valid, internal, finished node with no links to it, which is an
    // orphan; change then takes away one of those conditions. The lambdas capture nothing, so they
    // convert to plain function pointers.
    struct Case {
        const char* url;
        void (*change)(CGraphNode&);
        int orphan;
    };
    const Case cases[] = {
        {"http://site.example/lost.html", [](CGraphNode&) {}, 1},
        {"http://site.example/ignored.html", [](CGraphNode&) {}, 0},
        {"http://site.example/reached.html", [](CGraphNode& n) { n.level = 1; }, 0},
        {"http://site.example/broken.html", [](CGraphNode& n) { n.element.set_link_state(kLinkBroken); }, 0},
        {"http://site.example/away.html", [](CGraphNode& n) { n.element.set_external(1); }, 0},
        {"http://site.example/alias.html", [](CGraphNode& n) { n.status = CGraphNode::kAlias; }, 0},
    };
    // Set after the manager was built; the expected 0 for ignored.html relies on the manager
    // reading the list from params when asked.
    params.orphans_to_ignore = {"http://site.example/ignored.html"};
    for (const Case& c : cases) {
        CGraphNode* n = node(c.url, 10);
        c.change(*n);
        EXPECT_EQ(manager.IsAnOrphan(*n), c.orphan) << c.url;
        EXPECT_EQ(manager.is_orphan_url(key(n)), c.orphan) << c.url;
    }
    CGraphNodePtrList list;
    manager.orphan_nodes_not_ignored_of(list, CFilter(CFilter::kAnyState, CFilter::kAnyPlace));
    ASSERT_EQ(list.GetCount(), 1u);
    // Asking for the same address again gives a node with the same key, so keys are compared here
    // and not pointers.
    EXPECT_EQ(key(*list.begin()), key(node("http://site.example/lost.html", 10)));
}

TEST_F(SiteQueriesTest, ListsAreEmptiedFirstExceptTheDeploymentList)
{
    CGraphNode* page = node("http://site.example/page.html", 10);
    CGraphNode* other = node("http://site.example/other.html", 10);
    CGraphNode* image = node("http://site.example/a.gif", 10, kElementGif);
    graph.add_outbound_link(page, other);
    graph.add_contained_link(page, image, "");
    page->element.m_nDeployMark = 1;
    const CFilter any(CFilter::kAnyState, CFilter::kAnyPlace);
    CError error;

    // The list starts with one entry. A count of 2 after the first query shows that it was
    // emptied, as appending would give 3. The outbound node comes before the contained one.
    CGraphNodePtrList list;
    list.AddTail(other);
    manager.outbound_and_contained_nodes_of(list, key(page), error, any);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(*list.begin(), other);
    manager.contained_nodes_of(list, key(page), error, any);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(*list.begin(), image);
    // This query appends: the image from the call before stays, and the marked page joins it.
    manager.marked_for_deploy_nodes_of(list);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_FALSE(error.is_error());
    // With an unknown key the list is still emptied, and error is set. The same error object had
    // stayed clear through the earlier queries.
    manager.outbound_nodes_of(list, "http://site.example/none.html", error, any);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(error.is_error());
}

TEST_F(SiteQueriesTest, AnElementIsFoundByItsLoweredPathThenAsGiven)
{
    CGraphNode* page = node("http://site.example/page.html", 42);
    CElement element;
    CError error;
    // Only the path is put in capitals, so the stored key does not match the text as given and the
    // lookup must succeed through the lowered form.
    std::string upper = key(page);
    upper.replace(upper.find("page"), 4, "PAGE");
    ASSERT_TRUE(manager.element_of(upper, element, error));
    EXPECT_EQ(element.m_lLength, 42);
    EXPECT_FALSE(manager.element_of("http://site.example/none.html", element, error));
    EXPECT_EQ(error.code_of(), CError::KEY_NOT_FOUND);
}

}  // namespace

TEST_F(SiteQueriesTest, DownloadTimeAddsTheLastRequestEachObjectAndEachKilobyte)
{
    CGraphNode* page = node("http://site.example/timed.html", 2048);
    graph.add_contained_link(page, node("http://site.example/timed.gif", 1024, kElementGif), "");
    // 8 s for 4 kilobytes and 6 s for 3 requests; compute_average_times must run before these
    // reach the estimate.
    graph.add_totals(4096, 3, 8000, 6000, 3);  // 2 s per kilobyte, 2 s per request
    manager.compute_average_times();
    // The manager's own fetch settings hold its scan's times and server type.
    CFetchContext::Binding fetch(manager.fetch_context());
    // The static getters name no manager, so the binding above has to be in place before they are
    // read. The time is in milliseconds and is turned into seconds. Both averages enter the
    // estimate at half weight, so the page and its image add 2 + 3 = 5 s to it.
    const double last = CVFile::last_request_time() * 0.001;
    // Two requests (the page and its image), three kilobytes.
    EXPECT_FLOAT_EQ(manager.actual_download_time_of(key(page)), static_cast<float>(last + 0.5 * 2 * 2 + 0.5 * 2 * 3));
    // A key without node counts one request and the size -1.
    EXPECT_FLOAT_EQ(manager.actual_download_time_of("http://site.example/none.html"),
                    static_cast<float>(last + 0.5 * 2 * 1 - 0.5 * 2 / 1024.0));
    EXPECT_EQ(GetServerTypeString(), CVFile::server_type());
}

TEST_F(SiteQueriesTest, RuleStatesAndTheNodesWithFailedRules)
{
    // Makes a node whose rules already carry the given states, so no page text has to be checked.
    const auto withRules = [&](const std::string& url, std::vector<std::int32_t> states) {
        CGraphNode* n = node(url, 1);
        for (const std::int32_t state : states) {
            auto rule = std::make_unique<CAssertionNode>();
            rule->m_nStatus = state;
            n->page_rules_to_edit().AddTail(std::move(rule));
        }
        return n;
    };
    CGraphNode* none = withRules("http://site.example/none.html", {});
    // One failed rule decides the node's state, whatever the others say. Without a failure, one
    // rule not yet evaluated outweighs those that passed, as open.html shows.
    CGraphNode* failed = withRules("http://site.example/failed.html",
                                   {CAssertionNode::kPassed, CAssertionNode::kFailed, CAssertionNode::kNotEvaluated});
    CGraphNode* passed = withRules("http://site.example/passed.html", {CAssertionNode::kPassed});
    CGraphNode* open = withRules("http://site.example/open.html", {CAssertionNode::kPassed, CAssertionNode::kNotEvaluated});
    CGraphNode* alias = node("http://site.example/alias.html", 1);
    alias->status = CGraphNode::kAlias;
    // The alias has no rules of its own and answers with the state of its target.
    alias->set_alias_target(key(failed));

    EXPECT_EQ(manager.has_failed_assertions(key(none)), CLinkGraph::kNoRules);
    EXPECT_EQ(manager.has_failed_assertions(key(failed)), CLinkGraph::kRuleFailed);
    EXPECT_EQ(manager.has_failed_assertions(key(passed)), CLinkGraph::kRulesPassed);
    EXPECT_EQ(manager.has_failed_assertions(key(open)), CLinkGraph::kRuleNotEvaluated);
    EXPECT_EQ(manager.has_failed_assertions(key(alias)), CLinkGraph::kRuleFailed);
    EXPECT_EQ(manager.has_failed_assertions("http://site.example/unknown.html"), CLinkGraph::kNoRules);

    CGraphNodePtrList list;
    list.AddTail(passed);  // emptied first
    manager.nodes_with_failed_assertions_of(list);
    // The alias reports a failed rule when asked, but the list holds only the node that owns the
    // rule.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead(), failed);
}

TEST_F(SiteQueriesTest, TreeBranchesCountTheirChildren)
{
    for (const char* url : {"http://site.example/docs/a.html", "http://site.example/docs/b.html",
                            "http://site.example/docs/sub/c.html"}) {
        const std::unique_ptr<CUri> uri = createURIObject(url);
        manager.insertVHElement(nullptr, uri.get());
    }
    // Only direct children count: c.html belongs to sub and is not added here. An unknown branch
    // gives -1, while a page, which has nothing below it, gives 0.
    EXPECT_EQ(manager.num_tree_branch_children("/site.example/docs", nullptr), 3);  // a, b and sub
    EXPECT_EQ(manager.num_tree_branch_children("/site.example/docs/sub", nullptr), 1);
    EXPECT_EQ(manager.num_tree_branch_children("/site.example/nothing", nullptr), -1);
    const std::unique_ptr<CUri> page = createURIObject("http://site.example/docs/a.html");
    EXPECT_EQ(manager.num_tree_branch_children({}, page.get()), 0);
}

TEST_F(SiteQueriesTest, ALocalPageParsedAgainFilesItsLinksWithoutQueuingThem)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.path() / "page.html",
                           "<html><body><a href=\"next.html\">n</a><img src=\"pic.gif\"></body></html>");
    CGraphNode* page = node("file://" + (dir.path() / "page.html").string(), 80);
    // The helper marks nodes as done, so the status is set back to show a page that is to be
    // parsed.
    page->status = CGraphNode::kParsePage;
    CError error;
    manager.parse_for_links(page, error);
    EXPECT_TRUE(error.is_ok()) << error.name_of();
    int found = 0;
    // Both the link and the image were inserted as nodes, under addresses resolved against the
    // page's folder.
    EXPECT_NE(graph.node_of(normalizeUriText("file://" + (dir.path() / "next.html").string(), false), found), nullptr);
    EXPECT_NE(graph.node_of(normalizeUriText("file://" + (dir.path() / "pic.gif").string(), false), found), nullptr);
    // The new nodes are in the graph, but none waits to be fetched. The flag that allows queuing
    // reads 1 after the call, so later parsing can queue links.
    EXPECT_EQ(graph.unknown_link_count(), 0u);
    EXPECT_EQ(graph.m_bQueueLinks.load(), 1);
    EXPECT_EQ(manager.is_same_link("a", "a"), 0);
}
