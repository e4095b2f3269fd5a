/*
 * Watches which locks the link graph takes and which locks the thread already holds at that
 * moment, through an observer on the graph's lock-order checker. One test drives a wide run of
 * graph operations, then compares the recorded lock names and nestings with the allowed shape:
 * symbol_table_door outside, another lock inside it. The other test breaks that order on purpose
 * and reads the violation counter. Both need a build with the check compiled in and are skipped
 * otherwise.
 */
#include "GraphFixture.h"

#include "Error.h"
#include "NodeHierarchyUri.h"
#include "Uri.h"

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

class LinkGraphLocks : public GraphFixture {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so no observer is installed and the test body does not
        // run. TearDown still runs and then just sets an empty observer.
        if (!CGraphLockOrder::enabled())
            GTEST_SKIP() << "this build leaves the lock-order check out (VARLO_LOCK_ORDER_CHECK)";
        m_graph->m_LockOrder.set_observer([this](const std::string& taken, const std::vector<std::string>& held) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_taken.insert(taken);
            // One pair is stored per held lock, not just the innermost: taking C while holding A
            // and B records (A, C) and (B, C). A lock nested inside an inner one therefore shows
            // up even when symbol_table_door is held too.
            for (const std::string& outer : held)
                m_nested.emplace(outer, taken);
        });
    }

    // The graph outlives this fixture's members.
    void TearDown() override { m_graph->m_LockOrder.set_observer(nullptr); }

    std::mutex m_mutex;
    std::set<std::string> m_taken;
    std::set<std::pair<std::string, std::string>> m_nested;  // (held, taken)
};

}  // namespace

TEST_F(LinkGraphLocks, EveryNestedLockIsTakenInsideTheSymbolTableLockOnly)
{
    // Operations that between them take every door of the graph.
    CGraphNode* page = insert("http://127.0.0.1/site/index.htm");
    CGraphNode* target = insert("http://127.0.0.1/site/a.htm?x=1");
    CGraphNode* external = insert("http://other.example/x.htm");
    insert("http://127.0.0.1/site/a.htm");
    link(page, target);
    link(page, external);
    m_graph->m_UnassignedRules["*"] = std::make_unique<CAssertionNodeList>(true);
    m_graph->push_unknown_link(target, true);
    target->md5key = "d";
    m_graph->register_digest(target);
    m_graph->markNodesForRemoval("", "http://127.0.0.1/site/index.htm");
    m_graph->removeNodesMarkedForRemoval();
    auto rule = std::make_unique<CAssertionNode>();
    rule->m_nStatus = CAssertionNode::kFailed;
    rule->m_nFailures = 1;
    target->page_rules_to_edit().AddTail(std::move(rule));
    m_graph->remove_node(target->key_text(), false);  // withdraws the rule failure
    m_graph->clear_links_of(page);  // releases the target and the external node
    // Anchored links with labels too long for a word: their labels are pooled.
    parseLinks(pageToParse("anchors.htm"),
               "<a href=\"#a-label-longer-than-a-word\">in</a> <a href=\"index.htm#another-long-label\">out</a>");
    m_graph->delete_all_nodes();
    m_graph->empty_global_assertions();

    const std::set<std::string> doors = {"symbol_table_door", "md5door", "m_vhdoor", "m_totalsDoor",
                                         "unknown_links_door", "refreshed_externals_door",
                                         "global_assertions_door", "UnassignedAssertionsDoor",
                                         "anchor_labels_door"};
    // Equality works both ways: a lock missing from the list fails here, and so does a listed lock
    // that the operations above no longer take.
    EXPECT_EQ(m_taken, doors);
    for (const auto& [held, taken] : m_nested)
        EXPECT_EQ(held, "symbol_table_door") << taken << " taken inside " << held;
    // The loop above would also pass with no nesting recorded, so these two lookups prove that the
    // observer did see nested locks.
    EXPECT_TRUE(m_nested.count({"symbol_table_door", "unknown_links_door"}));
    EXPECT_TRUE(m_nested.count({"symbol_table_door", "m_vhdoor"}));
    EXPECT_EQ(m_graph->m_LockOrder.violations(), 0u);
}

TEST_F(LinkGraphLocks, TakingTheSymbolTableLockInsideAnotherIsReported)
{
    insert("http://127.0.0.1/site/index.htm");
    int found = 0;
    {
        CDoorLock hierarchy(m_graph->m_vhdoor, __FILE_NAME__, __LINE__);
        m_graph->node_of(keyOf("http://127.0.0.1/site/index.htm"), found);  // symbol_table_door inside m_vhdoor
    }
    EXPECT_EQ(m_graph->m_LockOrder.violations(), 1u);
    {
        CDoorLock digests(m_graph->md5door, __FILE_NAME__, __LINE__);
        CDoorLock queue(m_graph->unknown_links_door, __FILE_NAME__, __LINE__);  // two inner locks nested
    }
    // The counter adds up over the graph's life: 1 from the first block plus 1 for
    // unknown_links_door inside md5door.
    EXPECT_EQ(m_graph->m_LockOrder.violations(), 2u);
    {
        // Taking a lock again that the thread holds is no breach.
        CDoorLock outer(m_graph->symbol_table_door, __FILE_NAME__, __LINE__);
        CDoorLock inner(m_graph->m_totalsDoor, __FILE_NAME__, __LINE__);
        // Seen by name alone this is symbol_table_door inside m_totalsDoor, the order reported
        // above. The thread already holds it through outer, so the count stays at 2.
        CDoorLock again(m_graph->symbol_table_door, __FILE_NAME__, __LINE__);
    }
    EXPECT_EQ(m_graph->m_LockOrder.violations(), 2u);
}
