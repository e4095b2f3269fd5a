#include "GraphFixture.h"

#include "NodeHierarchyUri.h"
#include "Uri.h"
#include "UriUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string kHome = "http://127.0.0.1/site/index.htm";
const std::string kMoved = "http://127.0.0.1/site/home.htm";

class LinkGraphSymbols : public GraphFixture {
protected:
    std::unique_ptr<CGraphNode> looseNode(const std::string& url)
    {
        auto node = std::make_unique<CGraphNode>(&m_site);
        node->element = elementOf(url);
        return node;
    }

    // An anchored link from page to target asking for label, hung on both.
    CAnchoredLink* anchor(CGraphNode* page, CGraphNode* target, const std::string& label)
    {
        CAnchoredLink* raw = hangAnchor(page, target, label);
        m_graph->add_unverified(page);
        return raw;
    }
};

}  // namespace

TEST_F(LinkGraphSymbols, SymbolTableTakesANodeOnlyUnderAFreeKeyAndRefusedNodesStayWithTheCaller)
{
    CGraphNode* first = insert(kHome);

    auto second = looseNode(kHome);
    EXPECT_FALSE(m_graph->InsertIntoSymbolTable(keyOf(kHome), second));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(filed(kHome), first);

    EXPECT_FALSE(m_graph->InsertIntoSymbolTable("", second));
    ASSERT_NE(second, nullptr);

    // A node without URI is refused and not deleted: its caller still works with it.
    auto withoutUri = std::make_unique<CGraphNode>(&m_site);
    withoutUri->level = 3;
    EXPECT_FALSE(m_graph->InsertIntoSymbolTable("http://127.0.0.1/site/x.htm", withoutUri));
    ASSERT_NE(withoutUri, nullptr);
    EXPECT_EQ(withoutUri->level, 3);
    EXPECT_EQ(filed("http://127.0.0.1/site/x.htm"), nullptr);

    auto third = looseNode(kMoved);
    CGraphNode* raw = third.get();
    EXPECT_TRUE(m_graph->reinsert_node(third));
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(filed(kMoved), raw);
}

TEST_F(LinkGraphSymbols, MovingANodeToAFreeKeyRefilesIt)
{
    CGraphNode* home = insert(kHome);
    EXPECT_EQ(m_graph->MoveNodeToKey(keyOf(kHome), keyOf(kMoved)), home);
    EXPECT_EQ(filed(kMoved), home);
    EXPECT_EQ(filed(kHome), nullptr);
    EXPECT_EQ(m_graph->MoveNodeToKey("http://127.0.0.1/site/none.htm", keyOf(kHome)), nullptr);
}

// A node filed under its own address's key: the table's key is that very text, so a change
// of the address must file the entry again (MoveNodeToUri), or the key would be freed with
// the old address.
TEST_F(LinkGraphSymbols, MovingANodeToAnAddressRefilesItUnderTheNewAddressesOwnKeyText)
{
    const auto keyTextOf = [this](const std::string& url) {
        const auto found = m_graph->m_SymbolTable.find(keyOf(url));
        return found == m_graph->m_SymbolTable.end() ? std::string_view() : found->first;
    };
    const auto ownKeyOf = [](const CGraphNode* node) { return std::string_view(node->element.m_pURI->normalized()); };
    CGraphNode* home = insert(kHome);
    EXPECT_EQ(keyTextOf(kHome).data(), ownKeyOf(home).data());

    // To a free key.
    const CElement moved = elementOf(kMoved);
    EXPECT_EQ(m_graph->MoveNodeToUri(home, *moved.m_pURI), home);
    EXPECT_EQ(filed(kMoved), home);
    EXPECT_EQ(filed(kHome), nullptr);
    EXPECT_EQ(home->element.m_pURI->fullOriginal(), kMoved);
    EXPECT_EQ(keyTextOf(kMoved), keyOf(kMoved));
    EXPECT_EQ(keyTextOf(kMoved).data(), ownKeyOf(home).data());

    // To a new address of the same key: the key is the new address's text, the old one is
    // gone.
    const CElement again = elementOf(kMoved);
    const CUri* before = home->element.m_pURI.get();
    EXPECT_EQ(m_graph->MoveNodeToUri(home, *again.m_pURI), home);
    EXPECT_NE(home->element.m_pURI.get(), before);
    EXPECT_EQ(filed(kMoved), home);
    EXPECT_EQ(keyTextOf(kMoved).data(), ownKeyOf(home).data());
    EXPECT_EQ(m_graph->m_SymbolTable.size(), 1u);

    // To a taken key: the node stays where it was, with its address, as an alias of the
    // holder.
    CGraphNode* holder = insert(kHome);
    EXPECT_EQ(m_graph->MoveNodeToUri(home, *holder->element.m_pURI), holder);
    EXPECT_EQ(home->element.m_pURI->fullOriginal(), kMoved);
    EXPECT_EQ(filed(kMoved), home);
    EXPECT_EQ(home->alias_target(), keyOf(kHome));
    EXPECT_EQ(keyTextOf(kMoved).data(), ownKeyOf(home).data());

    // Unknown nodes are not moved.
    auto loose = looseNode("http://127.0.0.1/site/loose.htm");
    EXPECT_EQ(m_graph->MoveNodeToUri(loose.get(), *moved.m_pURI), nullptr);
}

// A filed page given a fresh copy of its element (a refresh of the page) is filed again: its
// key is the text of the address it has now.
TEST_F(LinkGraphSymbols, ANodeGivenANewElementIsFiledUnderItsNewAddressesKeyText)
{
    CGraphNode* home = insert(kHome);
    const CElement copy(home->element);
    m_graph->set_node_element(home, copy);
    ASSERT_NE(home->element.m_pURI.get(), copy.m_pURI.get());
    const auto found = m_graph->m_SymbolTable.find(keyOf(kHome));
    ASSERT_NE(found, m_graph->m_SymbolTable.end());
    EXPECT_EQ(found->second.get(), home);
    EXPECT_EQ(found->first.data(), home->element.m_pURI->normalized().data());

    // An element of another address: the node stays under the key it was filed with, now a
    // copy (its old address, which the entry viewed, is gone).
    m_graph->set_node_element(home, elementOf(kMoved));
    EXPECT_EQ(home->element.m_pURI->fullOriginal(), kMoved);
    EXPECT_EQ(filed(kHome), home);
    EXPECT_EQ(filed(kMoved), nullptr);
    EXPECT_EQ(m_graph->m_SymbolTable.find(keyOf(kHome))->first, keyOf(kHome));

    // A node not in the table just takes the element.
    auto loose = looseNode(kMoved);
    m_graph->set_node_element(loose.get(), copy);
    EXPECT_EQ(loose->element.m_pURI->fullOriginal(), kHome);
    EXPECT_EQ(filed(kHome), home);
    EXPECT_EQ(m_graph->m_SymbolTable.size(), 1u);
}

// A node filed under a key other than its own address's keeps a copy of that key, which
// outlives any change of its address; the walk in key order sees both kinds of key.
TEST_F(LinkGraphSymbols, ANodeFiledUnderAnotherKeyKeepsItsOwnCopyOfTheKey)
{
    auto alias = looseNode(kMoved);
    CGraphNode* raw = alias.get();
    ASSERT_TRUE(m_graph->InsertIntoSymbolTable(keyOf(kHome), alias));
    CGraphNode* other = insert("http://127.0.0.1/site/a.htm");
    const auto found = m_graph->m_SymbolTable.find(keyOf(kHome));
    ASSERT_NE(found, m_graph->m_SymbolTable.end());
    EXPECT_EQ(found->second.get(), raw);
    EXPECT_NE(found->first.data(), raw->element.m_pURI->normalized().data());

    raw->element.m_pURI = elementOf("http://127.0.0.1/site/z.htm").m_pURI->clone();
    EXPECT_EQ(filed(kHome), raw);
    std::vector<std::string> keys;
    for (const auto& [key, node] : m_graph->m_SymbolTable)
        keys.emplace_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> {keyOf("http://127.0.0.1/site/a.htm"), keyOf(kHome)}));
    EXPECT_EQ(filed("http://127.0.0.1/site/a.htm"), other);
}

// Inserting the address of a filed node hands the node the inserted element, address and all
// (a worker that files a link after another filed its page meanwhile, an alias met again).
// The entry viewed the text of the address the node had: it is filed again, so that it reads
// the key of the address the node has now. The new address is written with a port that its
// key leaves out, so that its text is not the key: an entry left viewing the freed old
// address then reads that text where the old address was, or freed memory.
TEST_F(LinkGraphSymbols, InsertingTheAddressOfAFiledNodeFilesItsEntryAgain)
{
    // The address of the node, and the same with the port its key leaves out.
    const auto withPort = [](const std::string& url) {
        const std::string host = "http://127.0.0.1";
        return host + ":80" + url.substr(host.size());
    };
    const auto expectFiledUnderOwnKeyText = [this](const std::string& url, const CGraphNode* node) {
        const auto found = m_graph->m_SymbolTable.find(keyOf(url));
        ASSERT_NE(found, m_graph->m_SymbolTable.end());
        EXPECT_EQ(found->second.get(), node);
        EXPECT_EQ(found->first, keyOf(url));
        EXPECT_EQ(found->first.data(), node->element.m_pURI->normalized().data());
        std::vector<std::string> keys;
        for (const auto& [key, filedNode] : m_graph->m_SymbolTable)
            keys.emplace_back(key);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        EXPECT_EQ(std::count(keys.begin(), keys.end(), keyOf(url)), 1);
    };
    ASSERT_EQ(keyOf(withPort(kHome)), keyOf(kHome));
    ASSERT_NE(elementOf(withPort(kHome)).m_pURI->fullOriginal(), keyOf(kHome));

    {
        SCOPED_TRACE("a filed page");
        CGraphNode* home = insert(kHome);
        EXPECT_EQ(insert(withPort(kHome)), home);
        EXPECT_EQ(home->element.m_pURI->fullOriginal(), elementOf(withPort(kHome)).m_pURI->fullOriginal());
        expectFiledUnderOwnKeyText(kHome, home);
    }
    {
        SCOPED_TRACE("an alias, which hands over to its holder");
        const std::string page = "http://127.0.0.1/site/a.htm";
        CGraphNode* alias = insert(page);
        CGraphNode* holder = insert("http://127.0.0.1/site/b.htm");
        ASSERT_EQ(m_graph->MoveNodeToKey(keyOf(page), holder->key_text()), holder);
        ASSERT_EQ(alias->status, CGraphNode::kAlias);
        EXPECT_EQ(insert(withPort(page)), holder);
        expectFiledUnderOwnKeyText(page, alias);
        EXPECT_EQ(filed("http://127.0.0.1/site/b.htm"), holder);
    }
}

TEST_F(LinkGraphSymbols, MovingANodeToATakenKeyMakesItAnAliasOfTheHolder)
{
    CGraphNode* home = insert(kHome);
    CGraphNode* holder = insert(kMoved);

    EXPECT_EQ(m_graph->MoveNodeToKey(keyOf(kHome), keyOf(kMoved)), holder);
    // The moved node is alive (the crawl worker still holds it) and stands for the holder.
    EXPECT_EQ(filed(kHome), home);
    EXPECT_EQ(home->status, CGraphNode::kAlias);
    EXPECT_EQ(home->alias_target(), keyOf(kMoved));
    EXPECT_EQ(holder->alias_keys(), std::vector<std::string> {keyOf(kHome)});
    int found = 0;
    EXPECT_EQ(m_graph->node_of(keyOf(kHome), found), holder);

    // Moving again does not list the old key twice.
    home->status = CGraphNode::kDone;
    m_graph->MoveNodeToKey(keyOf(kHome), keyOf(kMoved));
    EXPECT_EQ(holder->alias_keys().size(), 1u);
}

TEST(LinkGraphSplitAnchor, SplitsOnlyPageAndNameLinks)
{
    struct Case {
        const char* link;
        bool anchored;
        const char* base;  // "(kept)" when the base is left as it was
        const char* anchor;
    };
    const Case cases[] = {
        {"page.htm#top", true, "page.htm", "top"},
        {"page#top", true, "page", "top"},
        {"#top", true, "(kept)", "top"},
        {"http://host/dir/page.htm#part2", true, "http://host/dir/page.htm", "part2"},
        {"http://host.example#x", true, "http://host.example", "x"},
        {"page.asp?x=1#top", false, "(kept)", ""},
        {"dir/#top", false, "(kept)", ""},
        {"page.htm", false, "(kept)", ""},
        {"javascript:go('#x')", false, "(kept)", ""},
        {"JavaScript#x", false, "(kept)", ""},
        {"", false, "(kept)", ""},
    };
    for (const Case& c : cases) {
        std::string base = "(kept)";
        std::string anchor;
        EXPECT_EQ(CLinkGraph::split_anchor(c.link, base, anchor), c.anchored) << c.link;
        EXPECT_EQ(base, c.base) << c.link;
        EXPECT_EQ(anchor, c.anchor) << c.link;
    }
}

TEST_F(LinkGraphSymbols, AnchoredLinksAreValidWhereTheTargetOffersTheName)
{
    CGraphNode* page = insert(kHome);
    CGraphNode* target = insert(kMoved);
    target->level = 2;
    target->add_anchor_target("part");
    target->add_anchor_target("two words");
    CAnchoredLink* offered = anchor(page, target, "part");
    CAnchoredLink* top = anchor(page, target, "TOP");
    CAnchoredLink* missing = anchor(page, target, "Part");
    CAnchoredLink* blank = anchor(page, target, "two words");

    // A name with blanks is found like any other, whatever browser the scan presents.
    for (const int agent : {0, 1, 2, 5, 6}) {
        SCOPED_TRACE(agent);
        m_site.agentNumber = agent;
        m_graph->ValidateAnchorLinks(10);
        EXPECT_EQ(offered->state_of(), CAnchoredLink::kValid);
        EXPECT_EQ(top->state_of(), CAnchoredLink::kValid);
        EXPECT_EQ(missing->state_of(), CAnchoredLink::kBroken);
        EXPECT_EQ(blank->state_of(), CAnchoredLink::kValid);
    }
}

TEST_F(LinkGraphSymbols, FragmentsAreComparedAsABrowserFindsThem)
{
    CGraphNode* page = insert(kHome);
    CGraphNode* target = insert(kMoved);
    target->level = 1;
    for (const char* name : {"id-1.11.7.11.10", "str.join", "a+b", "50%", "caf\xc3\xa9", "two words"})
        target->add_anchor_target(name);
    struct Case {
        const char* fragment;
        std::int32_t state;
    };
    const Case cases[] = {
        {"id-1.11.7.11.10", CAnchoredLink::kValid},
        {"str.join", CAnchoredLink::kValid},
        {"a+b", CAnchoredLink::kValid},
        {"a%2Bb", CAnchoredLink::kValid},
        {"50%", CAnchoredLink::kValid},
        {"50%25", CAnchoredLink::kValid},
        {"caf%C3%A9", CAnchoredLink::kValid},
        {"two%20words", CAnchoredLink::kValid},
        {"tOp", CAnchoredLink::kValid},
        {"str", CAnchoredLink::kBroken},
        {"Str.Join", CAnchoredLink::kBroken},
        {"a b", CAnchoredLink::kBroken},
        {"topx", CAnchoredLink::kBroken},
    };
    std::vector<CAnchoredLink*> links;
    for (const Case& c : cases)
        links.push_back(anchor(page, target, c.fragment));
    m_site.agentNumber = 1;
    m_graph->ValidateAnchorLinks(10);
    for (std::size_t i = 0; i < links.size(); ++i)
        EXPECT_EQ(links[i]->state_of(), cases[i].state) << cases[i].fragment;
}

TEST_F(LinkGraphSymbols, PagesWhoseLinkLeadsOutOfReachKeepTheirRemainingLinks)
{
    CGraphNode* page = insert(kHome);
    CGraphNode* deep = insert(kMoved);
    CGraphNode* external = insert("http://other.example/x.htm");
    CGraphNode* near = insert("http://127.0.0.1/site/near.htm");
    deep->level = 11;
    near->level = 1;
    anchor(page, near, "top");
    anchor(page, deep, "top");
    CAnchoredLink* after = anchor(page, near, "top");
    CGraphNode* second = insert("http://127.0.0.1/site/second.htm");
    anchor(second, external, "top");
    CAnchoredLink* afterExternal = anchor(second, near, "top");

    m_graph->ValidateAnchorLinks(10);
    EXPECT_EQ(page->out_anchors.front()->state_of(), CAnchoredLink::kValid);
    EXPECT_EQ(after->state_of(), CAnchoredLink::kNotVerified);
    EXPECT_EQ(afterExternal->state_of(), CAnchoredLink::kNotVerified);
    // The limit is compared unsigned: -1 admits every level.
    m_graph->ValidateAnchorLinks(static_cast<std::uint32_t>(-1));
    EXPECT_EQ(after->state_of(), CAnchoredLink::kValid);
}

// The state each anchored link of the anchored pages should get, worked out one link at a
// time apart from the graph's code: null while a page's earlier link leads beyond the level
// limit or out of the site.
std::vector<std::int32_t> referenceAnchorStates(const std::vector<CGraphNode*>& pages, std::uint32_t levelLimit)
{
    std::vector<std::int32_t> states;
    for (const CGraphNode* page : pages) {
        bool reachable = true;
        for (const auto& link : page->out_anchors) {
            const CGraphNode* target = link->m_pTargetPage;
            if (target && (static_cast<std::uint32_t>(target->level) > levelLimit || target->element.m_bExternal != 0))
                reachable = false;
            if (!target || !reachable) {
                states.push_back(link->state_of());
                continue;
            }
            const std::string label = link->label_of();
            std::string decoded = label;
            percentDecode(decoded);
            std::string lower = decoded;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            const bool offered = target->has_anchor(label) || target->has_anchor(decoded) || lower == "top";
            states.push_back(offered ? CAnchoredLink::kValid : CAnchoredLink::kBroken);
        }
    }
    return states;
}

std::vector<std::int32_t> anchorStates(const std::vector<CGraphNode*>& pages)
{
    std::vector<std::int32_t> states;
    for (const CGraphNode* page : pages)
        for (const auto& link : page->out_anchors)
            states.push_back(link->state_of());
    return states;
}

TEST(LinkGraphAnchorThreads, OneThreadPerFourThousandLinksUpToTheHardware)
{
    struct Case {
        std::size_t links;
        unsigned hardware;
        std::size_t threads;
    };
    for (const Case c : {Case {0, 8, 1}, Case {4095, 8, 1}, Case {8192, 8, 2}, Case {100000, 8, 8},
                         Case {100000, 3, 3}, Case {1000000, 0, 1}}) {
        EXPECT_EQ(CLinkGraph::AnchorValidationThreads(c.links, c.hardware), c.threads)
            << c.links << " links, " << c.hardware << " hardware threads";
    }
}

// Pages with links of every kind: names offered as written, percent-encoded, "top" in any
// case, names with blanks, missing names, links into pages beyond the level limit and out of
// the site with links after them, and links of several pages into the same targets. However
// many threads share the pages, each link gets the state the reference gives it.
TEST_F(LinkGraphSymbols, AnchorStatesDoNotDependOnTheThreadsThatSetThem)
{
    constexpr std::uint32_t kLevelLimit = 5;
    for (const std::size_t pageCount : {std::size_t {12}, std::size_t {4500}}) {
        SCOPED_TRACE(pageCount);
        const std::string prefix = "http://127.0.0.1/site/s" + std::to_string(pageCount) + "p";
        std::vector<CGraphNode*> pages;
        for (std::size_t i = 0; i < pageCount; ++i) {
            CGraphNode* page = insert(prefix + std::to_string(i) + ".htm");
            page->level = static_cast<std::int32_t>(i % 8);  // levels 6 and 7 lie beyond the limit
            page->add_anchor_target("n" + std::to_string(i % 5));
            page->add_anchor_target("two words");
            page->add_anchor_target("caf\xc3\xa9");
            pages.push_back(page);
        }
        CGraphNode* external = insert("http://other.example/s" + std::to_string(pageCount) + ".htm");
        external->level = 1;
        const std::vector<std::string> labels {"n0", "n1", "n2", "n3", "n4", "n9", "%6E1", "caf%C3%A9", "tOp",
                                               "TOP", "two words", "two%20words", "topx", "N1", "50%"};
        std::vector<CGraphNode*> anchored;
        for (std::size_t i = 0; i < pageCount; ++i) {
            if (i % 9 == 4)
                continue;  // a page without anchored links
            // An index page or two among them, each a claim of its own.
            const std::size_t links = i % 1000 == 10 ? 3000 + i : 1 + i % 6;
            for (std::size_t k = 0; k < links; ++k) {
                CGraphNode* target = i % 23 == 7 && k == 1 ? external : pages[(i * 7 + k * 13) % pageCount];
                anchor(pages[i], target, labels[(i + k * 5) % labels.size()]);
            }
            anchored.push_back(pages[i]);
        }
        ASSERT_GT(anchored.size(), pageCount / 2);

        for (const int agent : {0, 1}) {
            m_site.agentNumber = agent;
            const std::vector<std::int32_t> expected = referenceAnchorStates(anchored, kLevelLimit);
            ASSERT_NE(std::count(expected.begin(), expected.end(), CAnchoredLink::kNotVerified), 0);
            ASSERT_NE(std::count(expected.begin(), expected.end(), CAnchoredLink::kValid), 0);
            ASSERT_NE(std::count(expected.begin(), expected.end(), CAnchoredLink::kBroken), 0);
            for (const unsigned hardware : {1u, 4u, 8u}) {
                SCOPED_TRACE(testing::Message() << "agent " << agent << ", " << hardware << " hardware threads");
                for (CGraphNode* page : anchored)
                    for (const auto& link : page->out_anchors)
                        link->set_state(CAnchoredLink::kNotVerified);
                m_graph->ValidateAnchorLinks(kLevelLimit, hardware);
                EXPECT_EQ(anchorStates(anchored), expected);
            }
        }
    }
}

TEST_F(LinkGraphSymbols, AllLinksAreCheckedWhenNoLinkLeadsToANodeAwaitingWork)
{
    struct Case {
        std::string url;
        int status;
        bool checked;
    };
    const Case cases[] = {
        {"http://127.0.0.1/site/a.htm", CGraphNode::kParsePage, false},
        {"http://127.0.0.1/site/b.map", CGraphNode::kImageMap, false},
        {"http://127.0.0.1/site/c.doc", CGraphNode::kWordDocument, false},
        {"http://other.example/d.htm", CGraphNode::kParsePage, true},
        {"http://127.0.0.1/site/e.gif", CGraphNode::kCheckOnly, true},
        {"http://127.0.0.1/site/f.htm", CGraphNode::kDone, true},
    };
    CGraphNode* page = insert(kHome);
    page->status = CGraphNode::kDone;
    for (const Case& c : cases) {
        CGraphNode* target = insert(c.url);
        target->status = c.status;
        m_graph->add_frame_link(page, target);
        EXPECT_EQ(m_graph->all_links_checked(), c.checked) << c.url;
        target->status = CGraphNode::kDone;
    }
    // A page itself awaiting work counts only when something links to it.
    page->status = CGraphNode::kParsePage;
    EXPECT_TRUE(m_graph->all_links_checked());
}

TEST_F(LinkGraphSymbols, DigestsAndTheRemovalList)
{
    CGraphNode* page = insert(kHome);
    CGraphNode* copy = insert(kMoved);
    page->md5key = "d1";
    copy->md5key = "d1";
    EXPECT_TRUE(m_graph->register_digest(page));
    EXPECT_FALSE(m_graph->register_digest(copy));
    EXPECT_EQ(m_graph->find_digest_node("d1"), page);

    const HierarchyUri home = hierarchy_uri_of(*page->element.m_pURI);
    const HierarchyUri moved = hierarchy_uri_of(*copy->element.m_pURI);
    ASSERT_TRUE(m_graph->m_VirtualHierarchy.addItem({}, &home));
    ASSERT_TRUE(m_graph->m_VirtualHierarchy.addItem({}, &moved));

    EXPECT_TRUE(m_graph->markNodesForRemoval("d1", keyOf(kHome)));
    EXPECT_EQ(m_graph->find_digest_node("d1"), nullptr);
    // An unknown digest is an error; the key is queued all the same.
    EXPECT_FALSE(m_graph->markNodesForRemoval("d2", keyOf(kMoved)));
    EXPECT_TRUE(m_graph->markNodesForRemoval("", "http://127.0.0.1/site/none.htm"));

    m_graph->removeNodesMarkedForRemoval();
    EXPECT_FALSE(m_graph->m_VirtualHierarchy.hasItem({}, &home));
    EXPECT_FALSE(m_graph->m_VirtualHierarchy.hasItem({}, &moved));
    EXPECT_EQ(filed(kHome), page);  // the nodes themselves stay
    EXPECT_TRUE(m_graph->m_NodesToRemove.empty());
    EXPECT_TRUE(m_graph->register_digest(copy));
}
