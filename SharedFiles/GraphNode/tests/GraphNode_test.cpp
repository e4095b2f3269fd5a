/*
 * Exercises CGraphNode in memory: its starting state, copying and assignment, first use from two
 * threads, and the links that tie nodes together. Links exist at both ends, as an entry in the
 * source's lists and one in the target's inbound list or in_anchors, so many tests change one node
 * and then look at its neighbours. The source owns its anchored links and the target holds plain
 * pointers to them, which is why detaching and renaming must clear both ends. The fixture's page
 * and the anchorLink helper build these small graphs.
 */
#include <gtest/gtest.h>

#include "GraphNode.h"
#include "SiteManagerDouble.h"
#include "Uri.h"
#include "UriFactory.h"

#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<CGraphNode*> nodesOf(const CGraphNode::NodeList& list)
{
    return list.to_vector();
}

// Copies the names into a vector, so that a test can compare contents and order in one step.
std::vector<std::string> anchorNames(const CGraphNode& node)
{
    const auto names = node.anchor_targets.names();
    return std::vector<std::string>(names.begin(), names.end());
}

// An anchored link from source into target, hung on both pages as the graph does.
CAnchoredLink* anchorLink(CGraphNode& source, CGraphNode& target, const std::string& label)
{
    auto link = std::make_unique<CAnchoredLink>();
    link->m_pSourcePage = &source;
    link->m_pTargetPage = &target;
    link->set_label(label);
    // The plain pointer is taken before the move into out_anchors, which empties link. The source
    // owns the link from then on, and the target's pointer is valid only as long as the source
    // keeps it.
    CAnchoredLink* raw = link.get();
    source.out_anchors.push_back(std::move(link));
    target.in_anchors.push_back(raw);
    return raw;
}

// Supplies pages that share one site manager, whose root decides which addresses count as internal
// in the orphan test.
class GraphNodeTest : public ::testing::Test {
protected:
    std::unique_ptr<CGraphNode> page(const std::string& url)
    {
        auto node = std::make_unique<CGraphNode>(&m_site);
        node->element = CElement(url.c_str(), nullptr, &m_site, 0);
        return node;
    }

    SiteManagerDouble m_site {"http://127.0.0.1/site/"};
};

}  // namespace

TEST_F(GraphNodeTest, NewNodeStartsUnreachedWithTheTopAnchors)
{
    CGraphNode node(&m_site);
    EXPECT_EQ(node.status, CGraphNode::kDone);
    // 500000 is the level of a node no walk has reached yet; the orphan test uses the same number
    // for that state.
    EXPECT_EQ(node.level, 500000);
    EXPECT_EQ(node.retry_count, -1);
    EXPECT_EQ(node.owner(), &m_site);
    EXPECT_EQ(node.element.site_manager(), &m_site);
    EXPECT_EQ(anchorNames(node), (std::vector<std::string> {"Top", "TOP", "top"}));

    // An empty name is accepted but not stored: the call returns true, yet the list checked below
    // has no empty entry. A name already present returns false and is not added twice.
    EXPECT_TRUE(node.add_anchor_target(""));
    EXPECT_FALSE(node.add_anchor_target("top"));
    EXPECT_TRUE(node.add_anchor_target("part"));
    EXPECT_FALSE(node.add_anchor_target("part"));
    EXPECT_EQ(anchorNames(node), (std::vector<std::string> {"part", "Top", "TOP", "top"}));
    EXPECT_TRUE(node.has_anchor("part"));
    // Names are compared with case, which is also why Top, TOP and top can stand side by side.
    EXPECT_FALSE(node.has_anchor("Part"));
    // Clearing removes the three starting names as well; they are not put back.
    node.clear_anchor_targets();
    EXPECT_FALSE(node.has_anchor("top"));
}

TEST_F(GraphNodeTest, CopyReversesListsSharesNeighboursAndLeavesScanMarksBehind)
{
    auto source = page("http://127.0.0.1/site/a.htm");
    auto b = page("http://127.0.0.1/site/b.htm");
    auto c = page("http://127.0.0.1/site/c.htm");
    source->outbound_links.push_back(b.get());
    source->outbound_links.push_back(c.get());
    source->frames_to_edit().push_back(c.get());
    source->inbound_links.push_back(b.get());
    source->local_calls_with_params_to_edit().push_back(c.get());
    source->status = CGraphNode::kParsePage;
    source->level = 4;
    source->retry_count = 2;
    source->post_request = 1;
    source->forced = 1;
    source->compared = 1;
    source->content_signature = {11, 12};
    source->set_alias_target("http://127.0.0.1/site/z.htm");
    source->alias_keys_to_edit() = {"k1"};
    source->md5key = "abc";
    source->orphan_stamp = 9;
    // This, the MD5 key and the orphan stamp are set so that the test can see them missing from
    // the copy.
    source->image_alt_texts.push_back(ImgAttr {b.get(), "alt"});
    source->add_anchor_target("part");
    auto rule = std::make_unique<CAssertionNode>();
    rule->m_sName = "r1";
    source->page_rules_to_edit().AddTail(std::move(rule));
    auto rule2 = std::make_unique<CAssertionNode>();
    rule2->m_sName = "r2";
    source->page_rules_to_edit().AddTail(std::move(rule2));
    anchorLink(*source, *b, "one");
    anchorLink(*source, *c, "two");
    // This link belongs to b; the source merely points to it from in_anchors.
    CAnchoredLink* into = anchorLink(*b, *source, "in");

    CGraphNode copy(*source);
    // The owner is the element's site manager, which a copy made without one takes over.
    EXPECT_EQ(copy.owner(), &m_site);
    EXPECT_EQ(copy.key_text(), source->key_text());
    // The source holds b, c and the copy c, b. Code that depends on list order must allow for one
    // reversal per copy. The nodes themselves are shared, not duplicated.
    EXPECT_EQ(nodesOf(copy.outbound_links), (std::vector<CGraphNode*> {c.get(), b.get()}));
    EXPECT_EQ(nodesOf(copy.frames()), (std::vector<CGraphNode*> {c.get()}));
    EXPECT_EQ(nodesOf(copy.inbound_links), (std::vector<CGraphNode*> {b.get()}));
    EXPECT_EQ(nodesOf(copy.local_calls_with_params()), (std::vector<CGraphNode*> {c.get()}));
    EXPECT_EQ(copy.status, CGraphNode::kParsePage);
    EXPECT_EQ(copy.level, 4);
    EXPECT_EQ(copy.retry_count, 2);
    EXPECT_EQ(copy.post_request, 1);
    EXPECT_EQ(copy.forced, 1);
    EXPECT_EQ(copy.compared, 1);
    EXPECT_EQ(copy.content_signature, (std::array<std::uint32_t, 2> {11, 12}));
    EXPECT_EQ(copy.alias_target(), source->alias_target());
    EXPECT_EQ(copy.alias_keys(), std::vector<std::string> {"k1"});
    EXPECT_EQ(copy.md5key, "");
    EXPECT_EQ(copy.orphan_stamp, 0);
    EXPECT_TRUE(copy.image_alt_texts.empty());
    EXPECT_TRUE(copy.has_anchor("part"));

    // Rules and outgoing anchored links are new objects, in reverse order.
    ASSERT_EQ(copy.page_rules().GetCount(), 2u);
    EXPECT_EQ(CAssertionNodeList::RuleOf(*copy.page_rules().begin())->m_sName, "r2");
    // Compares the two rules named r2, first in the copy and second in the source. Different
    // pointers show that the copy has its own rule object.
    EXPECT_NE(*copy.page_rules().begin(), *std::next(source->page_rules().begin()));
    ASSERT_EQ(copy.out_anchors.size(), 2u);
    EXPECT_EQ(copy.out_anchors.front()->label_of(), "two");
    // Both ends compared here are the link "two", so a shared object would show up as equal
    // pointers.
    EXPECT_NE(copy.out_anchors.front().get(), source->out_anchors.back().get());
    // Incoming anchored links are the same links.
    EXPECT_EQ(copy.in_anchors.to_vector(), std::vector<CAnchoredLink*> {into});
}

TEST_F(GraphNodeTest, AssignmentToItselfChangesNothingAndRepeatedAssignmentAppends)
{
    auto source = page("http://127.0.0.1/site/a.htm");
    auto b = page("http://127.0.0.1/site/b.htm");
    source->alias_keys_to_edit() = {"k1"};
    source->outbound_links.push_back(b.get());
    anchorLink(*source, *b, "one");

    // Assignment appends alias keys and outgoing anchored links, so without a check for
    // self-assignment both counts would grow from 1 to 2.
    CGraphNode& self = *source;
    *source = self;
    EXPECT_EQ(source->alias_keys().size(), 1u);
    EXPECT_EQ(source->out_anchors.size(), 1u);
    EXPECT_EQ(source->outbound_links.size(), 1u);

    CGraphNode target(&m_site);
    target = *source;
    // The second assignment finds "k1" and the anchored link already there and adds them again,
    // giving two of each. A caller that wants an exact copy has to start from a fresh node.
    target = *source;
    EXPECT_EQ(target.alias_keys(), (std::vector<std::string> {"k1", "k1"}));
    EXPECT_EQ(target.out_anchors.size(), 2u);
    EXPECT_EQ(target.outbound_links.size(), 1u);  // lists are replaced, not appended
    EXPECT_EQ(target.owner(), &m_site);
}

// Covers the combinations of a source and a target with and without rules and image data. Both are
// replaced as a whole by assignment, in contrast to the alias keys, which are appended.
TEST_F(GraphNodeTest, PageRulesAndImageDataFollowAssignmentWhicheverSideHasThem)
{
    const auto ruleNames = [](const CGraphNode& node) {
        std::vector<std::string> names;
        for (const CExpressionElement* entry : node.page_rules())
            names.push_back(CAssertionNodeList::RuleOf(entry)->m_sName);
        return names;
    };
    // Flattens the five image fields into a vector, so that one comparison also catches a leftover
    // in a field the test did not set.
    const auto imageFields = [](const CGraphNode& node) {
        const CImageData& data = node.image_data();
        return std::vector<int> {data.m_nWidth, data.m_nHeight, data.m_nComponents, data.m_nPrecision,
                                 data.m_nBitDepth};
    };
    const auto withRule = [](CGraphNode& node, const std::string& name) {
        auto rule = std::make_unique<CAssertionNode>();
        rule->m_sName = name;
        node.page_rules_to_edit().AddTail(std::move(rule));
    };

    auto bare = page("http://127.0.0.1/site/bare.htm");
    EXPECT_TRUE(bare->page_rules().IsEmpty());
    EXPECT_EQ(imageFields(*bare), (std::vector<int> {0, 0, 0, 0, 0}));

    auto rich = page("http://127.0.0.1/site/rich.htm");
    withRule(*rich, "theirs");
    rich->image_data_to_edit() = CImageData();
    rich->image_data_to_edit().m_nWidth = 30;
    rich->image_data_to_edit().m_nBitDepth = 8;

    // Onto a node with rules and image data of its own: the source's replace them.
    auto target = page("http://127.0.0.1/site/target.htm");
    withRule(*target, "mine");
    // Height is a field the source leaves at 0, so the expected 30, 0, 0, 0, 8 shows that the data
    // are replaced and not merged.
    target->image_data_to_edit().m_nHeight = 7;
    *target = *rich;
    EXPECT_EQ(ruleNames(*target), std::vector<std::string> {"theirs"});
    EXPECT_NE(*target->page_rules().begin(), *rich->page_rules().begin()) << "a page rule is copied, not shared";
    EXPECT_EQ(imageFields(*target), (std::vector<int> {30, 0, 0, 0, 8}));

    // From a node without either: the target's are emptied and zeroed.
    *target = *bare;
    EXPECT_TRUE(target->page_rules().IsEmpty());
    EXPECT_EQ(imageFields(*target), (std::vector<int> {0, 0, 0, 0, 0}));

    // Onto a node without either, and between two such nodes.
    CGraphNode copy(*rich);
    EXPECT_EQ(ruleNames(copy), std::vector<std::string> {"theirs"});
    EXPECT_EQ(imageFields(copy), (std::vector<int> {30, 0, 0, 0, 8}));
    CGraphNode plain(*bare);
    EXPECT_TRUE(plain.page_rules().IsEmpty());
    EXPECT_EQ(imageFields(plain), (std::vector<int> {0, 0, 0, 0, 0}));
    EXPECT_EQ(ruleNames(*rich), std::vector<std::string> {"theirs"}) << "the source keeps its own";
}

TEST_F(GraphNodeTest, ImageDataAndGraphFieldsMadeAtOnceByTwoThreadsAllStay)
{
    // A worker writes a node's image data outside the graph's lock while the graph may give
    // the same node its first page rule, frame, query variant or alias field: all of them
    // are kept in one block made on the first need.
    constexpr int kNodes = 2000;
    std::vector<std::unique_ptr<CGraphNode>> nodes;
    // The vector is filled before the thread starts and not changed afterwards, so both threads
    // may index it without a lock.
    for (int i = 0; i < kNodes; ++i)
        nodes.push_back(std::make_unique<CGraphNode>(&m_site));
    // Both loops run upwards from node 0, which makes the two threads likely to meet at a node
    // whose block does not exist yet. If each made a block and one replaced the other, a field
    // written to the lost block would be missing below.
    std::thread worker([&] {
        // Writes i + 1 so that even node 0 gets a width that differs from the default 0.
        for (int i = 0; i < kNodes; ++i)
            nodes[i]->image_data_to_edit().m_nWidth = i + 1;
    });
    for (int i = 0; i < kNodes; ++i) {
        CGraphNode& node = *nodes[i];
        // The remainder keeps the index valid for the last node, whose neighbour is node 0.
        CGraphNode* other = nodes[(i + 1) % kNodes].get();
        // Gives the node one field chosen by its index: node 7 has remainder 2 and gets a local
        // call to node 8, while the worker sets its width to 8.
        switch (i % 5) {
        case 0: {
            auto rule = std::make_unique<CAssertionNode>();
            rule->m_sName = std::to_string(i);
            node.page_rules_to_edit().AddTail(std::move(rule));
            break;
        }
        case 1: node.frames_to_edit().push_back(other); break;
        case 2: node.local_calls_with_params_to_edit().push_back(other); break;
        case 3: node.set_alias_target(std::to_string(i)); break;
        default: node.add_alias_key(std::to_string(i)); break;
        }
    }
    // The checks read what the worker wrote, so they have to wait until it has finished.
    worker.join();
    for (int i = 0; i < kNodes; ++i) {
        const CGraphNode& node = *nodes[i];
        const CGraphNode* other = nodes[(i + 1) % kNodes].get();
        ASSERT_EQ(node.image_data().m_nWidth, i + 1) << i;
        // The count is asserted before the first rule is read, because begin() of an empty list
        // must not be dereferenced. The other checks also make sure that fields the node was not
        // given read as empty.
        ASSERT_EQ(node.page_rules().GetCount(), i % 5 == 0 ? 1u : 0u) << i;
        if (i % 5 == 0) {
            EXPECT_EQ(CAssertionNodeList::RuleOf(*node.page_rules().begin())->m_sName, std::to_string(i));
        }
        EXPECT_EQ(node.frames().contains(other), i % 5 == 1) << i;
        EXPECT_EQ(node.local_calls_with_params().contains(other), i % 5 == 2) << i;
        EXPECT_EQ(node.alias_target(), i % 5 == 3 ? std::to_string(i) : "") << i;
        EXPECT_EQ(node.has_alias_key(std::to_string(i)), i % 5 == 4) << i;
    }
}

TEST_F(GraphNodeTest, InboundEntriesAreReplacedAndRegisteredAcrossTheNodeTargets)
{
    auto a = page("http://127.0.0.1/site/a.htm");
    auto b = page("http://127.0.0.1/site/b.htm");
    auto c = page("http://127.0.0.1/site/c.htm");
    auto d = page("http://127.0.0.1/site/d.htm");
    a->frames_to_edit().push_back(b.get());
    a->outbound_links.push_back(c.get());
    // Enters a in the inbound list of its frame b and of its link c. Filling a's own lists does
    // not do this, so the call has to come after them.
    a->register_inbound();
    EXPECT_EQ(nodesOf(b->inbound_links), std::vector<CGraphNode*> {a.get()});
    EXPECT_EQ(nodesOf(c->inbound_links), std::vector<CGraphNode*> {a.get()});

    // Goes through the targets of a and swaps the entry a for d in their inbound lists. The result
    // tells whether an entry was replaced, so the same call returns false the second time.
    EXPECT_TRUE(a->retarget_inbound(a.get(), d.get()));
    EXPECT_EQ(nodesOf(b->inbound_links), std::vector<CGraphNode*> {d.get()});
    EXPECT_EQ(nodesOf(c->inbound_links), std::vector<CGraphNode*> {d.get()});
    EXPECT_FALSE(a->retarget_inbound(a.get(), d.get()));
    EXPECT_FALSE(b->replace_inbound(a.get(), d.get()));
}

TEST_F(GraphNodeTest, DetachingTakesTheNodeOutOfItsTargetsWithItsAnchoredLinks)
{
    auto a = page("http://127.0.0.1/site/a.htm");
    auto b = page("http://127.0.0.1/site/b.htm");
    auto c = page("http://127.0.0.1/site/c.htm");
    a->outbound_links.push_back(b.get());
    // b is now a target through two lists, and detaching has to leave no entry of a behind in b's
    // inbound list.
    a->contained_links.push_back(b.get());
    a->frames_to_edit().push_back(c.get());
    a->register_inbound();
    anchorLink(*a, *b, "one");
    anchorLink(*a, *b, "two");
    anchorLink(*c, *b, "three");

    EXPECT_TRUE(a->detach_from_targets());
    EXPECT_TRUE(b->inbound_links.empty());
    EXPECT_TRUE(c->inbound_links.empty());
    EXPECT_TRUE(a->out_anchors.empty());
    // The links "one" and "two" were owned by a and had to leave b before being deleted. "three"
    // belongs to c and stays.
    ASSERT_EQ(b->in_anchors.size(), 1u);
    EXPECT_EQ(b->in_anchors.front()->label_of(), "three");
    // The node keeps its own lists; only the other ends went.
    EXPECT_EQ(a->outbound_links.size(), 1u);
    // a still lists b, but nothing of a is left at the targets, so the second call reports false.
    EXPECT_FALSE(a->detach_from_targets());

    // c was never registered as inbound; its anchored link alone ties it to b, and that link must
    // go from both ends.
    c->clear_outbound_side();
    EXPECT_TRUE(b->in_anchors.empty());
    EXPECT_TRUE(c->out_anchors.empty());
}

// Level and stamp are separate grounds. A node at level 500000 qualifies even with the current
// stamp 5, while one at level 3 qualifies if its stamp differs from the pass asked about. The last
// two rows would qualify by level but are ruled out by their address.
TEST_F(GraphNodeTest, OrphanCandidatesAreUnreachedInternalFetchedNodes)
{
    struct Case {
        const char* url;
        std::int32_t level;
        std::int32_t stamp;
        bool candidate;
    };
    const Case cases[] = {
        {"http://127.0.0.1/site/a.htm", 500000, 5, true},        // never reached
        {"http://127.0.0.1/site/a.htm", 3, 4, true},             // missed by pass 5
        {"http://127.0.0.1/site/a.htm", 3, 5, false},            // reached by pass 5
        {"http://other.example/a.htm", 500000, 0, false},        // external
        {"mailto:someone@127.0.0.1", 500000, 0, false},          // never fetched
    };
    for (const Case& c : cases) {
        auto node = page(c.url);
        node->level = c.level;
        node->orphan_stamp = c.stamp;
        EXPECT_EQ(node->is_orphan_candidate(5), c.candidate) << c.url << " " << c.level << " " << c.stamp;
    }
}

TEST_F(GraphNodeTest, RenamingRewritesOrDropsTheAnchoredLinks)
{
    const std::unique_ptr<CUri> moved = createURIObject("http://127.0.0.1/site/new.htm");
    auto a = page("http://127.0.0.1/site/a.htm");
    auto b = page("http://127.0.0.1/site/b.htm");
    auto c = page("http://127.0.0.1/site/c.htm");
    // The address is set by hand so that the test can tell a's own link, which must keep it, from
    // the link into a, which must be rewritten.
    anchorLink(*a, *b, "part")->set_target_address("http://127.0.0.1/site/b.htm");
    anchorLink(*c, *a, "top");
    a->inbound_links.push_back(c.get());

    // With false the links are kept: the links held in a's in_anchors get the new address, and the
    // inbound list is left as it was.
    ASSERT_TRUE(a->renameNodeWith(*moved, false));
    EXPECT_EQ(a->element.m_pURI->normalized(), moved->normalized());
    // Links into the page name its new address; its own links still name their targets.
    EXPECT_EQ(c->out_anchors.front()->target_address(), moved->fullOriginal());
    EXPECT_EQ(a->out_anchors.front()->target_address(), "http://127.0.0.1/site/b.htm");
    EXPECT_EQ(a->inbound_links.size(), 1u);

    a->add_anchor_target("x");
    // With true the inbound entries, the outgoing anchored links and the anchor names are dropped.
    // The page already has this address from the first call, and renaming it to the same one still
    // succeeds.
    ASSERT_TRUE(a->renameNodeWith(*moved, true));
    EXPECT_TRUE(a->inbound_links.empty());
    EXPECT_TRUE(a->out_anchors.empty());
    EXPECT_FALSE(a->has_anchor("top"));
    // The dropped links left their target too, which would otherwise hold deleted links.
    EXPECT_TRUE(b->in_anchors.empty());
}
