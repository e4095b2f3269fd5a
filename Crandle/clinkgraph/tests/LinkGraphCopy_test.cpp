/*
 * Checks what happens to nodes and links when a page gets another address: by a redirect
 * (alter_node_Url), a rename or committed copy (commit_move_rename), a plain copy (copy_node) or a
 * retargeting of links (replace_outbound_links). Each test builds a few nodes, runs the operation
 * and reads the graph again, often by key through filed, since the node behind a key may have been
 * kept, replaced or deleted. A link is recorded at both ends, so the outbound list of one node is
 * compared with the inbound list of the other. Loops that reuse the same addresses empty the graph
 * after each round.
 */
#include "GraphFixture.h"

#include "Filter.h"
#include "GraphNodePtrList.h"
#include "Uri.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// In most tests kSource links to kPage and kPage to kTarget, while kNew and kMoved are the
// addresses a page goes to.
const std::string kSource = "http://127.0.0.1/site/index.htm";
const std::string kPage = "http://127.0.0.1/site/old.htm";
const std::string kNew = "http://127.0.0.1/site/new.htm";
const std::string kTarget = "http://127.0.0.1/site/t.htm";
const std::string kMoved = "http://127.0.0.1/site/moved/old.htm";

class LinkGraphCopy : public GraphFixture {
protected:
    // The copy keeps list order and repeated entries, so comparing it with an expected vector also
    // checks where a link was put and how often it occurs.
    std::vector<CGraphNode*> nodes(const CGraphNode::NodeList& list) { return list.to_vector(); }

    // The URI of an absolute URL, kept for the test.
    const CUri& uriOf(const std::string& url)
    {
        // The returned reference points into this element, so the element has to outlive the call.
        // When the vector grows it moves the owning pointers and not the elements, so references
        // handed out earlier stay good.
        m_elements.push_back(std::make_unique<CElement>(elementOf(url)));
        return *m_elements.back()->m_pURI;
    }

    // A node occurs once per link, so two links between the same pages count as 2.
    std::size_t count(const CGraphNode::NodeList& list, const CGraphNode* node) { return list.count(node); }

    bool hasCode(std::uint32_t code)
    {
        // Tells that a code was sent, not how often or in what order. Clear the events before the
        // step under test, or codes sent while the graph was built will match too.
        const std::vector<std::uint32_t> codes = m_site.statisticsCodes();
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }

    std::vector<std::unique_ptr<CElement>> m_elements;
};

}  // namespace

// The old node is not renamed. A second node is filed under the new address and takes over the
// links and the request, while the old one stays under its own key as an alias.
TEST_F(LinkGraphCopy, RedirectToANewAddressMovesLinksRequestAndLevelAndLeavesAnAlias)
{
    CGraphNode* source = insert(kSource);
    CGraphNode* page = insert(kPage);
    link(source, page);
    // These values are set on the old node alone, so finding them on the new node shows that they
    // were carried over.
    page->level = 3;
    page->status = CGraphNode::kParsePage;
    page->post_request = 1;
    page->request_data.SetStatusCode(301);
    // Rules are stored for the new key and none for the old one, so the single rule found later
    // was read for the new address and not taken from the old node.
    m_site.storedPageRules[keyOf(kNew)] = {{0x1, "copyright"}};

    CGraphNode* moved = m_graph->alter_node_Url(page, kNew);
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(moved, page);
    EXPECT_EQ(filed(kNew), moved);
    EXPECT_EQ(moved->status, CGraphNode::kParsePage);
    EXPECT_EQ(moved->post_request, 1);
    EXPECT_EQ(moved->request_data.GetStatusCode(), 301);
    EXPECT_EQ(moved->page_rules().GetCount(), 1u);
    EXPECT_EQ(moved->level, 3);
    EXPECT_EQ(nodes(moved->inbound_links), std::vector<CGraphNode*> {source});
    // The link is turned round at both ends: source now names the new node, the new node names
    // source, and the old node is left without referrers.
    EXPECT_EQ(nodes(source->outbound_links), std::vector<CGraphNode*> {moved});
    EXPECT_TRUE(page->inbound_links.empty());

    // filed gives the node held under exactly this key, here the alias itself. The call of node_of
    // further down follows the alias and gives the new node for the same key.
    EXPECT_EQ(filed(kPage), page);
    EXPECT_EQ(page->status, CGraphNode::kAlias);
    EXPECT_EQ(page->alias_target(), keyOf(kNew));
    // The relation is recorded in both directions: the alias holds the key of its target, and the
    // target lists the keys of its aliases.
    EXPECT_EQ(moved->alias_keys(), std::vector<std::string> {keyOf(kPage)});
    int found = 0;
    EXPECT_EQ(m_graph->node_of(keyOf(kPage), found), moved);

    // The redirection reported again lists the old key once.
    EXPECT_EQ(m_graph->alter_node_Url(page, kNew), moved);
    EXPECT_EQ(moved->alias_keys().size(), 1u);
}

TEST_F(LinkGraphCopy, RedirectToTheSameUriChangesNothingAndToAKnownNodeKeepsTheSmallerLevel)
{
    CGraphNode* source = insert(kSource);
    CGraphNode* page = insert(kPage);
    link(source, page);
    // The status is remembered instead of spelled out, so the check does not depend on which
    // status insertion chooses.
    const int status = page->status;
    EXPECT_EQ(m_graph->alter_node_Url(page, kPage), page);
    EXPECT_EQ(page->status, status);
    EXPECT_TRUE(page->alias_target().empty());
    EXPECT_EQ(nodes(source->outbound_links), std::vector<CGraphNode*> {page});
    // Still two nodes: neither an alias nor a second node was made for the unchanged address.
    EXPECT_EQ(m_graph->m_SymbolTable.size(), 2u);

    // The second half redirects to a node that exists already and has a referrer of its own, so
    // two sets of links and two levels have to be merged.
    CGraphNode* known = insert(kNew);
    CGraphNode* other = insert(kTarget);
    link(other, known);
    known->level = 5;
    page->level = 2;
    EXPECT_EQ(m_graph->alter_node_Url(page, kNew), known);
    // Of the levels 5 and 2 the smaller one wins. A node created by the redirect itself takes the
    // old level unchanged, as the 3 in the test above.
    EXPECT_EQ(known->level, 2);
    // The referrer that came with the redirect stands before the one the node already had.
    EXPECT_EQ(nodes(known->inbound_links), (std::vector<CGraphNode*> {source, other}));
    EXPECT_EQ(nodes(source->outbound_links), std::vector<CGraphNode*> {known});
}

TEST_F(LinkGraphCopy, APageMovedToAnAddressAlreadyKnownIsListedAsMovedOnce)
{
    // Whichever the crawl reaches first, the moved page is listed under its new address.
    const CFilter all(CFilter::kAnyState, CFilter::kAnyPlace);
    // In the first round the redirect of kPage creates the node of kNew and that of kMoved finds
    // it there. In the second round both find a node that was inserted beforehand.
    for (const bool targetKnownFirst : {false, true}) {
        CGraphNode* known = targetKnownFirst ? insert(kNew) : nullptr;
        // The known target has answered for itself with 200, whereas a node created by the
        // redirect takes over the 301. It has to be listed as moved in both cases.
        if (known)
            known->request_data.SetStatusCode(200);
        for (const std::string& old : {kPage, kMoved}) {
            CGraphNode* page = insert(old);
            page->request_data.SetStatusCode(301);
            m_graph->alter_node_Url(page, kNew);
        }
        CGraphNodePtrList moved;
        m_graph->moved_nodes_of(moved, all);
        // Two old addresses lead to the same node, and the list holds that node once, not once per
        // old address.
        ASSERT_EQ(moved.GetCount(), 1u) << targetKnownFirst;
        EXPECT_EQ(moved.GetHead(), filed(kNew)) << targetKnownFirst;
        m_graph->delete_all_nodes();
    }
}

TEST_F(LinkGraphCopy, RedirectToAnExcludedAddressMakesANodeThatIsNotFetched)
{
    // The two lists take different forms: robots paths start at the server root, while excluded
    // paths are full addresses. Both match as beginnings, so /site/private covers
    // /site/private/a.htm.
    m_graph->robots_txt_paths = {"/site/private"};
    m_graph->exclude_paths = {"http://127.0.0.1/site/drafts"};
    struct Case {
        const char* url;
        // Expected value of m_bRobotsExcluded. Both exclusions stop the fetch, but the flag is set
        // for the robots path alone.
        int robots;
    };
    for (const Case c : {Case {"http://127.0.0.1/site/private/a.htm", 1}, Case {"http://127.0.0.1/site/drafts/a.htm", 0}}) {
        CGraphNode* page = insert(kPage);
        // A redirect hands this status on to the new node, as the first test shows. Ending with
        // kDone therefore means that the exclusion overrides the inherited status.
        page->status = CGraphNode::kParsePage;
        CGraphNode* moved = m_graph->alter_node_Url(page, c.url);
        ASSERT_NE(moved, page) << c.url;
        EXPECT_EQ(moved->status, CGraphNode::kDone) << c.url;
        EXPECT_EQ(moved->element.m_bRobotsExcluded, c.robots) << c.url;
        m_graph->delete_all_nodes();
    }
}

TEST_F(LinkGraphCopy, RenameInPlaceRefilesTheNodeDeletesItsAliasesAndMayLeaveARedirectPage)
{
    for (const bool leaveRedirect : {true, false}) {
        SCOPED_TRACE(leaveRedirect);
        CGraphNode* source = insert(kSource);
        CGraphNode* page = insert(kPage);
        CGraphNode* target = insert(kTarget);
        link(source, page);
        link(page, target);
        // The page gets an anchored link in each direction, one to target and one from source,
        // because the rename treats the two differently.
        auto anchored = std::make_unique<CAnchoredLink>();
        anchored->m_pSourcePage = page;
        anchored->m_pTargetPage = target;
        anchored->set_label("part");
        // The target is given the raw pointer first, since the next call moves ownership to the
        // source page and leaves this unique_ptr null.
        m_graph->add_inbound_anchor(target, anchored.get());
        m_graph->add_anchored_link(page, std::move(anchored));
        auto into = std::make_unique<CAnchoredLink>();
        into->m_pSourcePage = source;
        into->m_pTargetPage = page;
        into->set_label("intro");
        m_graph->add_inbound_anchor(page, into.get());
        m_graph->add_anchored_link(source, std::move(into));
        // An earlier redirection left an alias that stands for the page.
        CGraphNode* alias = insert(kNew);
        alias->status = CGraphNode::kAlias;
        alias->set_alias_target(keyOf(kPage));
        page->alias_keys_to_edit().push_back(keyOf(kNew));

        // In place, so the same node object is filed under the new key. Pointers held by other
        // nodes stay valid, and the link from source needs no change.
        m_graph->commit_move_rename(keyOf(kPage), uriOf(kMoved), true, leaveRedirect, false);

        EXPECT_EQ(filed(kNew), nullptr);
        EXPECT_EQ(filed(kMoved), page);
        EXPECT_EQ(page->key_text(), keyOf(kMoved));
        EXPECT_EQ(nodes(source->outbound_links), std::vector<CGraphNode*> {page});
        EXPECT_EQ(nodes(page->outbound_links), std::vector<CGraphNode*> {target});
        // Anchored links into the page name its new address; its own still name their target.
        EXPECT_EQ(source->out_anchors.front()->target_address(), uriOf(kMoved).fullOriginal());
        // This anchored link was given no address when it was built, and the rename leaves it so
        // because its target did not move.
        EXPECT_EQ(page->out_anchors.front()->target_address(), "");
        // In place the page takes its node along to the new key, so a redirect page under the old
        // key has to be a separate, new node.
        CGraphNode* redirect = filed(kPage);
        if (leaveRedirect) {
            ASSERT_NE(redirect, nullptr);
            ASSERT_NE(redirect, page);
            EXPECT_EQ(redirect->element.m_nKind, kElementBookmark);
            EXPECT_EQ(redirect->element.m_nLinkState, kLinkValid);
            EXPECT_EQ(redirect->element.m_bExternal, 0);
            EXPECT_EQ(nodes(redirect->outbound_links), std::vector<CGraphNode*> {page});
            // The redirect page counts as one more referrer of the renamed page and is appended
            // after source.
            EXPECT_EQ(nodes(page->inbound_links), (std::vector<CGraphNode*> {source, redirect}));
        } else {
            EXPECT_EQ(redirect, nullptr);
            EXPECT_EQ(nodes(page->inbound_links), std::vector<CGraphNode*> {source});
        }
        m_graph->delete_all_nodes();
    }
}

TEST_F(LinkGraphCopy, CommittedCopyTakesTheOutgoingLinksOnlyWhenAsked)
{
    struct Case {
        bool moveLinks;
        bool leaveRedirect;
    };
    // All four combinations run, because the redirect has an effect only together with the moved
    // links. Without them both values of leaveRedirect must give the same graph.
    for (const Case c : {Case {true, true}, Case {true, false}, Case {false, true}, Case {false, false}}) {
        SCOPED_TRACE(testing::Message() << "move " << c.moveLinks << " redirect " << c.leaveRedirect);
        CGraphNode* source = insert(kSource);
        CGraphNode* page = insert(kPage);
        CGraphNode* target = insert(kTarget);
        link(source, page);
        link(page, target);
        // Starting from a valid state makes the broken state expected further down a change made
        // by the call.
        page->element.set_link_state(kLinkValid);

        m_graph->commit_move_rename(keyOf(kPage), uriOf(kMoved), false, c.leaveRedirect, c.moveLinks);

        CGraphNode* copy = filed(kMoved);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, page);
        EXPECT_EQ(filed(kPage), page);
        // Referrers are not moved by a committed copy: source keeps its link to the original in
        // all four cases.
        EXPECT_EQ(nodes(source->outbound_links), std::vector<CGraphNode*> {page});
        EXPECT_EQ(nodes(copy->outbound_links), std::vector<CGraphNode*> {target});
        if (c.moveLinks) {
            // The link is handed over, not doubled, so the original is gone from the target's
            // inbound list.
            EXPECT_EQ(nodes(target->inbound_links), std::vector<CGraphNode*> {copy});
            if (c.leaveRedirect) {
                // The original still holds the old key and becomes the redirect page itself, with
                // the copy as its one link. The in-place rename needs a new node for this.
                EXPECT_EQ(nodes(page->outbound_links), std::vector<CGraphNode*> {copy});
                EXPECT_EQ(nodes(copy->inbound_links), std::vector<CGraphNode*> {page});
                EXPECT_EQ(page->element.m_nKind, kElementBookmark);
                EXPECT_EQ(page->element.m_nLinkState, kLinkValid);
            } else {
                EXPECT_TRUE(page->outbound_links.empty());
                EXPECT_TRUE(copy->inbound_links.empty());
                // With its links moved away and no redirect left, the original stays in the graph
                // but is marked broken.
                EXPECT_EQ(page->element.m_nLinkState, kLinkBroken);
            }
        } else {
            EXPECT_EQ(nodes(page->outbound_links), std::vector<CGraphNode*> {target});
            // Both pages now link to the target, and the copy stands first. After copy_node the
            // order is the other way round.
            EXPECT_EQ(nodes(target->inbound_links), (std::vector<CGraphNode*> {copy, page}));
            EXPECT_TRUE(copy->inbound_links.empty());
        }
        m_graph->delete_all_nodes();
    }
}

// Two nodes under one key would leave one of them outside the graph while pages still link
// to it: a move onto a key that another node holds is refused.
TEST_F(LinkGraphCopy, MoveOntoATakenKeyChangesNothing)
{
    for (const bool inPlace : {true, false}) {
        CGraphNode* source = insert(kSource);
        CGraphNode* page = insert(kPage);
        CGraphNode* holder = insert(kTarget);
        link(source, page);
        // The redirect and the moving of links are both asked for, so the refusal has to come
        // before either of them touches the graph.
        m_graph->commit_move_rename(keyOf(kPage), uriOf(kTarget), inPlace, true, true);
        EXPECT_EQ(filed(kPage), page);
        EXPECT_EQ(filed(kTarget), holder);
        EXPECT_EQ(page->key_text(), keyOf(kPage));
        EXPECT_EQ(nodes(page->inbound_links), std::vector<CGraphNode*> {source});
        // Three nodes as before: no redirect page was made and no holder was replaced.
        EXPECT_EQ(m_graph->m_SymbolTable.size(), 3u);
        m_graph->delete_all_nodes();
    }
    // An unknown key does nothing either.
    m_graph->commit_move_rename(keyOf(kPage), uriOf(kMoved), true, true, false);
    // The last round emptied the graph, so the key is unknown here. Finding it still empty shows
    // that no node was made for the new address or for a redirect.
    EXPECT_TRUE(m_graph->m_SymbolTable.empty());
}

TEST_F(LinkGraphCopy, CopyOntoAFreePathLinksTheCopyFromNothingAndToTheSourcesTargets)
{
    CGraphNode* source = insert(kSource);
    CGraphNode* page = insert(kPage);
    CGraphNode* target = insert(kTarget);
    link(source, page);
    link(page, target);
    // A level and an alias key are set on the original so that level 0 and the empty alias list
    // show these are not copied.
    page->level = 2;
    page->alias_keys_to_edit() = {"http://127.0.0.1/site/earlier.htm"};
    // A query variant of the page's address, and an anchored link of another page into it:
    // both stay with the original, which is the page that leaves the graph with them.
    CGraphNode* variant = insert(kPage + "?x=1");
    page->local_calls_with_params_to_edit().push_back(variant);
    auto anchored = std::make_unique<CAnchoredLink>();
    anchored->m_pSourcePage = source;
    anchored->m_pTargetPage = page;
    m_graph->add_inbound_anchor(page, anchored.get());
    m_graph->add_anchored_link(source, std::move(anchored));

    m_graph->copy_node(elementOf(kPage), elementOf(kNew));

    CGraphNode* copy = filed(kNew);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, page);
    EXPECT_EQ(copy->key_text(), keyOf(kNew));
    EXPECT_EQ(copy->level, 0);
    EXPECT_TRUE(copy->inbound_links.empty());
    EXPECT_TRUE(copy->alias_keys().empty());
    EXPECT_EQ(nodes(copy->outbound_links), std::vector<CGraphNode*> {target});
    // The copy adds a link of its own to the target and is appended after the original, which
    // keeps its link.
    EXPECT_EQ(nodes(target->inbound_links), (std::vector<CGraphNode*> {page, copy}));
    EXPECT_EQ(nodes(source->outbound_links), std::vector<CGraphNode*> {page});
    EXPECT_TRUE(copy->local_calls_with_params().empty());
    EXPECT_TRUE(copy->in_anchors.empty());
    // Nothing links to the variant or to source, so both are deleted instead of being left as
    // placeholders.
    m_graph->remove_node(keyOf(kPage + "?x=1"), false);
    m_graph->remove_node(keyOf(kSource), false);

    // An unknown source changes nothing.
    m_graph->copy_node(elementOf("http://127.0.0.1/site/none.htm"), elementOf(kMoved));
    EXPECT_EQ(filed(kMoved), nullptr);
}

TEST_F(LinkGraphCopy, CopyOntoAKnownPathReplacesItsNode)
{
    CGraphNode* source = insert(kSource);
    CGraphNode* page = insert(kPage);
    CGraphNode* replaced = insert(kNew);
    CGraphNode* onlyReplacedLinks = insert(kTarget);
    // The links form a chain from page to source to replaced to onlyReplacedLinks, so each node
    // plays one part: the original, the referrer to be redirected, the node to be replaced and the
    // target it alone keeps in the graph.
    link(page, source);
    link(source, replaced);
    link(replaced, onlyReplacedLinks);
    replaced->level = 4;
    replaced->element.set_link_state(kLinkBroken);
    replaced->alias_keys_to_edit() = {"http://127.0.0.1/site/earlier.htm"};
    m_site.clearEvents();

    m_graph->copy_node(elementOf(kPage), elementOf(kNew));

    CGraphNode* copy = filed(kNew);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, replaced);
    // The copy draws on two nodes: level, alias keys and referrers come from the node that held
    // the address before, the outgoing links from the page being copied.
    EXPECT_EQ(copy->level, 4);
    EXPECT_EQ(copy->alias_keys(), std::vector<std::string> {"http://127.0.0.1/site/earlier.htm"});
    EXPECT_EQ(nodes(copy->inbound_links), std::vector<CGraphNode*> {source});
    EXPECT_EQ(nodes(source->outbound_links), std::vector<CGraphNode*> {copy});
    EXPECT_EQ(nodes(copy->outbound_links), std::vector<CGraphNode*> {source});
    EXPECT_EQ(count(source->inbound_links, copy), 1u);
    // The replaced node's only target was released with it.
    EXPECT_EQ(filed(kTarget), nullptr);
    EXPECT_TRUE(hasCode(10));
    // Four nodes were inserted; the copy took the place of one and the released target is gone,
    // which leaves source, page and copy.
    EXPECT_EQ(m_graph->m_SymbolTable.size(), 3u);
}

TEST_F(LinkGraphCopy, CopyOfAPageOntoItselfKeepsEveryLinkConsistent)
{
    CGraphNode* source = insert(kSource);
    CGraphNode* page = insert(kPage);
    CGraphNode* target = insert(kTarget);
    link(source, page);
    link(page, target);
    // The link to itself is the hard case: the node to be replaced is at once the origin, the
    // target and a referrer of the links being copied.
    link(page, page);

    m_graph->copy_node(elementOf(kPage), elementOf(kPage));

    CGraphNode* copy = filed(kPage);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(nodes(source->outbound_links), std::vector<CGraphNode*> {copy});
    EXPECT_EQ(nodes(target->inbound_links), std::vector<CGraphNode*> {copy});
    std::vector<CGraphNode*> outbound = nodes(copy->outbound_links);
    // Both sides are sorted because the order of the outgoing links is not part of what is checked
    // here.
    std::sort(outbound.begin(), outbound.end());
    std::vector<CGraphNode*> expected {copy, target};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(outbound, expected);
    EXPECT_EQ(count(copy->inbound_links, copy), 1u);
    EXPECT_EQ(count(copy->inbound_links, source), 1u);
    // Just source and the copy itself. A third entry would be a leftover pointer to the node that
    // was replaced.
    EXPECT_EQ(copy->inbound_links.size(), 2u);
    EXPECT_EQ(m_graph->m_SymbolTable.size(), 3u);
}

TEST_F(LinkGraphCopy, ReplacingOutboundLinksMovesEveryLinkFromBToC)
{
    CGraphNode* page = insert(kSource);
    CGraphNode* oldTarget = insert(kPage);
    CGraphNode* newTarget = insert(kNew);
    link(page, oldTarget);
    link(page, oldTarget);
    // A frame link is kept in a list of its own and does not record its inbound side, so that is
    // added separately. Together with the two ordinary links the target has three inbound entries.
    m_graph->add_frame_link(page, oldTarget);
    m_graph->add_inbound_link(page, oldTarget);

    // B and C one node, or C unknown: nothing happens (and nothing loops).
    m_graph->replace_outbound_links(keyOf(kSource), keyOf(kPage), keyOf(kPage));
    m_graph->replace_outbound_links(keyOf(kSource), keyOf(kPage), keyOf(kMoved));
    EXPECT_EQ(page->outbound_links.size(), 2u);
    EXPECT_EQ(oldTarget->inbound_links.size(), 3u);

    m_graph->replace_outbound_links(keyOf(kSource), keyOf(kPage), keyOf(kNew));
    // Links are replaced one for one: two links to the old target become two to the new one, and
    // they are not merged.
    EXPECT_EQ(nodes(page->outbound_links), (std::vector<CGraphNode*> {newTarget, newTarget}));
    EXPECT_EQ(nodes(page->frames()), std::vector<CGraphNode*> {newTarget});
    EXPECT_EQ(count(newTarget->inbound_links, page), 3u);
    // The old target lost its last referrer and left the graph.
    EXPECT_EQ(filed(kPage), nullptr);
}

// A page reached through moved addresses records the move: 301 when any of them is permanent,
// whichever the graph holds first; a page that answered with an error keeps its own status.
TEST_F(LinkGraphCopy, RedirectTargetsRecordTheirMovesWhateverTheOrderOfTheMovedAddresses)
{
    // The rows go beyond the plain pairs: d.htm answered with 302 itself and is still raised to
    // 301, and f.htm has no moved address and keeps its 200.
    const struct {
        const char* target;
        std::int32_t own;
        std::vector<std::int32_t> moves;  // one moved address each, filed in this order
        std::int32_t expected;
    } cases[] = {
        {"a.htm", 200, {301, 302}, 301},
        {"b.htm", 200, {302, 301}, 301},
        {"c.htm", 200, {302, 302}, 302},
        {"d.htm", 302, {301}, 301},
        {"e.htm", 404, {301, 302}, 404},
        {"f.htm", 200, {}, 200},
    };
    for (const auto& c : cases) {
        CGraphNode* target = insert(std::string("http://127.0.0.1/site/") + c.target);
        target->request_data.SetStatusCode(c.own);
        int n = 0;
        for (const std::int32_t move : c.moves) {
            // The counter keeps the addresses apart: for a.htm they are moved/0a.htm and
            // moved/1a.htm. The target's own list of alias keys is not filled, so the alias target
            // is what ties the two together.
            CGraphNode* alias = insert("http://127.0.0.1/site/moved/" + std::to_string(n++) + c.target);
            alias->status = CGraphNode::kAlias;
            alias->set_alias_target(target->key_text());
            alias->request_data.SetStatusCode(move);
        }
    }

    // One call settles all targets at once, so the moves of one case must not leak into another.
    m_graph->settle_redirect_targets();

    for (const auto& c : cases)
        EXPECT_EQ(filed(std::string("http://127.0.0.1/site/") + c.target)->request_data.GetStatusCode(), c.expected)
            << c.target;
}
