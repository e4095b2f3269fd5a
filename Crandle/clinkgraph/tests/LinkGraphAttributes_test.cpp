/*
 * Checks what the link graph reports about its nodes and which nodes it queues for verification.
 * The tests insert nodes and then overwrite kind, state, status or length directly, so the results
 * follow from values chosen here and not from a scan. Outcomes are read from return values, from
 * the events the site double recorded, which are cleared before the step under test, and from the
 * queue, which reading empties. Inserting a node does not file it in the folder hierarchy; tests
 * that ask about folders file it there as a second step.
 */
#include "GraphFixture.h"

#include "NodeHierarchyUri.h"
#include "Uri.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Codes = std::vector<std::uint32_t>;

class LinkGraphAttributes : public GraphFixture {
protected:
    // Inserts url and files it in the folder hierarchy.
    CGraphNode* insertFiled(const std::string& url)
    {
        CGraphNode* node = insert(url);
        // The hierarchy is addressed by an address derived from the node's own parsed URI, so the
        // node has to be inserted first.
        const HierarchyUri where = hierarchy_uri_of(*node->element.m_pURI);
        EXPECT_TRUE(m_graph->m_VirtualHierarchy.addItem({}, &where)) << url;
        return node;
    }
    // Takes the waiting nodes out in queue order. The queue is empty afterwards, so a test that
    // goes on has to push again what it still needs there.
    std::vector<CGraphNode*> queued()
    {
        std::vector<CGraphNode*> nodes;
        while (CGraphNode* node = m_graph->pop_unknown_link())
            nodes.push_back(node);
        return nodes;
    }
};

TEST_F(LinkGraphAttributes, NodeTallySendsTheCodesOfItsCategoryCountedInAndOut)
{
    struct Case {
        const char* url;
        std::int32_t kind;  // 0: keep the kind the site gave
        std::int32_t linkState;
        bool external;
        Codes up;
        Codes down;
    };
    // The state is weighed before the kind: broken h.htm gives 6 in and 10 out, not the codes of a
    // page. Being external adds its own code after that, so i.htm gives 6, 7 in and 10, 14 out,
    // while an external link that is not broken gives 7 and 14 alone, even for a picture. A page
    // without a query gives 2 and 0 in, one with ?x=1 just 0, and both give 11 out. An internal
    // link not yet verified sends nothing.
    const Case cases[] = {
        {"http://127.0.0.1/site/a.htm", kElementHtml, kLinkValid, false, {2, 0}, {11}},
        {"http://127.0.0.1/site/a.htm?x=1", kElementHtml, kLinkValid, false, {0}, {11}},
        {"http://127.0.0.1/site/b.htm", kElementBookmark, kLinkValid, false, {2, 0}, {11}},
        {"http://127.0.0.1/site/c.gif", kElementGif, kLinkValid, false, {4}, {12}},
        {"http://127.0.0.1/site/d.jpg", kElementJpeg, kLinkValid, false, {3}, {13}},
        {"http://127.0.0.1/site/e.htm", kElementMailto, kLinkValid, false, {5}, {15}},
        {"http://127.0.0.1/site/f.pdf", kElementPdf, kLinkValid, false, {8}, {16}},
        {"http://127.0.0.1/site/g1", kElementGopher, kLinkValid, false, {}, {}},
        {"http://127.0.0.1/site/g2", 20, kLinkValid, false, {}, {}},
        {"http://127.0.0.1/site/g3", kElementNews, kLinkValid, false, {}, {}},
        {"http://127.0.0.1/site/g4", kElementTelnet, kLinkValid, false, {}, {}},
        {"http://127.0.0.1/site/h.htm", kElementHtml, kLinkBroken, false, {6}, {10}},
        {"http://other.example/i.htm", kElementHtml, kLinkBroken, true, {6, 7}, {10, 14}},
        {"http://other.example/j.gif", kElementGif, kLinkValid, true, {7}, {14}},
        {"http://other.example/k.htm", kElementHtml, kLinkNotVerified, true, {7}, {14}},
        {"http://127.0.0.1/site/l.htm", kElementHtml, kLinkNotVerified, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CGraphNode* node = insert(c.url);
        node->element.m_nKind = c.kind;
        node->element.m_nLinkState = c.linkState;
        node->element.m_bExternal = c.external;
        // Nonzero on every node, so that a zero in the other events shows the bits were held back
        // and were not merely unset.
        node->element.m_nFlags = 0x41;
        for (const bool up : {true, false}) {
            // Clearing inside the loop drops the events of the insertion and of the other
            // direction, so each list compared belongs to one call.
            m_site.clearEvents();
            m_graph->announce_node_tally(node, up);
            EXPECT_EQ(m_site.statisticsCodes(), up ? c.up : c.down) << up;
            for (const SiteManagerDouble::Event& event : m_site.events()) {
                EXPECT_EQ(event.event, CLinkGraph::kStatisticsEvent);
                // Only the page codes carry the page-feature bits.
                EXPECT_EQ(event.second, event.first == 0 || event.first == 11 ? 0x41u : 0u) << event.first;
            }
        }
    }
}

// The nodes are counted out here by a change to the graph, not by a direct call of the tally as in
// the test above.
TEST_F(LinkGraphAttributes, GraphChangesCountTheirNodesOutWithTheCodesOfTheirKinds)
{
    struct Change {
        const char* url;
        std::int32_t kind;
        std::int32_t linkState;
        Codes out;
    };
    const Change changes[] = {
        {"http://127.0.0.1/site/pic.gif", kElementGif, kLinkValid, {12}},
        {"http://127.0.0.1/site/pic.jpg", kElementJpeg, kLinkValid, {13}},
        {"http://127.0.0.1/site/page.htm", kElementHtml, kLinkValid, {11}},
        {"http://other.example/gone.htm", kElementHtml, kLinkBroken, {10, 14}},
    };
    // Built in the order the nodes are cleared below, since the codes are compared as a sequence:
    // 12, 13, 11, 10, 14.
    Codes expected;
    for (const Change& change : changes) {
        CGraphNode* node = insert(change.url);
        node->element.m_nKind = change.kind;
        node->element.m_nLinkState = change.linkState;
        expected.insert(expected.end(), change.out.begin(), change.out.end());
    }
    // Inserting may already have sent events; from here on the record holds just those of the
    // clearing.
    m_site.clearEvents();
    for (const Change& change : changes)
        m_graph->clear_links_of(filed(change.url));
    EXPECT_EQ(m_site.statisticsCodes(), expected);
}

TEST_F(LinkGraphAttributes, AttributeQueriesReadTheNodeOfAPathOrReportItAndGiveTheDefault)
{
    CGraphNode* filedPage = insertFiled("http://127.0.0.1/site/docs/a.htm");
    // The arguments are, in order, attributes, creation date, modification date, length, request
    // time, read time and virus name, as the table of queries below shows.
    filedPage->element.set_remote_attributes(0x20, 1000, 2000, 4096, 30, 40, "W32.Sample");
    // Not in the folder hierarchy: the path itself is the key.
    CGraphNode* keyed = insert("http://127.0.0.1/site/b.htm");
    keyed->element.set_remote_attributes(0x01, 11, 22, 33, 44, 55, "");
    const std::string keyedPath = keyOf("http://127.0.0.1/site/b.htm");

    struct Query {
        const char* name;
        std::function<std::int32_t(const std::string&)> query;
        std::int32_t filedValue;
        std::int32_t keyedValue;
    };
    // Within each node the six numbers all differ, so a query that read a neighbouring field would
    // fail.
    const Query queries[] = {
        {"length_of", [this](const std::string& p) { return m_graph->length_of(p); }, 4096, 33},
        {"date_created", [this](const std::string& p) { return m_graph->date_created(p); }, 1000, 11},
        {"last_modified", [this](const std::string& p) { return m_graph->last_modified(p); }, 2000, 22},
        {"request_time_of", [this](const std::string& p) { return m_graph->request_time_of(p); }, 30, 44},
        {"read_time_of", [this](const std::string& p) { return m_graph->read_time_of(p); }, 40, 55},
        {"attributes_of", [this](const std::string& p) { return m_graph->attributes_of(p); }, 0x20, 0x01},
    };
    // A known path is asked for both ways, through the hierarchy and by key. A missing or empty
    // path gives 0, which a caller cannot tell from a stored 0.
    for (const Query& q : queries) {
        SCOPED_TRACE(q.name);
        EXPECT_EQ(q.query("http://127.0.0.1/site/docs/a.htm"), q.filedValue);
        EXPECT_EQ(q.query(keyedPath), q.keyedValue);
        EXPECT_EQ(q.query("http://127.0.0.1/site/missing.htm"), 0);
        EXPECT_EQ(q.query(""), 0);
    }
    EXPECT_EQ(m_graph->virus_name_of("http://127.0.0.1/site/docs/a.htm"), "W32.Sample");
    EXPECT_EQ(m_graph->virus_name_of(keyedPath), "");
    EXPECT_EQ(m_graph->virus_name_of("http://127.0.0.1/site/missing.htm"), "");

    EXPECT_TRUE(m_graph->in_virtual_hierarchy("http://127.0.0.1/site/docs/a.htm"));
    // The folder was not filed itself: filing a.htm below it was enough to make it known.
    EXPECT_TRUE(m_graph->in_virtual_hierarchy("http://127.0.0.1/site/docs"));
    EXPECT_FALSE(m_graph->in_virtual_hierarchy("http://127.0.0.1/site/b.htm"));
    EXPECT_FALSE(m_graph->in_virtual_hierarchy(""));
}

TEST_F(LinkGraphAttributes, FolderSizeSumsTheFilesBelowAndOnlyRaisesTheCounters)
{
    // The first three lie below top, one of them in a subfolder; the last lies beside it and is
    // large enough to spoil the sum if it were counted.
    const struct {
        const char* url;
        std::int32_t length;
    } files[] = {
        {"http://127.0.0.1/site/top/a.htm", 100},
        {"http://127.0.0.1/site/top/b.gif", 20},
        {"http://127.0.0.1/site/top/sub/c.pdf", 3},
        {"http://127.0.0.1/site/elsewhere/d.htm", 5000},
    };
    for (const auto& file : files)
        insertFiled(file.url)->element.m_lLength = file.length;
    // A hierarchy item whose node is not in the graph is reported and left out.
    CElement orphan = elementOf("http://127.0.0.1/site/top/sub/lost.htm");
    const HierarchyUri lost = hierarchy_uri_of(*orphan.m_pURI);
    ASSERT_TRUE(m_graph->m_VirtualHierarchy.addItem({}, &lost));

    // Starting above zero shows that the call adds to the caller's counters and does not reset
    // them.
    std::int32_t folders = 5;
    std::int32_t fileCount = 7;
    // 100 + 20 + 3 = 123. Folders go from 5 to 6 for sub, as top itself is not counted, and files
    // from 7 to 10, without the orphan.
    EXPECT_EQ(m_graph->dir_size_of("http://127.0.0.1/site/top", folders, fileCount), 123);
    EXPECT_EQ(folders, 6);
    EXPECT_EQ(fileCount, 10);

    // The sum of large files does not wrap at 32 bits.
    for (const char* url : {"http://127.0.0.1/site/big/1.zip", "http://127.0.0.1/site/big/2.zip"})
        insertFiled(url)->element.m_lLength = 0x7fffffff;
    // The counters accumulate, so they are set back before a fresh count.
    folders = fileCount = 0;
    // Two lengths of 2147483647 make 4294967294, which a signed 32-bit sum cannot hold; widening
    // one factor keeps the expected value in 64 bits too.
    EXPECT_EQ(m_graph->dir_size_of("http://127.0.0.1/site/big", folders, fileCount), 2 * std::int64_t {0x7fffffff});

    folders = fileCount = 0;
    EXPECT_EQ(m_graph->dir_size_of("http://127.0.0.1/site/nowhere", folders, fileCount), 0);
    EXPECT_EQ(folders + fileCount, 0);
}

TEST_F(LinkGraphAttributes, TotalsAddUpAcrossConcurrentWorkers)
{
    // The arguments are size, files, read time, request time and timed documents. The second call
    // adds a file without timing, so files and timed documents end up different.
    m_graph->add_totals(1.5, 1, 10, 20, 1);
    m_graph->add_totals(100, 1, 0, 0, 0);
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([this] {
            for (int i = 0; i < 500; ++i)
                m_graph->add_totals(2, 1, 3, 4, 1);
        });
    }
    // All workers have to finish before the totals are read, or the sums would still be moving.
    for (std::thread& worker : workers)
        worker.join();
    // Four workers with 500 calls each make 2000 additions: size grows by 4000, read time by 6000
    // and request time by 8000, on top of what the two calls before them added. An update lost
    // between threads would leave a sum short.
    const CLinkGraph::Totals totals = m_graph->totals();
    EXPECT_DOUBLE_EQ(totals.size, 101.5 + 4000);
    EXPECT_EQ(totals.files, 2 + 2000);
    EXPECT_EQ(totals.readTimeSum, 10 + 6000);
    EXPECT_EQ(totals.requestTimeSum, 20 + 8000);
    EXPECT_EQ(totals.timedDocuments, 1 + 2000);
}

TEST_F(LinkGraphAttributes, UnverifiedNodesAreCountedAndQueuedAfresh)
{
    CGraphNode* page = insert("http://127.0.0.1/site/a.htm");
    CGraphNode* external = insert("http://other.example/b.htm");
    CGraphNode* valid = insert("http://127.0.0.1/site/c.gif");
    page->element.m_nLinkState = kLinkNotVerified;
    external->element.m_nLinkState = kLinkNotVerified;
    valid->element.m_nLinkState = kLinkValid;
    // Being done is what makes its queue entry stale; a valid node still to be parsed would keep
    // its place, as the next test shows.
    valid->status = CGraphNode::kDone;
    page->retry_count = external->retry_count = 2;

    // Starts at -1 so that the expected 2 proves the count is assigned and not added to the
    // caller's value.
    std::int32_t count = -1;
    m_graph->count_unverified(count);
    EXPECT_EQ(count, 2);

    m_graph->push_unknown_link(valid, false);  // a stale entry, dropped by the re-queueing
    // Switched off so that the check below sees the re-queueing turn it on again.
    m_graph->m_bQueueLinks = 0;
    EXPECT_TRUE(m_graph->PushUnVerifiedNodesOntoUnknownLinksList());
    EXPECT_EQ(m_graph->m_bQueueLinks.load(), 1);
    // Re-queued nodes come out in the order of their keys, not of their insertion, so the expected
    // order is worked out from the keys.
    const std::vector<CGraphNode*> expected =
        keyOf("http://127.0.0.1/site/a.htm") < keyOf("http://other.example/b.htm")
            ? std::vector<CGraphNode*> {page, external}
            : std::vector<CGraphNode*> {external, page};
    EXPECT_EQ(queued(), expected);
    EXPECT_EQ(page->retry_count, 0);
    EXPECT_EQ(external->retry_count, 0);

    // With nothing left to verify the call returns false, yet it still clears the stale entry from
    // the queue.
    page->element.m_nLinkState = external->element.m_nLinkState = kLinkValid;
    m_graph->push_unknown_link(valid, false);
    EXPECT_FALSE(m_graph->PushUnVerifiedNodesOntoUnknownLinksList());
    EXPECT_EQ(m_graph->unknown_link_count(), 0u);
    m_graph->count_unverified(count);
    EXPECT_EQ(count, 0);
}

TEST_F(LinkGraphAttributes, QueuedNodesStillToDoKeepTheirPlaceWhenUnverifiedOnesAreQueuedAgain)
{
    // A folder's files are valid from the folder walk on: one that a link queued and no
    // worker has parsed yet is still to do, and no later link queues it again.
    CGraphNode* file = insert("file:///site/d.htm");
    file->element.m_nLinkState = kLinkValid;
    file->status = CGraphNode::kParsePage;
    file->retry_count = 0;
    CGraphNode* missing = insert("file:///site/e.htm");
    missing->element.m_nLinkState = kLinkNotVerified;
    // Pushed twice on purpose: the file is counted once and comes out once below.
    m_graph->push_unknown_link(file, false);
    m_graph->push_unknown_link(file, false);

    std::int32_t count = -1;
    m_graph->count_unverified(count);
    // One for the queued file that is valid but not yet parsed, one for the unverified node that
    // was never queued.
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(m_graph->PushUnVerifiedNodesOntoUnknownLinksList());
    EXPECT_EQ(queued(), (std::vector<CGraphNode*> {file, missing}));

    // Once done, it is stale: only the unverified node is queued again.
    file->status = CGraphNode::kDone;
    m_graph->count_unverified(count);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(m_graph->PushUnVerifiedNodesOntoUnknownLinksList());
    EXPECT_EQ(queued(), (std::vector<CGraphNode*> {missing}));
}

TEST_F(LinkGraphAttributes, ExternalNodesAreMarkedToVerifyAndQueued)
{
    // An internal node waiting in the queue, there to show that queueing the external ones drops
    // it and leaves its state alone.
    CGraphNode* internal = insert("http://127.0.0.1/site/a.htm");
    internal->element.m_nLinkState = kLinkValid;
    m_graph->push_unknown_link(internal, false);
    // Without external nodes the queue is only emptied.
    EXPECT_EQ(m_graph->queue_external_nodes(), 0u);
    EXPECT_EQ(m_graph->unknown_link_count(), 0u);

    CGraphNode* broken = insert("http://other.example/b.htm");
    CGraphNode* valid = insert("http://other.example/c.htm");
    broken->element.m_nLinkState = kLinkBroken;
    valid->element.m_nLinkState = kLinkValid;
    // The flag comes from the insertion, as the host is not the site's. Without it the count of 2
    // below would mean nothing, so the test stops here.
    ASSERT_TRUE(broken->element.m_bExternal && valid->element.m_bExternal);
    m_graph->m_bQueueLinks = 0;
    EXPECT_EQ(m_graph->queue_external_nodes(), 2u);
    // Both earlier verdicts, broken and valid, are withdrawn, so that each external link is
    // checked again.
    EXPECT_EQ(broken->element.m_nLinkState, kLinkNotVerified);
    EXPECT_EQ(valid->element.m_nLinkState, kLinkNotVerified);
    EXPECT_EQ(internal->element.m_nLinkState, kLinkValid);
    EXPECT_EQ(queued(), (std::vector<CGraphNode*> {broken, valid}));
}

}  // namespace
