/*
 * Checks how the link graph finds nodes by key, files and removes them, and keeps its queue and
 * side tables in step. A node is filed in the symbol table under its normalized address while
 * other nodes and the queue refer to it by pointer, so a removal has to clear those references
 * too. A node that is still linked to stays as a broken placeholder, and one that loses its last
 * link leaves the graph unless something holds it. Statistics codes are compared as whole
 * sequences, so tests clear the events just before the step they watch.
 */
#include "GraphFixture.h"

#include "Error.h"
#include "Filter.h"
#include "NodeHierarchyUri.h"
#include "Uri.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kPage = "http://127.0.0.1/site/page.htm";
const std::string kOther = "http://127.0.0.1/site/other.htm";
const std::string kThird = "http://127.0.0.1/site/third.htm";

// A filter that lets nothing through.
CFilter nothingFilter()
{
    // A default filter lets the links of these tests through, so comparing it with this one tells
    // a link that was filtered out from one that does not exist.
    CFilter filter;
    filter.exclude_all_kinds();
    return filter;
}

class LinkGraphCore : public GraphFixture {
protected:
    // Makes the node of url an alias of the node of target.
    CGraphNode* aliasOf(const std::string& url, const std::string& targetKey)
    {
        // The target is given as a key and need not be in the graph, which lets tests build
        // aliases that lead nowhere. The target's own list of alias keys is not updated.
        CGraphNode* node = insert(url);
        node->status = CGraphNode::kAlias;
        node->set_alias_target(targetKey);
        return node;
    }
};

}  // namespace

TEST_F(LinkGraphCore, NodeOfFollowsAliasesAndStopsAtUnknownTargetsAndCircles)
{
    // Builds a chain from kPage over kOther to kThird, one alias with an unknown target, and two
    // aliases that name each other. Without a stop for circles, looking up the last pair would not
    // end.
    CGraphNode* last = insert(kThird);
    aliasOf(kOther, keyOf(kThird));
    aliasOf(kPage, keyOf(kOther));
    aliasOf("http://127.0.0.1/site/lost.htm", "http://127.0.0.1/site/nowhere.htm");
    aliasOf("http://127.0.0.1/site/ping.htm", keyOf("http://127.0.0.1/site/pong.htm"));
    aliasOf("http://127.0.0.1/site/pong.htm", keyOf("http://127.0.0.1/site/ping.htm"));

    struct Case {
        std::string url;
        CGraphNode* node;
        int found;
    };
    const Case cases[] = {
        {kPage, last, 1},                                // two aliases to the final node
        {kThird, last, 1},                               // no alias
        {"http://127.0.0.1/site/lost.htm", nullptr, 0},  // alias of an unknown key
        {"http://127.0.0.1/site/ping.htm", nullptr, 0},  // aliases in a circle end
        {"http://127.0.0.1/site/none.htm", nullptr, 0},  // unknown
    };
    for (const Case& c : cases) {
        // Starts at a value the look-up does not give, so a 0 afterwards shows that found was
        // written even when there is no node.
        int found = -1;
        EXPECT_EQ(m_graph->node_of(keyOf(c.url), found), c.node) << c.url;
        EXPECT_EQ(found, c.found) << c.url;
    }
}

TEST_F(LinkGraphCore, ElementStatusAndActionOfKeys)
{
    CGraphNode* third = insert(kThird);
    third->element.m_sTitle = "third";
    CGraphNode* other = aliasOf(kOther, keyOf(kThird));
    other->element.m_sTitle = "other";
    aliasOf(kPage, keyOf(kOther));

    int found = -1;
    // One step only: an alias of an alias gives the intermediate node's element.
    EXPECT_EQ(m_graph->element_of(keyOf(kPage), found).m_sTitle, "other");
    EXPECT_EQ(found, 1);
    // An unknown key still gives an element: it has no URI but knows its site manager. The caller
    // has to look at found to tell it from a real one.
    const CElement unknown = m_graph->element_of("http://127.0.0.1/site/none.htm", found);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(unknown.m_pURI, nullptr);
    EXPECT_EQ(unknown.site_manager(), &m_site);

    // The status is that of the node filed under the key; the alias is not followed here. An
    // unknown key reads as kDone, just like a page with nothing left to do.
    EXPECT_EQ(m_graph->status_of(keyOf(kPage)), CGraphNode::kAlias);
    EXPECT_EQ(m_graph->status_of("http://127.0.0.1/site/none.htm"), CGraphNode::kDone);

    // One error object serves all three calls. It stays ok through the two that succeed, and the
    // one with the unknown key fills in the code and the key as its text.
    CError error;
    m_graph->set_to_parse_html(keyOf(kThird), error);
    EXPECT_EQ(third->status, CGraphNode::kParsePage);
    m_graph->set_to_do_nothing(keyOf(kThird), error);
    EXPECT_EQ(third->status, CGraphNode::kDone);
    EXPECT_TRUE(error.is_ok());
    m_graph->set_to_parse_html("http://127.0.0.1/site/none.htm", error);
    EXPECT_EQ(error.code_of(), CError::KEY_NOT_FOUND);
    EXPECT_EQ(error.text4_of(), "http://127.0.0.1/site/none.htm");
}

TEST_F(LinkGraphCore, LinkQueriesPassTheFilterAndCountAnchoredLinks)
{
    CGraphNode* page = insert(kPage);
    CGraphNode* other = insert(kOther);
    CGraphNode* third = insert(kThird);
    link(page, other);
    CError error;
    EXPECT_TRUE(m_graph->has_outbound_links(keyOf(kPage), error, CFilter()));
    EXPECT_FALSE(m_graph->has_outbound_links(keyOf(kPage), error, nothingFilter()));
    // A fragment is ignored when the page is looked up, so page.htm#part gives the answer for
    // page.htm.
    EXPECT_TRUE(m_graph->has_outbound_links(keyOf(kPage) + "#part", error, CFilter()));
    EXPECT_TRUE(m_graph->has_inbound_links(keyOf(kOther), error, CFilter()));
    EXPECT_FALSE(m_graph->has_inbound_links(keyOf(kOther), error, nothingFilter()));
    // The link runs from page to other, so page has no inbound link. The direction matters even
    // though both nodes are in the graph.
    EXPECT_FALSE(m_graph->has_inbound_links(keyOf(kPage), error, CFilter()));
    EXPECT_TRUE(error.is_ok());

    // A page whose only link is an anchored link has outbound links whatever the filter.
    auto anchored = std::make_unique<CAnchoredLink>();
    anchored->m_pSourcePage = third;
    anchored->m_pTargetPage = page;
    m_graph->add_inbound_anchor(page, anchored.get());
    m_graph->add_anchored_link(third, std::move(anchored));
    EXPECT_TRUE(m_graph->has_outbound_links(keyOf(kThird), error, nothingFilter()));

    // An empty key just answers false, whereas an unknown key also reports KEY_NOT_FOUND.
    EXPECT_FALSE(m_graph->has_outbound_links("", error, CFilter()));
    EXPECT_TRUE(error.is_ok());
    EXPECT_FALSE(m_graph->has_outbound_links("http://127.0.0.1/site/none.htm", error, CFilter()));
    EXPECT_EQ(error.code_of(), CError::KEY_NOT_FOUND);
    // Cleared so that the same code found after the next call must come from has_inbound_links.
    error.clear();
    EXPECT_FALSE(m_graph->has_inbound_links("http://127.0.0.1/site/none.htm", error, CFilter()));
    EXPECT_EQ(error.code_of(), CError::KEY_NOT_FOUND);

    // The link from page is still in other's inbound list; the status alone turns the answer to
    // false.
    other->status = CGraphNode::kAlias;
    EXPECT_FALSE(m_graph->has_inbound_links(keyOf(kOther), error, CFilter()));
}

TEST_F(LinkGraphCore, InsertionDecidesWhatTheCrawlDoesAndSendsOneStatisticsEvent)
{
    m_graph->exclude_paths = {"http://127.0.0.1/site/private/"};
    m_graph->robots_txt_paths = {"/site/robots-only/"};
    struct Case {
        // One address per way the insertion can go. adjust changes the element before it is
        // inserted, and events lists the codes expected, in order.
        const char* url;
        std::function<void(CElement&)> adjust;
        bool wordDocs;
        int status;
        std::vector<std::uint32_t> events;
    };
    // k is captured by value because the returned function is stored in the table and runs after
    // this call has ended.
    const auto kind = [](std::int32_t k) { return [k](CElement& e) { e.m_nKind = k; }; };
    const auto none = [](CElement&) {};
    // The rows show the order of decisions. An excluded address gets kDone and sends no event. A
    // link already known to be valid has nothing left to check. A Word document is parsed or
    // merely checked depending on the site's switch, which is why e.doc and f.doc differ in status
    // but not in event.
    const std::vector<Case> cases = {
        {"http://127.0.0.1/site/a.htm", none, false, CGraphNode::kParsePage, {2}},
        {"http://127.0.0.1/site/b.gif", none, false, CGraphNode::kCheckOnly, {4}},
        {"http://127.0.0.1/site/c.jpg", none, false, CGraphNode::kCheckOnly, {3}},
        {"mailto:someone@127.0.0.1", none, false, CGraphNode::kDone, {5}},
        {"http://127.0.0.1/site/d.map", kind(kElementImageMap), false, CGraphNode::kImageMap, {8}},
        {"http://127.0.0.1/site/e.doc", kind(kElementWord), true, CGraphNode::kWordDocument, {8}},
        {"http://127.0.0.1/site/f.doc", kind(kElementWord), false, CGraphNode::kCheckOnly, {8}},
        {"http://127.0.0.1/site/g.swf", kind(kElementFlash), false, CGraphNode::kFlashMovie, {8}},
        {"http://127.0.0.1/site/h.pdf", [](CElement& e) { e.m_nLinkState = kLinkValid; }, false, CGraphNode::kDone, {8}},
        {"http://127.0.0.1/site/private/i.htm", none, false, CGraphNode::kDone, {}},
        {"http://127.0.0.1/site/robots-only/j.htm", none, false, CGraphNode::kDone, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Has to be set before the insertion, which is where the status is decided.
        m_site.parseWordDocs = c.wordDocs;
        m_site.clearEvents();
        CElement element = elementOf(c.url);
        c.adjust(element);
        CError error;
        CGraphNode* node = m_graph->insert(element, error, false);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->status, c.status);
        EXPECT_EQ(m_site.statisticsCodes(), c.events);
        // Both excluded addresses end with kDone, but the flag is set just for the one covered by
        // the robots paths.
        EXPECT_EQ(node->element.m_bRobotsExcluded, std::string(c.url).find("robots-only") != std::string::npos);
        EXPECT_EQ(node->key_text(), element.m_pURI->normalized());
    }
}

TEST_F(LinkGraphCore, PageRulesAreReadWithoutTheSymbolTableLockAndOnlyForNewNodes)
{
    m_site.storedPageRules[keyOf(kPage)] = {{0x10, "needle"}};
    // One entry per read, so the vector shows both how many reads took place and whether the lock
    // was held during each.
    std::vector<bool> lockedWhileReading;
    // A read made under the lock would keep other threads that need the symbol table waiting until
    // the site has delivered the rules.
    m_site.onLoadPageRules = [this, &lockedWhileReading](std::string_view) {
        lockedWhileReading.push_back(m_graph->symbol_table_door.IsHeldByCurrentThread());
    };

    CGraphNode* node = insert(kPage);
    ASSERT_EQ(node->page_rules().GetCount(), 1u);
    EXPECT_EQ(CAssertionNodeList::RuleOf(*node->page_rules().begin())->m_sTarget, "needle");
    insert(kPage);                      // known, not replaced: nothing read
    insert("http://127.0.0.1/site/x.gif");  // not a page: nothing read
    insert(kPage, true);                // replaced: read again, the rules replaced
    EXPECT_EQ(node->page_rules().GetCount(), 1u);
    // Four insertions give two reads, the first insertion of the page and its replacement, both
    // without the lock.
    EXPECT_EQ(lockedWhileReading, (std::vector<bool> {false, false}));
}

TEST_F(LinkGraphCore, InsertingAKnownKeyCopiesTheElementAndReplacingDetachesTheOldLinks)
{
    // The four nodes cover the kinds of target a replaced page can have: one that another page
    // also links to, an image, and an external address.
    CGraphNode* page = insert(kPage);
    CGraphNode* kept = insert(kOther);
    CGraphNode* image = insert("http://127.0.0.1/site/pic.gif");
    CGraphNode* external = insert("http://other.example/x.htm");
    link(page, kept);
    link(insert(kThird), kept);  // kept has another referrer
    m_graph->add_contained_link(page, image, "a picture");
    m_graph->add_inbound_link(page, image);
    link(page, external);
    // Takes the page out of the state that insertion gave it, so the checks can tell whether a
    // second insertion resets the status.
    page->status = CGraphNode::kDone;

    CElement changed = elementOf(kPage);
    changed.m_sTitle = "changed";
    CError error;
    // Without the replace flag the known node is kept and just its element is overwritten; status
    // and links stay.
    EXPECT_EQ(m_graph->insert(changed, error, false), page);
    EXPECT_EQ(page->element.m_sTitle, "changed");
    EXPECT_EQ(page->status, CGraphNode::kDone);
    // These are kept and external. The image is a contained link and sits in a list of its own.
    EXPECT_EQ(page->outbound_links.size(), 2u);

    m_site.clearEvents();
    // With the flag it is still the same node object, so pointers from referrers stay valid, but
    // its outgoing links are dropped and it is to be parsed again.
    EXPECT_EQ(m_graph->insert(changed, error, true), page);
    EXPECT_EQ(page->status, CGraphNode::kParsePage);
    EXPECT_TRUE(page->outbound_links.empty());
    EXPECT_TRUE(page->contained_links.empty());
    EXPECT_TRUE(page->image_alt_texts.empty());
    // Down from two to one: the entry of kThird is left, and it is what keeps this target in the
    // graph.
    EXPECT_EQ(kept->inbound_links.size(), 1u);
    EXPECT_EQ(filed(kOther), kept);
    // Targets nothing else links to left the graph; the external one's state is kept.
    EXPECT_EQ(filed("http://127.0.0.1/site/pic.gif"), nullptr);
    EXPECT_EQ(filed("http://other.example/x.htm"), nullptr);
    // The external node is deleted, but its state is kept under its key, so it outlives the node.
    EXPECT_EQ(m_graph->m_RefreshedExternals.count(keyOf("http://other.example/x.htm")), 1u);
    // The external target sends 14, the page leaves the counts (nothing: not yet
    // verified), then comes back as a page to parse (2).
    EXPECT_EQ(m_site.statisticsCodes(), (std::vector<std::uint32_t> {14, 2}));
}

TEST_F(LinkGraphCore, InsertingOnAnAliasGivesTheNodeItStandsForAndLeavesItsElementAlone)
{
    CGraphNode* target = insert(kOther);
    target->element.m_sTitle = "target";
    CGraphNode* alias = aliasOf(kPage, keyOf(kOther));

    CElement element = elementOf(kPage);
    element.m_sTitle = "from the alias";
    CError error;
    // The alias is followed for the result but not for the element, which goes to the node filed
    // under the key. Writing it to the target would give that node another page's address.
    EXPECT_EQ(m_graph->insert(element, error, false), target);
    EXPECT_EQ(target->element.m_sTitle, "target");
    EXPECT_EQ(target->key_text(), keyOf(kOther));
    EXPECT_EQ(filed(kOther), target);
    EXPECT_EQ(alias->element.m_sTitle, "from the alias");
}

TEST_F(LinkGraphCore, RemovingAReferencedNodeLeavesABrokenPlaceholder)
{
    CGraphNode* page = insert(kPage);
    CGraphNode* other = insert(kOther);
    CGraphNode* third = insert(kThird);
    link(other, page);
    link(page, third);
    // Alias target, flags and anchor are set so that the removal has something to reset. The link
    // from other is what keeps the node from being deleted.
    page->set_alias_target("somewhere");
    page->element.m_nFlags = 0x8;
    page->add_anchor_target("part");
    auto anchored = std::make_unique<CAnchoredLink>();
    anchored->m_pSourcePage = other;
    anchored->m_pTargetPage = page;
    // other takes ownership below, so a plain pointer is kept for checking the state after the
    // removal.
    CAnchoredLink* into = anchored.get();
    m_graph->add_inbound_anchor(page, into);
    m_graph->add_anchored_link(other, std::move(anchored));
    auto rule = std::make_unique<CAssertionNode>();
    rule->m_nStatus = CAssertionNode::kFailed;
    page->page_rules_to_edit().AddTail(std::move(rule));

    // Both rounds work on the same node: the second one removes a placeholder that the first one
    // left behind.
    for (const bool markOnly : {false, true}) {
        SCOPED_TRACE(markOnly);
        m_site.clearEvents();
        m_graph->remove_node(keyOf(kPage), markOnly);
        ASSERT_EQ(filed(kPage), page);
        // With markOnly the placeholder changes its kind to a bookmark; without it the kind stays
        // as it was.
        EXPECT_EQ(page->element.m_nKind, markOnly ? kElementBookmark : kElementHtml);
        EXPECT_EQ(page->element.m_nLinkState, kLinkBroken);
        EXPECT_TRUE(page->outbound_links.empty());
        EXPECT_TRUE(third->inbound_links.empty());
        EXPECT_EQ(page->status, CGraphNode::kParsePage);
        EXPECT_EQ(page->alias_target(), "");
        EXPECT_EQ(page->element.m_nFlags, 0);
        // The anchored link from other stays in place and is marked broken, because the page it
        // leads to is gone.
        EXPECT_EQ(into->state_of(), CAnchoredLink::kBroken);
        EXPECT_FALSE(page->has_anchor("top"));
        EXPECT_EQ(CAssertionNodeList::RuleOf(*page->page_rules().begin())->m_nStatus, CAssertionNode::kNotEvaluated);
        // The failed rule is reset once (17), then the broken link counted (6).
        EXPECT_EQ(m_site.statisticsCodes(), markOnly ? std::vector<std::uint32_t> {6} : (std::vector<std::uint32_t> {17, 6}));
        page->element.m_nKind = kElementHtml;
    }
}

TEST_F(LinkGraphCore, RemovedNodeLeavesEveryIndexThatRefersToIt)
{
    // A query variant of kPage. The base page lists it among its calls with parameters, which is
    // one more place holding a pointer to the node.
    const std::string queried = "http://127.0.0.1/site/page.htm?x=1";
    CGraphNode* base = insert(kPage);
    CGraphNode* node = insert(queried);
    CGraphNode* target = insert(kOther);
    CGraphNode* alias = insert(kThird);
    alias->status = CGraphNode::kAlias;
    alias->set_alias_target(keyOf(queried));
    node->alias_keys_to_edit() = {keyOf(kThird)};
    link(node, target);
    base->local_calls_with_params_to_edit().push_back(node);
    auto anchored = std::make_unique<CAnchoredLink>();
    anchored->m_pSourcePage = node;
    anchored->m_pTargetPage = target;
    m_graph->add_inbound_anchor(target, anchored.get());
    m_graph->add_anchored_link(node, std::move(anchored));
    // The node is queued ahead of target, so a removal that missed the queue would show up as the
    // wrong first result.
    m_graph->push_unknown_link(node, false);
    m_graph->push_unknown_link(target, false);
    // The second call returns 0 because the page is waiting already, and the list below holds it
    // once.
    EXPECT_EQ(m_graph->add_unverified(node), 1);
    EXPECT_EQ(m_graph->add_unverified(node), 0);
    EXPECT_EQ(m_graph->pages_awaiting_anchor_check(), std::vector<CGraphNode*> {node});
    // The digest is registered from the node's own field, so the field has to be filled first.
    node->md5key = "0123456789abcdef";
    EXPECT_TRUE(m_graph->register_digest(node));
    // Worked out beforehand, because the removal deletes the node that owns the URI while the
    // place is still needed for the check afterwards.
    const HierarchyUri where = hierarchy_uri_of(*node->element.m_pURI);
    ASSERT_TRUE(m_graph->m_VirtualHierarchy.addItem({}, &where));

    // Nothing links to this node, so it is deleted and not kept as a placeholder. Each reference
    // set up above would otherwise point to freed memory.
    m_graph->remove_node(keyOf(queried), false);

    EXPECT_EQ(filed(queried), nullptr);
    EXPECT_EQ(filed(kThird), nullptr);  // its alias went with it
    // target stays in the graph and in the queue although the removal took its one inbound link.
    EXPECT_EQ(m_graph->pop_unknown_link(), target);
    EXPECT_EQ(m_graph->pop_unknown_link(), nullptr);
    EXPECT_TRUE(m_graph->pages_awaiting_anchor_check().empty());
    EXPECT_EQ(m_graph->find_digest_node("0123456789abcdef"), nullptr);
    EXPECT_FALSE(m_graph->m_VirtualHierarchy.hasItem({}, &where));
    EXPECT_TRUE(base->local_calls_with_params().empty());
    EXPECT_TRUE(target->inbound_links.empty());
    EXPECT_TRUE(target->in_anchors.empty());
    // The digest is free for another node.
    CGraphNode* other = insert("http://127.0.0.1/site/copy.htm");
    // The same digest as before: had the old entry stayed in the table, this registration could
    // not succeed.
    other->md5key = "0123456789abcdef";
    EXPECT_TRUE(m_graph->register_digest(other));
}

TEST_F(LinkGraphCore, NodeLosingItsLastReferrerLeavesTheGraphUnlessItMustStay)
{
    struct Case {
        const char* url;
        std::function<void(CGraphNode&)> adjust;
        // keep is passed on to remove_inbound_link, and stays tells whether the node is expected
        // to be in the graph afterwards.
        bool keep;
        bool stays;
        std::vector<std::uint32_t> events;
    };
    const auto none = [](CGraphNode&) {};
    // Three things hold a node without referrers: the keep argument, the forced mark, and being a
    // valid local file. For those that leave, the code depends on the node: 10 when broken, 15 for
    // mail, 14 for an external address, and none for an ordinary page not yet verified.
    const std::vector<Case> cases = {
        {"http://127.0.0.1/site/a.htm", none, false, false, {}},
        {"http://127.0.0.1/site/b.htm", [](CGraphNode& n) { n.element.m_nLinkState = kLinkBroken; }, false, false, {10}},
        {"mailto:someone@127.0.0.1", none, false, false, {15}},
        {"http://other.example/f.htm", none, false, false, {14}},
        {"http://127.0.0.1/site/c.htm", none, true, true, {}},
        {"http://127.0.0.1/site/d.htm", [](CGraphNode& n) { n.forced = 1; }, false, true, {}},
        {"file:///var/site/e.htm", [](CGraphNode& n) { n.element.m_nLinkState = kLinkValid; n.element.m_bExternal = 0; },
         false, true, {}},
    };
    CGraphNode* source = insert(kPage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CGraphNode* target = insert(c.url);
        c.adjust(*target);
        // Just the inbound side is recorded, so source holds no pointer to a target that is
        // deleted a few lines later.
        m_graph->add_inbound_link(source, target);
        m_site.clearEvents();
        // The order is target first and source second, the reverse of add_inbound_link. Swapped
        // arguments would still compile.
        m_graph->remove_inbound_link(target, source, c.keep);
        // The graph is asked by address because target may have been deleted and must not be read
        // any more.
        EXPECT_EQ(filed(c.url) != nullptr, c.stays);
        EXPECT_EQ(m_site.statisticsCodes(), c.events);
    }
    // The state of an external address that left is kept for the next time it is met.
    EXPECT_EQ(m_graph->m_RefreshedExternals.at(keyOf("http://other.example/f.htm")), kLinkNotVerified);

    // A page that links to itself is not released by its own link.
    m_graph->add_inbound_link(source, source);
    // The last inbound entry is gone, but node and referrer are the same, so the node stays.
    m_graph->remove_inbound_link(source, source, false);
    EXPECT_EQ(filed(kPage), source);
}

TEST_F(LinkGraphCore, ClearingLinksAndDeletingAllNodes)
{
    CGraphNode* page = insert(kPage);
    CGraphNode* shared = insert(kOther);
    // Linked to by page alone, and as a frame, which shows that frame targets are released like
    // ordinary ones.
    CGraphNode* only = insert(kThird);
    link(page, shared);
    link(insert("http://127.0.0.1/site/fourth.htm"), shared);
    m_graph->add_frame_link(page, only);
    m_graph->add_inbound_link(page, only);
    page->set_alias_target("redirected");

    m_graph->clear_links_of(page);
    EXPECT_TRUE(page->outbound_links.empty());
    EXPECT_TRUE(page->frames().empty());
    EXPECT_EQ(page->alias_target(), "");
    // The two referrers were page and the fourth page; the latter is left, so the node stays.
    EXPECT_EQ(shared->inbound_links.size(), 1u);
    EXPECT_EQ(filed(kThird), nullptr);
    EXPECT_EQ(filed(kPage), page);

    m_graph->push_unknown_link(page, true);
    // Pushing with true raises the count by one. It starts at -1, as the queue test below shows,
    // so the first such push gives 0.
    EXPECT_EQ(page->retry_count, 0);
    m_graph->m_Totals.files = 3;
    // The queue and the totals have to go together with the nodes, since the queue would otherwise
    // hold pointers to deleted ones.
    m_graph->delete_all_nodes();
    EXPECT_TRUE(m_graph->m_SymbolTable.empty());
    EXPECT_EQ(m_graph->unknown_link_count(), 0u);
    EXPECT_EQ(m_graph->m_Totals.files, 0);
}

TEST_F(LinkGraphCore, QueueKeepsPushOrderAndHonoursTheQueuingSwitch)
{
    CGraphNode* a = insert(kPage);
    CGraphNode* b = insert(kOther);
    auto waiting = std::make_unique<CAssertionNodeList>(true);
    auto rule = std::make_unique<CAssertionNode>();
    rule->m_sName = "waiting";
    waiting->AddTail(std::move(rule));
    // The rules wait under a pattern. The star stands for any ending, so site/other.htm matches
    // and site/page.htm does not.
    m_graph->m_UnassignedRules["http://127.0.0.1/site/o*"] = std::move(waiting);

    // With the switch off a push does nothing at all: nothing is queued and the retry count stays
    // at its starting value.
    m_graph->m_bQueueLinks = 0;
    m_graph->push_unknown_link(a, true);
    EXPECT_EQ(m_graph->unknown_link_count(), 0u);
    EXPECT_EQ(a->retry_count, -1);

    m_graph->m_bQueueLinks = 1;
    // b is pushed twice on purpose. The queue does not drop duplicates, so it comes out first and
    // third.
    m_graph->push_unknown_link(b, false);
    m_graph->push_unknown_link(a, false);
    m_graph->push_unknown_link(b, false);
    // The waiting list is copied and not used up, so the second push of the same page adds the
    // rule again.
    EXPECT_EQ(b->page_rules().GetCount(), 2u);  // a copy per push, for the matching key only
    EXPECT_TRUE(a->page_rules().IsEmpty());
    EXPECT_EQ(m_graph->pop_unknown_link(), b);
    EXPECT_EQ(m_graph->pop_unknown_link(), a);
    EXPECT_EQ(m_graph->pop_unknown_link(), b);
    EXPECT_EQ(m_graph->pop_unknown_link(), nullptr);
}

TEST_F(LinkGraphCore, QueueIsArchivedAsKeysAndReadBackReversedThroughTheGraph)
{
    // The queue is written in the order page, other, third. Each of them meets a different fate in
    // the second graph.
    for (const std::string& url : {kPage, kOther, kThird})
        m_graph->push_unknown_link(insert(url), false);
    CMemFile file;
    {
        // The inner scope ends the archive before the bytes are taken out of the file it writes
        // to.
        CArchive ar(&file, CArchive::store);
        m_graph->m_UnknownLinks.Serialize(ar);
        ar.Close();
    }
    const std::vector<std::uint8_t> bytes = file.Detach();

    // A graph that knows the first and the last page only; one of them as an alias.
    CLinkGraph loaded;
    // Set before the first insertion, which takes its settings from the site and reports its
    // statistics to it.
    loaded.m_pSiteManager = &m_site;
    CError error;
    CGraphNode* first = loaded.insert(elementOf(kPage), error, false);
    CGraphNode* last = loaded.insert(elementOf("http://127.0.0.1/site/last.htm"), error, false);
    CGraphNode* alias = loaded.insert(elementOf(kThird), error, false);
    alias->status = CGraphNode::kAlias;
    alias->set_alias_target(keyOf("http://127.0.0.1/site/last.htm"));
    CMemFile input(bytes);
    CArchive ar(&input, CArchive::load);
    loaded.m_UnknownLinks.Serialize(ar);
    // Read in reverse, the keys are third, other, page. third is an alias and gives last, other is
    // unknown here and is dropped, and page gives first.
    EXPECT_EQ(std::vector<CGraphNode*>(loaded.m_UnknownLinks.begin(), loaded.m_UnknownLinks.end()),
              (std::vector<CGraphNode*> {last, first}));

    // The queue read behind the graph's back is still kept in step with removals.
    loaded.remove_node(keyOf("http://127.0.0.1/site/last.htm"), false);
    // last stood at the head of the queue, so getting first here shows that its entry went with
    // the node.
    EXPECT_EQ(loaded.pop_unknown_link(), first);
    EXPECT_EQ(loaded.pop_unknown_link(), nullptr);
}
