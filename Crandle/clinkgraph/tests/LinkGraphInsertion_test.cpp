/*
 * Checks how the addresses found on a page become nodes of the graph: which list of the page each
 * one joins, which level, status and kind its node gets, and whether the node is queued for
 * fetching. A test usually makes a page with pageAt(), hands it a link with raw(), looks the node
 * up with filed() and empties the queue with drainQueue(), so each drain shows only what was
 * queued since the last. Switches of m_site and tables of m_graph are set before the link they
 * should affect. Quintor entries and Flash movies come in by other calls but end in the same
 * lists.
 */
#include "InsertionFixture.h"

#include "Error.h"
#include "Parse.h"
#include "ParseSource.h"
#include "QuintorEntry.h"
#include "Uri.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Names the one list of the page that must receive the node; the table test also checks that the
// other two do not.
enum class List { outbound, frame, contained };

bool holds(const CGraphNode::NodeList& list, const CGraphNode* node)
{
    return list.contains(node);
}

class LinkInsertion : public InsertionFixture {
protected:
    // Whether the page is among the pages whose anchored links wait for validation.
    bool awaitsAnchorCheck(const CGraphNode* page)
    {
        return page->awaits_anchor_check.load();
    }
};

TEST_F(LinkInsertion, TokenTypeChoosesTheListAndTheNewNodeItsAction)
{
    // One link with everything expected of its node. All cases use the same page, so each link
    // must lead to a node that no earlier case has made.
    struct Case {
        const char* name;
        std::int32_t type;
        const char* link;
        const char* text;
        List list;
        // A negative kind means that this case makes no claim about it.
        std::int32_t kind;
        std::int32_t status;
        bool queued;
    };
    const Case cases[] = {
        {"link to a page", TLinkToken::kLink, "a.html", "", List::outbound, kElementHtml, CGraphNode::kParsePage, true},
        {"frame source", TLinkToken::kFrame, "menu.html", "", List::frame, kElementHtml, CGraphNode::kParsePage, true},
        {"image with its ALT text", TLinkToken::kImage, "logo.gif", "Logo", List::contained, kElementGif,
         CGraphNode::kCheckOnly, true},
        {"ActiveX object", TLinkToken::kActiveX, "control.ocx", "", List::contained, kElementCabinet,
         CGraphNode::kCheckOnly, true},
        {"script source", TLinkToken::kSource, "menu.js", "", List::contained, -1, CGraphNode::kCheckOnly, true},
        {"form action", TLinkToken::kFormAction, "send.cgi", "", List::outbound, kElementQuery,
         CGraphNode::kParsePage, true},
        {"mail address", TLinkToken::kLink, "mailto:web@example.test", "", List::outbound, kElementMailto,
         CGraphNode::kDone, false},
        {"external page", TLinkToken::kLink, "http://elsewhere.example/x.html", "", List::outbound, -1,
         CGraphNode::kCheckOnly, true},
    };
    CGraphNode* page = pageAt("index.html", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raw(page, c.link, c.type, c.text);
        // A link with a colon is already a full address; the others are completed to addresses
        // under the site.
        const std::string address = std::string(c.link).find(':') != std::string::npos ? c.link : url(c.link);
        CGraphNode* node = filed(address);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(holds(page->outbound_links, node), c.list == List::outbound);
        EXPECT_EQ(holds(page->frames(), node), c.list == List::frame);
        EXPECT_EQ(holds(page->contained_links, node), c.list == List::contained);
        EXPECT_EQ(node->inbound_links.front(), page);
        if (c.kind >= 0) {
            EXPECT_EQ(node->element.m_nKind, c.kind);
        }
        EXPECT_EQ(node->status, c.status);
        // The page is at level 1, so whatever it links to is at level 2, including images, scripts
        // and the mail address that is never fetched.
        EXPECT_EQ(node->level, 2);
        // Drained in every round, so the queue holds at most the node of this case. The mail
        // address is done from the start and leaves it empty.
        const std::vector<CGraphNode*> queued = drainQueue();
        EXPECT_EQ(queued, c.queued ? std::vector<CGraphNode*> {node} : std::vector<CGraphNode*> {});
    }
    // Only the image was given a text, and it is kept with the page together with the image's
    // node, not on the node itself.
    ASSERT_EQ(page->image_alt_texts.size(), 1u);
    EXPECT_EQ(page->image_alt_texts.begin()->text, "Logo");
    EXPECT_EQ(page->image_alt_texts.begin()->image, filed(url("logo.gif")));

    // A link met again files the link again but queues nothing.
    raw(page, "a.html", TLinkToken::kLink);
    // The list counts links rather than nodes, so the second link to a.html raises the count to 2
    // while the node stays the same and is not queued again.
    EXPECT_EQ(page->outbound_links.count(filed(url("a.html"))), 2u);
    EXPECT_TRUE(drainQueue().empty());
}

TEST_F(LinkInsertion, LinksThatFileNoNodeOrOnlyTheirPage)
{
    CGraphNode* page = pageAt("index.html", 1);
    // Taken after the page is filed, so any growth of the table comes from the links below.
    const std::size_t nodes = m_graph->m_SymbolTable.size();

    // An empty address and a script address are dropped before anything is filed.
    raw(page, "", TLinkToken::kLink);
    raw(page, "javascript:go()", TLinkToken::kLink);
    EXPECT_EQ(m_graph->m_SymbolTable.size(), nodes);
    EXPECT_TRUE(page->outbound_links.empty());

    // The page's own address: a link of the page to itself, in the frame list for a frame.
    raw(page, "index.html", TLinkToken::kLink);
    raw(page, "index.html", TLinkToken::kFrame);
    EXPECT_EQ(m_graph->m_SymbolTable.size(), nodes);
    // The link and the frame go to separate lists, one entry in each, but both point back at the
    // page, so its inbound list counts it twice.
    EXPECT_EQ(page->outbound_links.to_vector(), std::vector<CGraphNode*> {page});
    EXPECT_EQ(page->frames().to_vector(), std::vector<CGraphNode*> {page});
    EXPECT_EQ(page->inbound_links.count(page), 2u);
    EXPECT_TRUE(drainQueue().empty());
}

TEST_F(LinkInsertion, SpellingsOfOneAddressFileTheOneNodeOfItsKey)
{
    // Plain texts are filed by their own text, the others by the key their URI gives:
    // both must find the same node, and the page itself.
    CGraphNode* page = pageAt("index.html", 1);
    raw(page, "a.html", TLinkToken::kLink);
    CGraphNode* node = filed(url("a.html"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(drainQueue(), std::vector<CGraphNode*> {node});
    // Taken once a.html has its node: from here on no spelling may add another.
    const std::size_t nodes = m_graph->m_SymbolTable.size();
    // The spellings differ in dot segments, letter case, an escape (%61 is "a"), the scheme's
    // case, the default port 80 and an empty query. Case can differ because this site is not
    // case-sensitive.
    const char* const spellings[] = {"a.html", "./a.html", "/site/a.html", "http://127.0.0.1/site/a.html",
                                     "A.HTML", "%61.html", "HTTP://127.0.0.1/site/a.html",
                                     "http://127.0.0.1:80/site/a.html", "sub/../a.html", "a.html?"};
    // Starts at 1 for the link already filed above. The loop raises it before comparing, so the
    // ten spellings expect 2 to 11.
    std::size_t count = 1;
    for (const char* spelling : spellings) {
        SCOPED_TRACE(spelling);
        raw(page, spelling, TLinkToken::kLink);
        EXPECT_EQ(m_graph->m_SymbolTable.size(), nodes);
        EXPECT_EQ(page->outbound_links.count(node), ++count);
        // The node's inbound list must grow in step with the page's outbound list, one entry for
        // each link met.
        EXPECT_EQ(node->inbound_links.count(page), count);
    }
    for (const char* self : {"index.html", "INDEX.html", "http://127.0.0.1/site/index.html"}) {
        SCOPED_TRACE(self);
        // The page's own address must be recognised in any spelling too; otherwise a second node
        // for the page would appear and be queued.
        raw(page, self, TLinkToken::kFrame);
    }
    EXPECT_EQ(page->frames().count(page), 3u);
    EXPECT_EQ(m_graph->m_SymbolTable.size(), nodes);
    EXPECT_TRUE(drainQueue().empty());
}

TEST_F(LinkInsertion, OnACaseSensitiveSiteSpellingsInOtherCaseAreOtherNodes)
{
    // Set before the first node is filed, so that all keys of the test are made under the same
    // case rule.
    m_site.caseSensitive = true;
    CGraphNode* page = pageAt("index.html", 1);
    raw(page, "Doc.html", TLinkToken::kLink);
    raw(page, "doc.html", TLinkToken::kLink);
    // Repeats the first spelling, which must find the first node again. It counts 2 links, and the
    // queue still holds each node once, in the order they were met.
    raw(page, "Doc.html", TLinkToken::kLink);
    CGraphNode* upper = filed(url("Doc.html"));
    CGraphNode* lower = filed(url("doc.html"));
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(page->outbound_links.count(upper), 2u);
    EXPECT_EQ(page->outbound_links.count(lower), 1u);
    EXPECT_EQ(drainQueue(), (std::vector<CGraphNode*> {upper, lower}));
}

TEST_F(LinkInsertion, AnchorOnTheSamePageLinksThePageToItselfAndQueuesNothing)
{
    CGraphNode* page = pageAt("index.html", 1);
    const std::size_t nodes = m_graph->m_SymbolTable.size();

    // A bare fragment has no address of its own, so the page is both source and target and no node
    // is added.
    raw(page, "#contact", TLinkToken::kLink);

    EXPECT_EQ(m_graph->m_SymbolTable.size(), nodes);
    ASSERT_EQ(page->out_anchors.size(), 1u);
    const CAnchoredLink& link = *page->out_anchors.front();
    EXPECT_EQ(link.m_pTargetPage, page);
    EXPECT_EQ(link.m_pSourcePage, page);
    EXPECT_EQ(link.label_of(), "contact");
    EXPECT_EQ(link.state_of(), CAnchoredLink::kNotVerified);
    // The link is one object seen from both ends: out_anchors owns it, and in_anchors holds a
    // plain pointer to it.
    EXPECT_EQ(page->in_anchors.to_vector(), std::vector<CAnchoredLink*> {page->out_anchors.front().get()});
    EXPECT_TRUE(awaitsAnchorCheck(page));
    // An anchored link stands only in the anchor lists; the outbound list is for links without a
    // name.
    EXPECT_TRUE(page->outbound_links.empty());
    EXPECT_TRUE(drainQueue().empty());
}

TEST_F(LinkInsertion, AnchoredLinkToAnotherPageIsQueuedOnlyBelowTheLevelLimit)
{
    struct Case {
        std::int32_t pageLevel;
        std::int32_t limit;
        bool queued;
    };
    // The target is one level below its page. With limit 3, a page at level 2 gives a target at 3,
    // which is queued, and a page at 3 gives one at 4, which is not. A limit of -1 sets no bound,
    // so even a target at level 10 is queued.
    const Case cases[] = {{2, 3, true}, {3, 3, false}, {9, -1, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page level " << c.pageLevel << ", limit " << c.limit);
        m_site.levelLimit = c.limit;
        CGraphNode* page = pageAt("page" + std::to_string(n) + ".html", c.pageLevel);
        // The counter moves on here, after the page's name has used it, so page and target of one
        // case share a number and no case meets the nodes of another.
        const std::string target = "target" + std::to_string(n++) + ".html";

        raw(page, target + "#part", TLinkToken::kLink);

        CGraphNode* node = filed(url(target));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->level, c.pageLevel + 1);
        ASSERT_EQ(page->out_anchors.size(), 1u);
        const CAnchoredLink* link = page->out_anchors.front().get();
        EXPECT_EQ(link->m_pTargetPage, node);
        EXPECT_EQ(link->label_of(), "part");
        // The link's address leaves the fragment out; the name is held apart as its label.
        EXPECT_EQ(link->target_address(), url(target));
        EXPECT_TRUE(node->in_anchors.contains(link));
        EXPECT_TRUE(page->outbound_links.empty());
        // The page waits for the anchor check even when its target is too deep to be queued.
        EXPECT_TRUE(awaitsAnchorCheck(page));
        EXPECT_EQ(drainQueue(), c.queued ? std::vector<CGraphNode*> {node} : std::vector<CGraphNode*> {});
    }
}

TEST_F(LinkInsertion, AnchoredLinksIntoOnePageShareTheirTargetTexts)
{
    // Links into one page share one copy of the texts, whatever place in it they name; links
    // into other pages keep theirs.
    CGraphNode* first = pageAt("first.html", 1);
    CGraphNode* second = pageAt("second.html", 1);
    raw(first, "target.html#part", TLinkToken::kLink);
    raw(second, "target.html#part", TLinkToken::kLink);
    raw(second, "target.html#other", TLinkToken::kLink);
    raw(second, "other.html#part", TLinkToken::kLink);
    CGraphNode* target = filed(url("target.html"));
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(first->out_anchors.size(), 1u);
    ASSERT_EQ(second->out_anchors.size(), 3u);

    const CAnchoredLink& a = *first->out_anchors.at(0);
    // Picks a link by label and target page, so the test does not depend on the order within
    // out_anchors. It returns a reference and has no empty result, so a link that is not there
    // ends the test with an exception.
    const auto inSecond = [&](const std::string& label, const CGraphNode* into) -> const CAnchoredLink& {
        for (const auto& link : second->out_anchors) {
            if (link->label_of() == label && link->m_pTargetPage == into)
                return *link;
        }
        throw std::runtime_error("no anchored link " + label);
    };
    const CAnchoredLink& alike = inSecond("part", target);
    const CAnchoredLink& otherName = inSecond("other", target);
    const CAnchoredLink& otherPage = inSecond("part", filed(url("other.html")));
    EXPECT_TRUE(alike.shares_targets_with(a));
    EXPECT_EQ(alike.target_address(), url("target.html"));
    EXPECT_EQ(alike.target_url(), a.target_url());
    // Sharing goes by target page alone: "other" and "part" lead into the same page and share,
    // while "part" in other.html does not.
    EXPECT_TRUE(otherName.shares_targets_with(a));
    EXPECT_EQ(otherName.target_address(), url("target.html"));
    // Although the texts are shared, each link's URL ends in its own name, so the name is added
    // from the link's own label.
    EXPECT_EQ(otherName.target_url(), "/site/target.html#other");
    EXPECT_EQ(a.target_url(), "/site/target.html#part");
    EXPECT_FALSE(otherPage.shares_targets_with(a));
    EXPECT_EQ(otherPage.target_address(), url("other.html"));

    // Changing one link's texts leaves the others as they were.
    first->out_anchors.at(0)->set_target_address("http://elsewhere/x.html");
    EXPECT_EQ(first->out_anchors.at(0)->target_address(), "http://elsewhere/x.html");
    // The change must give the first link a copy of its own. Writing into the shared texts would
    // change the address of every link into target.html.
    EXPECT_EQ(alike.target_address(), url("target.html"));
}

TEST_F(LinkInsertion, AnchoredLinksUnderOneLongNameShareOneLabelWhateverPageTheyLeadInto)
{
    // The links of many pages name the same anchors: each long name is held once, shared by
    // every link that names it (into one page or another, filed before or after the page that
    // offers it is known); links under other names, and names short enough for the link
    // itself, hold their own.
    const std::string name = "classstd_1_1basic__string_a1b2c3d4e5f6";
    // Two source pages and three target pages, one of them the second page itself, take part, so a
    // shared label can depend on neither end of the link.
    CGraphNode* first = pageAt("first.html", 1);
    CGraphNode* second = pageAt("second.html", 1);
    raw(first, "target.html#" + name, TLinkToken::kLink);
    raw(second, "target.html#" + name, TLinkToken::kLink);
    raw(second, "other.html#" + name, TLinkToken::kLink);
    raw(second, "#" + name, TLinkToken::kLink);
    // One character longer than the common name, to show that labels are shared only when they are
    // equal as a whole.
    raw(second, "target.html#" + name + "x", TLinkToken::kLink);
    raw(first, "target.html#s1", TLinkToken::kLink);
    raw(second, "target.html#s1", TLinkToken::kLink);
    // The first page holds the long name and "s1". The second holds the long name three times, the
    // longer variant and "s1".
    ASSERT_EQ(first->out_anchors.size(), 2u);
    ASSERT_EQ(second->out_anchors.size(), 5u);

    const CAnchoredLink& a = *first->out_anchors.at(0);
    ASSERT_EQ(a.label_of(), name);
    // Counts the links compared, so the loop cannot pass merely because no label matched.
    std::size_t sharing = 0;
    for (const auto& link : second->out_anchors) {
        SCOPED_TRACE(link->label_of());
        if (link->label_of() == name) {
            EXPECT_TRUE(link->shares_label_with(a));
            ++sharing;
        } else {
            EXPECT_FALSE(link->shares_label_with(a));
        }
    }
    EXPECT_EQ(sharing, 3u);
    EXPECT_EQ(first->out_anchors.at(1)->label_of(), "s1");
    // "s1" fits into the link itself and takes no heap memory, so there is nothing to share.
    EXPECT_FALSE(first->out_anchors.at(1)->label_text().on_heap());

    // A link whose label changes to a name of its own keeps the other links' label as it was.
    second->out_anchors.at(0)->set_label("renamed-to-a-long-name-of-its-own");
    // set_label has to give the link a label of its own and leave alone the text that other links
    // still read.
    EXPECT_EQ(a.label_of(), name);
    EXPECT_EQ(second->out_anchors.at(0)->label_of(), "renamed-to-a-long-name-of-its-own");
}

TEST_F(LinkInsertion, LevelsOnlyComeDownToTheShortestDistanceFound)
{
    struct Case {
        const char* link;
        std::int32_t targetLevel;
        std::int32_t expected;
    };
    // The page is at level 3, so a link from it offers level 4. That replaces 7 and the unset
    // level, with or without an anchor, but not 2, which is already nearer.
    const Case cases[] = {
        {"seven.html", 7, 4},
        {"seven-anchored.html#a", 7, 4},
        {"two.html", 2, 2},
        {"unreached.html", CGraphNode::kLevelNotSet, 4},
    };
    CGraphNode* page = pageAt("index.html", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // Cuts the fragment off, because nodes are filed without it. When there is no '#', find
        // returns npos and substr keeps the whole text.
        const std::string address = url(std::string(c.link).substr(0, std::string(c.link).find('#')));
        // The target is filed before the page links to it, so the link meets a known node and can
        // only adjust its level.
        CGraphNode* target = insert(address);
        target->level = c.targetLevel;
        raw(page, c.link, TLinkToken::kLink);
        EXPECT_EQ(target->level, c.expected);
    }
}

TEST_F(LinkInsertion, BrokenNodeMetAgainIsNeverQueued)
{
    CGraphNode* page = pageAt("index.html", 1);
    CGraphNode* dead = insert(url("dead.html"));
    // Set by hand, as if an earlier check had found the page dead.
    dead->element.m_nLinkState = kLinkBroken;
    // The case rests on this count being -1, so the test stops here if a new node starts with
    // another one.
    ASSERT_EQ(dead->retry_count, -1);

    raw(page, "dead.html", TLinkToken::kLink);

    // The link is still filed for the page, but the node is closed as done instead of being
    // fetched again.
    EXPECT_EQ(dead->status, CGraphNode::kDone);
    EXPECT_TRUE(holds(page->outbound_links, dead));
    EXPECT_TRUE(drainQueue().empty());
}

TEST_F(LinkInsertion, PdfWithFragmentIsAnOrdinaryLink)
{
    CGraphNode* page = pageAt("index.html", 1);

    // The part after '#' in a PDF address does not name an anchor. It is cut from the address, and
    // the link is filed as an outbound one, so the page is not marked for the anchor check.
    raw(page, "manual.pdf#page=4", TLinkToken::kLink);

    CGraphNode* pdf = filed(url("manual.pdf"));
    ASSERT_NE(pdf, nullptr);
    EXPECT_TRUE(page->out_anchors.empty());
    EXPECT_TRUE(holds(page->outbound_links, pdf));
    EXPECT_FALSE(awaitsAnchorCheck(page));
}

TEST_F(LinkInsertion, AppletClassWithoutExtensionGetsClassFileAndAnAliasUnderItsName)
{
    CGraphNode* page = pageAt("index.html", 1);

    // Without an extension the name gets ".class", and the name as written is kept as an alias
    // node. A name that already has an extension, such as Game.jar, is used as it stands.
    raw(page, "applets/Ticker", TLinkToken::kApplet);
    raw(page, "applets/Game.jar", TLinkToken::kApplet);

    CGraphNode* ticker = filed(url("applets/Ticker.class"));
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(ticker->element.m_nKind, kElementApplet);
    EXPECT_TRUE(holds(page->contained_links, ticker));
    const std::string oldKey = keyOf(url("applets/Ticker"));
    CGraphNode* alias = filed(url("applets/Ticker"));
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->status, CGraphNode::kAlias);
    // The two nodes know each other by key: the alias holds the key of the real node, and the real
    // node lists the alias keys that lead to it.
    EXPECT_EQ(alias->alias_target(), ticker->key_text());
    EXPECT_EQ(ticker->alias_keys(), std::vector<std::string> {oldKey});
    int found = 0;
    // node_of follows the alias and returns the applet's node, while filed() above returned the
    // alias node itself.
    EXPECT_EQ(m_graph->node_of(oldKey, found), ticker);

    // Met again: the same node, no second alias name.
    raw(page, "applets/Ticker", TLinkToken::kApplet);
    // The second meeting counts as another link of the page but must not list the same alias key
    // again.
    EXPECT_EQ(ticker->alias_keys().size(), 1u);
    EXPECT_EQ(page->contained_links.count(ticker), 2u);

    CGraphNode* game = filed(url("applets/Game.jar"));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->element.m_nKind, kElementApplet);
    EXPECT_TRUE(game->alias_keys().empty());
    // No second node with ".class" added to the archive's name may exist.
    EXPECT_EQ(filed(url("applets/Game.jar.class")), nullptr);
}

TEST_F(LinkInsertion, FormActionTakesItsPathOutOfThePagesQuintorEntry)
{
    // One form action under one case rule, with the paths that must be left in the page's entry
    // afterwards.
    struct Case {
        bool caseSensitive;
        const char* action;
        std::vector<std::string> remaining;
    };
    const std::string first = url("cgi/Send.asp");
    const std::string second = url("cgi/list.asp");
    // The entry holds cgi/Send.asp and cgi/list.asp. Without case, "cgi/send.asp" matches the
    // first and only the second is left. With case it matches nothing and both stay, until the
    // exact spelling takes the first out. An unknown action removes nothing.
    const Case cases[] = {
        {false, "cgi/send.asp", {second}},
        {true, "cgi/send.asp", {first, second}},
        {true, "cgi/Send.asp", {second}},
        {false, "cgi/other.asp", {first, second}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << (c.caseSensitive ? " case-sensitive" : ""));
        // Each case starts from an empty graph, because keys made under one case rule do not fit
        // the other. It comes before pageAt(), since it ends every node that an earlier round
        // pointed to.
        m_graph->delete_all_nodes();
        m_site.caseSensitive = c.caseSensitive;
        CGraphNode* page = pageAt("form.html", 1);
        TQuintorEntry entry(page->key_text());
        entry.AddPath(first, "post");
        entry.AddPath(second, "get");
        m_site.setQuintorEntry(entry);

        raw(page, c.action, TLinkToken::kFormAction);

        std::vector<std::string> paths;
        // Kept in a named map because the loop walks a list inside it, which must live as long as
        // the loop.
        const std::map<std::string, TQuintorEntry> entries = m_site.quintor_entries();
        for (const TQuintorPath& pair : entries.at(page->key_text()).paths())
            paths.push_back(pair.path);
        EXPECT_EQ(paths, c.remaining);
        // The action gets its node whether or not its path was found in the entry.
        EXPECT_NE(filed(url(c.action)), nullptr);
    }
}

TEST_F(LinkInsertion, IgnoredFormActionGetsANodeThatIsNeverQueued)
{
    // With this switch the action is still recorded in both directions, so the page's list stays
    // complete, but its node is done at once and never fetched.
    m_site.ignoreActionTag = true;
    CGraphNode* page = pageAt("index.html", 1);

    raw(page, "send.cgi", TLinkToken::kFormAction);

    CGraphNode* action = filed(url("send.cgi"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->status, CGraphNode::kDone);
    EXPECT_EQ(action->retry_count, -1);
    EXPECT_TRUE(holds(page->outbound_links, action));
    EXPECT_TRUE(holds(action->inbound_links, page));
    EXPECT_TRUE(drainQueue().empty());
}

TEST_F(LinkInsertion, ParentOutsideTheLimitQueuesOnlyWhenItIsAnOrphan)
{
    // Both pages are at level 5, far beyond this limit, so by level alone neither could queue its
    // links.
    m_site.levelLimit = 2;
    // A page whose stamp equals this pass number counts as reached, any other as an orphan. So
    // stamp 1 marks the first page as reached and stamp 0 leaves the second an orphan.
    m_graph->m_nOrphanPass = 1;
    CGraphNode* reached = pageAt("reached.html", 5);
    reached->orphan_stamp = 1;
    CGraphNode* orphan = pageAt("orphan.html", 5);
    orphan->orphan_stamp = 0;

    raw(reached, "from-reached.html", TLinkToken::kLink);
    raw(orphan, "from-orphan.html", TLinkToken::kLink);

    // Both links get nodes, but only the orphan's link is queued.
    EXPECT_EQ(drainQueue(), std::vector<CGraphNode*> {filed(url("from-orphan.html"))});
}

TEST_F(LinkInsertion, ExcludedAndRememberedExternalAddressesAreNotFetched)
{
    // The entry is a folder address, and private/a.html is excluded because its address begins
    // with it.
    m_graph->exclude_paths = {url("private/")};
    // A remembered result of valid is taken over without a fetch. One that says not verified
    // settles nothing, so that address is queued like a new one.
    m_graph->m_RefreshedExternals[keyOf("http://known.example/ok.html")] = kLinkValid;
    m_graph->m_RefreshedExternals[keyOf("http://known.example/again.html")] = kLinkNotVerified;
    CGraphNode* page = pageAt("index.html", 1);

    raw(page, "private/a.html", TLinkToken::kLink);
    raw(page, "http://known.example/ok.html", TLinkToken::kLink);
    raw(page, "http://known.example/again.html", TLinkToken::kLink);

    CGraphNode* excluded = filed(url("private/a.html"));
    ASSERT_NE(excluded, nullptr);
    // The excluded page is closed without a verdict: done, yet its link state stays unverified.
    EXPECT_EQ(excluded->status, CGraphNode::kDone);
    EXPECT_EQ(excluded->element.m_nLinkState, kLinkNotVerified);
    CGraphNode* ok = filed("http://known.example/ok.html");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->status, CGraphNode::kDone);
    EXPECT_EQ(ok->element.m_nLinkState, kLinkValid);
    CGraphNode* again = filed("http://known.example/again.html");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->status, CGraphNode::kCheckOnly);
    EXPECT_EQ(drainQueue(), std::vector<CGraphNode*> {again});
    // Statistics: code 7 for each new external node.
    const std::vector<std::uint32_t> codes = m_site.statisticsCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 7u), 2);
}

TEST_F(LinkInsertion, NewPageGetsItsStoredPageRulesAndJoinsTheQueryVariantsOfItsPlainPage)
{
    // Rules are stored under the page's key, so they can be found as soon as the new node has its
    // key.
    m_site.storedPageRules[keyOf(url("rules.html"))] = {{1u, "Title"}};
    std::vector<std::string> loadedWhileLocked;
    // Notes each load that happens while the loading thread holds the symbol table's door. The
    // list must stay empty, so rules have to be loaded while that lock is not held.
    m_site.onLoadPageRules = [this, &loadedWhileLocked](std::string_view key) {
        if (m_graph->symbol_table_door.IsHeldByCurrentThread())
            loadedWhileLocked.emplace_back(key);
    };
    CGraphNode* page = pageAt("index.html", 1);
    // The page without a query is filed first, so the variant finds it when it is inserted.
    CGraphNode* plain = insert(url("list.html"));

    raw(page, "rules.html", TLinkToken::kLink);
    CElement variant = elementOf(url("list.html?page=2"));
    // Marks the variant's element for parsing before it is inserted.
    variant.m_bParse = 1;
    CGraphNode* query = m_graph->insert_unknown_child_node(variant, page, 0);

    CGraphNode* rules = filed(url("rules.html"));
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->page_rules().GetCount(), 1u);
    EXPECT_TRUE(loadedWhileLocked.empty());
    ASSERT_NE(query, nullptr);
    // The variant with "?page=2" is a node of its own and is also listed with the plain page it
    // belongs to.
    EXPECT_EQ(plain->local_calls_with_params().to_vector(), std::vector<CGraphNode*> {query});
}

TEST_F(LinkInsertion, SameKeysFromManyThreadsGiveOneNodePerKey)
{
    constexpr int kThreads = 8;
    constexpr int kLinks = 150;
    std::vector<CGraphNode*> pages;
    for (int t = 0; t < kThreads; ++t)
        pages.push_back(pageAt("page" + std::to_string(t) + ".html", 1));
    // The eight pages are already filed, so the later growth counts only the shared targets.
    const std::size_t before = m_graph->m_SymbolTable.size();

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // The page and the thread number are copied into the worker, because the loop variable has
        // moved on by the time the thread runs.
        workers.emplace_back([this, page = pages[t], t] {
            // 7 and 150 have no common factor, so i * 7 modulo 150 visits every number from 0 to
            // 149 once. The term t * 13 shifts the start: thread 0 begins at 0 and thread 1 at 13,
            // so the threads collide on different keys at different times.
            for (int i = 0; i < kLinks; ++i) {
                // Each thread meets the links in its own order.
                const int n = (i * 7 + t * 13) % kLinks;
                const std::string link = "shared/" + std::to_string(n) + ".html";
                // Every third link carries an anchor, so both ways of filing a link compete for
                // the table and the queue at once.
                m_graph->process_raw_link(n % 3 == 0 ? link + "#s" : link, TLinkToken {TLinkToken::kLink, ""}, "",
                                          url("page" + std::to_string(t) + ".html"), page);
            }
        });
    }
    // All workers must have ended before the lists are read, since the checks below take no lock.
    for (std::thread& worker : workers)
        worker.join();

    EXPECT_EQ(m_graph->m_SymbolTable.size(), before + kLinks);
    const std::vector<CGraphNode*> queued = drainQueue();
    EXPECT_EQ(queued.size(), static_cast<std::size_t>(kLinks));
    // The total alone could hide one node queued twice and another missed. Equal sizes of list and
    // set show that each node is there once.
    EXPECT_EQ(std::set<CGraphNode*>(queued.begin(), queued.end()).size(), queued.size());
    for (int n = 0; n < kLinks; ++n) {
        CGraphNode* node = filed(url("shared/" + std::to_string(n) + ".html"));
        ASSERT_NE(node, nullptr) << n;
        EXPECT_EQ(node->level, 2) << n;
        // Each of the eight pages linked to each target once, so no link may be lost or doubled,
        // whichever thread made the node.
        if (n % 3 == 0)
            EXPECT_EQ(node->in_anchors.size(), static_cast<std::size_t>(kThreads)) << n;
        else
            EXPECT_EQ(node->inbound_links.size(), static_cast<std::size_t>(kThreads)) << n;
    }
}

// Quintor entries.

class ActiveEntries : public InsertionFixture {};

TEST_F(ActiveEntries, AddressesOfEachEntryAreFiledAsRemoteLinksOfTheirPage)
{
    CGraphNode* page = pageAt("shop.html", 1);
    // The entry names two server addresses, an image and the page itself, so each way an entry can
    // be filed occurs once.
    TQuintorEntry entry(page->key_text());
    entry.AddPath(url("cgi/list.asp"), "get");
    entry.AddPath(url("cgi/save.asp"), "post");
    entry.AddPath(url("img/banner.gif"), "get");
    entry.AddPath(url("shop.html"), "get");
    m_site.setQuintorEntry(entry);
    // An entry whose page has no node in the graph must be passed over without making one.
    m_site.setQuintorEntry(TQuintorEntry(keyOf(url("never-parsed.html"))));

    m_graph->ProcessActiveEntries();

    CGraphNode* list = filed(url("cgi/list.asp"));
    CGraphNode* save = filed(url("cgi/save.asp"));
    CGraphNode* banner = filed(url("img/banner.gif"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(save, nullptr);
    ASSERT_NE(banner, nullptr);
    for (const CGraphNode* node : {list, save, banner})
        EXPECT_EQ(node->element.remote(), 1);
    // The method given with the path decides this: "post" sets it, "get" leaves it 0.
    EXPECT_EQ(list->post_request, 0);
    EXPECT_EQ(save->post_request, 1);
    // The image goes to the contained links and the other addresses to the outbound ones. The
    // page's own address becomes a link to itself and, as the page is already known, is not
    // queued.
    EXPECT_EQ(page->outbound_links.to_vector(), (std::vector<CGraphNode*> {list, save, page}));
    EXPECT_EQ(page->contained_links.to_vector(), std::vector<CGraphNode*> {banner});
    EXPECT_TRUE(holds(page->inbound_links, page));
    EXPECT_EQ(drainQueue(), (std::vector<CGraphNode*> {list, save, banner}));

    // A second run files nothing twice.
    m_graph->ProcessActiveEntries();
    // Unlike raw links, which are counted each time they are met, an address from an entry is
    // filed only once for its page.
    EXPECT_EQ(page->outbound_links.size(), 3u);
    EXPECT_EQ(page->contained_links.size(), 1u);
    EXPECT_EQ(list->inbound_links.count(page), 1u);
}

TEST_F(ActiveEntries, LocalSiteWithoutRootFolderFilesNothing)
{
    // On this kind of site active links need a local root folder. With the root cleared the call
    // must return without making a node or a link.
    m_site.siteKind = 2;
    m_site.localRoot.clear();
    CGraphNode* page = pageAt("shop.html", 1);
    m_graph->process_active_link(url("cgi/list.asp"), "get", page);
    EXPECT_EQ(filed(url("cgi/list.asp")), nullptr);
    EXPECT_TRUE(page->outbound_links.empty());
}

// Flash movies.

// Answers every request with one movie.
class MovieSource : public IParseSource {
public:
    explicit MovieSource(std::string movie) : m_movie(std::move(movie)) {}
    void reset() override { m_nRead = 0; }
    // The movie can be opened only as a web element; opening a file is refused.
    bool open_file_for_parse(const std::string&, CError&) override { return false; }
    // Hands back the address it was asked for and rewinds, so the movie is read from its start
    // after each opening.
    std::string open_web_element(const std::string& url, int, CError&) override
    {
        m_nRead = 0;
        return url;
    }
    // Copies no more than is left, so m_nRead never passes the movie's size and the subtraction
    // cannot wrap. At the end it returns 0, which tells the reader there is no more.
    std::size_t read(char* buffer, std::size_t size, CError&) override
    {
        const std::size_t n = std::min(size, m_movie.size() - m_nRead);
        std::memcpy(buffer, m_movie.data() + m_nRead, n);
        m_nRead += n;
        return n;
    }
    void close(CError&) override {}
    std::string content_type() const override { return "application/x-shockwave-flash"; }
    std::int32_t document_length() const override { return static_cast<std::int32_t>(m_movie.size()); }
    std::int32_t bytes_read() const override { return static_cast<std::int32_t>(m_nRead); }
    std::int32_t last_modified() const override { return -1; }
    std::int32_t request_time() const override { return 0; }
    std::int32_t read_time() const override { return 0; }
    void set_stop_state(int) override {}
    int open_connection_count() const override { return 0; }
    void release_connection() override {}

private:
    std::string m_movie;
    std::size_t m_nRead = 0;
};

// Writes the low byte first, as the movie format wants: the value 0x033F in 2 bytes becomes 3F 03.
// Bits above the given number of bytes are dropped.
void appendWord(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An uncompressed movie with one action block of GetURL actions.
std::string movieOpening(const std::vector<std::string>& urls)
{
    // Built from the inside out, because each outer part states the length of what it holds: first
    // the actions, then the tag around them, then the header with the size of the whole movie.
    std::string actions;
    for (const std::string& target : urls) {
        actions.push_back(static_cast<char>(0x83));  // GetURL
        // The length covers the address and the two zero bytes after it, but not the action code
        // or the length itself. For "next.html" it is 9 + 2 = 11.
        appendWord(actions, static_cast<std::uint32_t>(target.size() + 2), 2);
        actions += target;
        actions.push_back('\0');
        actions.push_back('\0');  // empty window name
    }
    actions.push_back('\0');  // end of actions
    std::string tags;
    // The tag code stands above the low six bits: 12 << 6 is 0x300, and with 0x3F it gives 0x33F.
    // Those six bits all set mean that the real length follows in 4 bytes.
    appendWord(tags, (12u << 6) | 0x3F, 2);  // DoAction, long header
    appendWord(tags, static_cast<std::uint32_t>(actions.size()), 4);
    tags += actions;
    appendWord(tags, 0, 2);  // End
    std::string movie = "FWS";
    movie.push_back(6);
    // The length 4 is passed on purpose: the bytes include zeros, and without it the string would
    // end at the first one.
    const std::string frame = std::string(1, '\0') + std::string("\x00\x0C\x01\x00", 4);  // empty frame rectangle
    // The header states the size of the whole movie, its own first 8 bytes included: 3 for "FWS",
    // 1 for the version and 4 for this number.
    appendWord(movie, static_cast<std::uint32_t>(8 + frame.size() + tags.size()), 4);
    return movie + frame + tags;
}

TEST_F(ActiveEntries, FlashMovieLinksAreResolvedAgainstTheMoviesFolder)
{
    // The page is the movie itself. Its folder media/ is what the relative address must be
    // resolved against, and its level 2 puts the linked page at level 3.
    CGraphNode* page = pageAt("media/intro.swf", 2);
    // The parser takes ownership of the source, so the movie lives as long as the parser that
    // reads it.
    CParse parser(nullptr, std::make_unique<MovieSource>(movieOpening({"next.html", "http://elsewhere.example/"})));
    parser.set_input_mode(CParse::PARSE_MEMORY);
    CError error;
    parser.initialize_web_element(url("media/intro.swf"), error, 0);
    // Stops here if the movie could not be opened, since the checks after it would then say
    // nothing about its links.
    ASSERT_TRUE(error.is_ok());

    m_graph->parse_flash_links(page, parser, error);

    CGraphNode* next = filed(url("media/next.html"));
    CGraphNode* external = filed("http://elsewhere.example/");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(external, nullptr);
    // "next.html" becomes media/next.html, while the full address is filed unchanged. Both keep
    // the order they have in the movie.
    EXPECT_EQ(page->outbound_links.to_vector(), (std::vector<CGraphNode*> {next, external}));
    EXPECT_EQ(next->level, 3);
    EXPECT_TRUE(error.is_ok());
}

}  // namespace
