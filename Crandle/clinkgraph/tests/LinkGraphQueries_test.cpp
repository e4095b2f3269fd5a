/*
 * Checks the read side of the link graph: neighbour lists, selections over the whole site, counts,
 * link tests, single-node getters and deployment marks. The fixture builds small graphs from link
 * lists, with page names standing for addresses below the fixture's site, and turns result lists
 * back into such names for comparison. Queries look nodes up by key, so the tests also pass keys
 * that were never filed and check the return value, the error record or the untouched output. Many
 * tests start with a non-empty list or a non-zero counter to show whether a call appends, adds or
 * replaces.
 */
#include "GraphFixture.h"

#include "AssertionNode.h"
#include "Error.h"
#include "Filter.h"
#include "GraphNodePtrList.h"
#include "NodeHierarchyUri.h"
#include "Uri.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kExternal = "http://elsewhere.example/ext.htm";

// How one page refers to another in a link list.
enum class Via { Outbound, Contained, Frame };

struct Link {
    std::string from;
    std::string to;
    Via via;
};

// A graph built from a link list; names without a scheme are files of the fixture's site.
class LinkGraphQueries : public GraphFixture {
protected:
    // "a.htm" becomes the site address plus "a.htm", while kExternal contains "://" and passes
    // through unchanged.
    static std::string url(const std::string& name)
    {
        return name.find("://") == std::string::npos ? std::string(kSite) + name : name;
    }
    std::string key(const std::string& name) { return keyOf(url(name)); }

    // Finds or inserts, so repeated names share one node. A test for an unknown key must use
    // key(), because calling node() for that name would file it.
    CGraphNode* node(const std::string& name)
    {
        CGraphNode* found = filed(url(name));
        return found ? found : insert(url(name));
    }

    // Inserts every page of links and records each link at both ends.
    void build(const std::vector<Link>& links)
    {
        for (const Link& each : links) {
            CGraphNode* source = node(each.from);
            CGraphNode* target = node(each.to);
            // The kind of link decides which list of the source takes the target. The inbound side
            // below is recorded the same way for all three kinds.
            switch (each.via) {
            case Via::Outbound: m_graph->add_outbound_link(source, target); break;
            case Via::Contained: m_graph->add_contained_link(source, target, {}); break;
            case Via::Frame: m_graph->add_frame_link(source, target); break;
            }
            m_graph->add_inbound_link(source, target);
        }
    }

    // An anchored link from source into target's anchor name.
    void anchor(const std::string& from, const std::string& to, const std::string& name, std::int32_t state)
    {
        auto link = std::make_unique<CAnchoredLink>();
        link->m_pSourcePage = node(from);
        link->m_pTargetPage = node(to);
        link->set_label(name);
        link->set_state(state);
        // broken_anchors_of reports this address followed by "#" and the label, so it has to be
        // the address without the anchor.
        link->set_target_address(url(to));
        // Taken before the move: the source page receives the unique_ptr, after which link is
        // empty, and the target is handed the plain pointer to the same object.
        CAnchoredLink* raw = link.get();
        m_graph->add_anchored_link(node(from), std::move(link));
        m_graph->add_inbound_anchor(node(to), raw);
    }

    // names() reads the URI of each listed node without a null check, so the placeholder needs an
    // element as well.
    LinkGraphQueries() { m_held.element = elementOf(url("held.htm")); }

    // Makes the node of name an alias of the node of target.
    CGraphNode* alias(const std::string& name, const std::string& target)
    {
        // The relation is stored at both ends: the alias names its target by key, and the target
        // lists the alias key. A missing target node is inserted on the way.
        CGraphNode* made = node(name);
        made->status = CGraphNode::kAlias;
        made->set_alias_target(key(target));
        node(target)->alias_keys_to_edit().push_back(key(name));
        return made;
    }

    // The file names of a result list, in list order.
    static std::vector<std::string> names(const GraphNodePointers& list)
    {
        std::vector<std::string> out;
        for (CGraphNode* each : list) {
            const std::string text = each->element.uri()->fullOriginal();
            // rfind with start position 0 matches only at the beginning of the text, so this is a
            // prefix test. Addresses outside the site stay whole.
            out.push_back(text.rfind(kSite, 0) == 0 ? text.substr(std::string(kSite).size()) : text);
        }
        return out;
    }

    // A node outside the graph that result lists hold before a query appends to them.
    CGraphNode m_held {&m_site};
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(LinkGraphQueries, NeighbourQueriesReadTheirListsInOrderAndReportUnknownKeys)
{
    build({{"page.htm", "a.htm", Via::Outbound},
           {"page.htm", "b.htm", Via::Outbound},
           {"page.htm", "pic.gif", Via::Contained},
           {"page.htm", "left.htm", Via::Frame},
           {"b.htm", "pic.gif", Via::Contained},
           {"todo.htm", "pic.gif", Via::Contained},
           {"todo.htm", "left.htm", Via::Frame},
           {"b.htm", "a.htm", Via::Outbound}});
    anchor("page.htm", "c.htm", "part", CAnchoredLink::kNotVerified);
    anchor("b.htm", "c.htm", "part", CAnchoredLink::kValid);
    node("page.htm")->status = CGraphNode::kDone;
    node("todo.htm")->status = CGraphNode::kParsePage;

    using Query = std::function<void(const std::string&, GraphNodePointers&, CError&)>;
    const CFilter all;
    // The wrappers give the four queries one signature so that a single table can drive them.
    // inbound_nodes_of takes no error argument, hence its case for an unknown key expects no
    // error.
    const Query outbound = [&](auto& k, auto& list, auto& error) { m_graph->outbound_nodes_of(k, list, all, error); };
    const Query contained = [&](auto& k, auto& list, auto& error) { m_graph->contained_nodes_of(k, list, all, error); };
    const Query frames = [&](auto& k, auto& list, auto& error) { m_graph->frame_nodes_of(k, list, all, error); };
    const Query inbound = [&](auto& k, auto& list, auto&) { m_graph->inbound_nodes_of(k, list, all); };

    // Outbound, contained and frame queries append behind held.htm, while the inbound query puts
    // each hit in front of it. For c.htm the anchored sources page.htm and b.htm are met in that
    // order and so come out as b.htm, page.htm, held.htm.
    const struct {
        const char* what;
        Query query;
        std::string page;
        Names expected;     // after the entry "held.htm" that the list had before
        bool error;  // error 65 with the key
    } cases[] = {
        {"outbound, anchored target last", outbound, "page.htm", {"held.htm", "a.htm", "b.htm", "c.htm"}, false},
        {"contained", contained, "page.htm", {"held.htm", "pic.gif"}, false},
        {"frames", frames, "page.htm", {"held.htm", "left.htm"}, false},
        {"contained of a page still to parse", contained, "todo.htm", {"held.htm"}, false},
        {"frames of a page still to parse", frames, "todo.htm", {"held.htm"}, false},
        {"inbound at the front, anchored sources last in", inbound, "c.htm", {"b.htm", "page.htm", "held.htm"}, false},
        {"inbound in reverse", inbound, "pic.gif", {"todo.htm", "b.htm", "page.htm", "held.htm"}, false},
        {"outbound of unknown", outbound, "none.htm", {"held.htm"}, true},
        {"contained of unknown", contained, "none.htm", {"held.htm"}, true},
        {"frames of unknown", frames, "none.htm", {"held.htm"}, true},
        {"inbound of unknown", inbound, "none.htm", {"held.htm"}, false},
    };
    for (const auto& c : cases) {
        CGraphNodePtrList list;
        // An entry present beforehand shows that a query adds to the list and does not clear it,
        // also when the key is unknown.
        list.AddTail(&m_held);
        CError error;
        c.query(key(c.page), list, error);
        EXPECT_EQ(names(list), c.expected) << c.what;
        if (c.error) {
            EXPECT_EQ(error.code_of(), CError::KEY_NOT_FOUND) << c.what;
            EXPECT_EQ(error.text4_of(), key(c.page)) << c.what;
        } else {
            EXPECT_TRUE(error.is_ok()) << c.what << " " << error.text3_of();
        }
    }
}

// A filter for broken links drops a valid target from the result, although both targets are in the
// page's outbound list.
TEST_F(LinkGraphQueries, NeighbourQueriesApplyTheFilter)
{
    build({{"page.htm", "good.htm", Via::Outbound}, {"page.htm", "bad.htm", Via::Outbound}});
    node("good.htm")->element.set_link_state(kLinkValid);
    node("bad.htm")->element.set_link_state(kLinkBroken);
    const CFilter brokenOnly(CFilter::kBrokenOnly, CFilter::kAnyPlace);

    CGraphNodePtrList list;
    CError error;
    m_graph->outbound_nodes_of(key("page.htm"), list, brokenOnly, error);
    EXPECT_EQ(names(list), Names({"bad.htm"}));
}

TEST_F(LinkGraphQueries, LocalCallsWithParamsAreReplacedAndReadBackReversed)
{
    CError error;
    // Here the error carries the text "UNKNOWN", not the key that the neighbour queries report.
    ASSERT_TRUE(m_graph->set_local_calls_with_params(key("none.htm"), {}, error) == false);
    EXPECT_EQ(error.code_of(), CError::KEY_NOT_FOUND);
    EXPECT_EQ(error.text4_of(), "UNKNOWN");

    // Put in directly so that a setter which appended would leave stale.htm in the list read back
    // below.
    node("page.htm")->local_calls_with_params_to_edit().push_back(node("stale.htm"));
    CError ok;
    EXPECT_TRUE(m_graph->set_local_calls_with_params(key("page.htm"), {node("one.asp"), node("two.asp")}, ok));
    CGraphNodePtrList list;
    // The return value tells whether the page was found and is no count: it is 1 here although two
    // nodes are listed.
    EXPECT_EQ(m_graph->locals_calls_with_params_of(key("page.htm"), list, ok), 1);
    EXPECT_EQ(names(list), Names({"two.asp", "one.asp"}));
    EXPECT_TRUE(ok.is_ok());

    CError unknown;
    EXPECT_EQ(m_graph->locals_calls_with_params_of(key("none.htm"), list, unknown), 0);
    EXPECT_EQ(unknown.code_of(), CError::KEY_NOT_FOUND);
    EXPECT_EQ(unknown.text4_of(), "UNKNOWN");
}

// Every selection over the site a, b, c (which qualify), d (an alias that would qualify) and
// x (which does not): the hits come in reverse key order, and the alias only where noted.
TEST_F(LinkGraphQueries, SelectionsGiveReverseKeyOrderAndLeaveAliasesOut)
{
    using Select = std::function<void(GraphNodePointers&)>;
    using Prepare = std::function<void(CGraphNode&, bool qualifies)>;
    const CFilter all;
    const struct {
        const char* what;
        Prepare prepare;
        Select select;
        bool withAlias;
    } cases[] = {
        {"all nodes without excluded ones",
         [&](CGraphNode& n, bool q) {
             // The exclusion is by full address, so x.htm stays in the graph and is left out only
             // because all_nodes_of is called with true as its last argument.
             if (!q)
                 m_graph->exclude_paths.push_back(n.element.uri()->fullOriginal());
         },
         [&](auto& list) { m_graph->all_nodes_of(list, all, true); }, false},
        {"orphans",
         [&](CGraphNode& n, bool q) {
             // An orphan needs a valid link state, so each node gets one. x.htm drops out because
             // its stamp 1 equals m_nOrphanPass, which marks its level as belonging to the current
             // pass.
             n.element.set_link_state(kLinkValid);
             if (!q) {
                 n.level = 2;
                 n.orphan_stamp = 1;
             }
         },
         [&](auto& list) { m_graph->orphan_nodes_of(list, all); }, false},
        {"orphans not ignored",
         [&](CGraphNode& n, bool q) {
             n.element.set_link_state(kLinkValid);
             // x.htm is an orphan like the others and is held back only by the site's ignore list,
             // which is matched by URL.
             if (!q)
                 m_site.orphansToIgnore.push_back(n.element.URL_of());
         },
         [&](auto& list) { m_graph->orphan_nodes_not_ignored_of(list, all); }, false},
        {"moved", [&](CGraphNode& n, bool q) { n.request_data.SetStatusCode(q ? 301 : 302); },
         [&](auto& list) { m_graph->moved_nodes_of(list, all); }, false},
        {"virus",
         [&](CGraphNode& n, bool q) {
             if (q)
                 m_site.virusNames[n.element.URL_of()] = "Test-Virus";
         },
         [&](auto& list) { m_graph->virus_nodes_of(list, all); }, false},
        {"possibly slow", [&](CGraphNode& n, bool q) { n.element.set_kind(q ? kElementHtml : kElementGif); },
         [&](auto& list) { m_graph->possible_slow_nodes_of(list, all); }, false},
        {"with page rules",
         [&](CGraphNode& n, bool q) {
             if (q)
                 n.page_rules_to_edit().AddTail(std::make_unique<CAssertionNode>());
         },
         [&](auto& list) { m_graph->nodes_with_assertions_of(list); }, true},
        {"marked for deployment", [&](CGraphNode& n, bool q) { n.element.m_nDeployMark = q ? 1 : 0; },
         [&](auto& list) { m_graph->marked_for_deploy_nodes_of(list); }, true},
    };
    for (const auto& c : cases) {
        // The preparations change nodes and the graph's exclude_paths, so each case starts with a
        // new graph. m_site outlives the graphs, and its two lists are cleared by hand below.
        m_graph = std::make_unique<CLinkGraph>();
        m_graph->m_pSiteManager = &m_site;
        // Must equal the stamp that the orphan case gives x.htm, or that level would count as
        // stale and x.htm would be an orphan too.
        m_graph->m_nOrphanPass = 1;
        m_site.orphansToIgnore.clear();
        m_site.virusNames.clear();
        // Inserted out of key order, so that a result in insertion order could not pass for one in
        // reverse key order.
        for (const char* name : {"c.htm", "a.htm", "x.htm", "b.htm"})
            c.prepare(*node(name), std::string(name) != "x.htm");
        // Prepared as a qualifying node before it becomes an alias, so its absence from a result
        // comes from its alias status alone. Where aliases count, d.htm leads the list as the
        // highest key.
        c.prepare(*node("d.htm"), true);
        alias("d.htm", "a.htm");

        CGraphNodePtrList list;
        list.AddTail(&m_held);
        c.select(list);
        Names expected = c.withAlias ? Names {"d.htm", "c.htm", "b.htm", "a.htm", "held.htm"}
                                     : Names {"c.htm", "b.htm", "a.htm", "held.htm"};
        EXPECT_EQ(names(list), expected) << c.what;
    }
}

// The selection has a side effect: the name that the site reports for the URL is written into the
// node's element, where it can be read after the call.
TEST_F(LinkGraphQueries, VirusSelectionStoresTheVirusName)
{
    m_site.virusNames[url("a.htm")] = "Test-Virus";
    node("a.htm");
    CGraphNodePtrList list;
    m_graph->virus_nodes_of(list, CFilter());
    ASSERT_EQ(names(list), Names({"a.htm"}));
    EXPECT_EQ(node("a.htm")->element.rare_texts().virus_name, "Test-Virus");
}

// Each case starts as a valid, unreached internal node and changes one property, so a failure
// points to the condition that broke.
TEST_F(LinkGraphQueries, OrphansAreValidInternalNodesThatAreNotFrames)
{
    m_graph->m_nOrphanPass = 1;
    // A level counts only with the stamp of the current pass, which is 1: reached.htm has level 1
    // with stamp 1 and is no orphan, while stale.htm has level 1 with stamp 0 and still is one.
    const struct {
        const char* name;
        std::function<void(CGraphNode&)> change;
        bool orphan;
    } cases[] = {
        {"plain.htm", [](CGraphNode&) {}, true},
        {"reached.htm", [](CGraphNode& n) { n.level = 1;
             n.orphan_stamp = 1; }, false},
        {"stale.htm", [](CGraphNode& n) { n.level = 1;
             n.orphan_stamp = 0; }, true},
        {"external.htm", [](CGraphNode& n) { n.element.set_external(1); }, false},
        {"broken.htm", [](CGraphNode& n) { n.element.set_link_state(kLinkBroken); }, false},
        {"unverified.htm", [](CGraphNode& n) { n.element.set_link_state(kLinkNotVerified); }, false},
        {"frame.htm", [](CGraphNode& n) { n.element.set_kind(kElementMailto); }, false},
    };
    for (const auto& c : cases) {
        CGraphNode* made = node(c.name);
        // Set before change runs, because the broken and unverified cases overwrite it.
        made->element.set_link_state(kLinkValid);
        c.change(*made);
    }
    CGraphNodePtrList list;
    m_graph->orphan_nodes_of(list, CFilter());
    for (const auto& c : cases) {
        EXPECT_EQ(list.Find(node(c.name)) != list.end(), c.orphan) << c.name;
    }

    // plain.htm and stale.htm are still orphans, but without a parameter record this query returns
    // nothing at all.
    m_site.hasParameterRecord = false;
    CGraphNodePtrList none;
    m_graph->orphan_nodes_not_ignored_of(none, CFilter());
    EXPECT_TRUE(none.IsEmpty());
}

// The counts take outbound, contained and frame targets together, whereas is_linked_from looks
// into the lists its flags select.
TEST_F(LinkGraphQueries, CountsAndLinkTestsReadTheThreeTargetLists)
{
    build({{"page.htm", "a.htm", Via::Outbound},
           {"page.htm", kExternal, Via::Outbound},
           {"page.htm", "pic.gif", Via::Contained},
           {"page.htm", "left.htm", Via::Frame},
           {"other.htm", "a.htm", Via::Outbound}});
    node("a.htm")->element.set_link_state(kLinkBroken);
    node("left.htm")->element.set_link_state(kLinkBroken);
    node("pic.gif")->element.set_link_state(kLinkValid);
    ASSERT_EQ(node(kExternal)->element.m_bExternal, 1);

    EXPECT_EQ(m_graph->get_numberlinks(key("a.htm")), 2);
    EXPECT_EQ(m_graph->get_numberlinks(key("none.htm")), 0);

    // Starting above zero shows that the counts are added: a.htm, pic.gif and left.htm raise 10 to
    // 13, and the external page raises 20 to 21.
    int internal = 10;
    int external = 20;
    m_graph->count_links_by_location(key("page.htm"), internal, external);
    EXPECT_EQ(internal, 13);
    EXPECT_EQ(external, 21);
    m_graph->count_links_by_location(key("none.htm"), internal, external);
    EXPECT_EQ(internal, 13);

    // The two are a.htm from the outbound list and left.htm from the frames; the broken list below
    // keeps that order and is appended to "earlier".
    EXPECT_EQ(m_graph->count_broken_links(node("page.htm")), 2);
    std::vector<std::string> broken {"earlier"};
    EXPECT_TRUE(m_graph->broken_links_of(node("page.htm"), broken));
    EXPECT_EQ(broken, (std::vector<std::string> {"earlier", url("a.htm"), url("left.htm")}));
    std::vector<std::string> noneBroken;
    // pic.gif is a link target here and has no links of its own, so the result is false and the
    // list stays empty.
    EXPECT_FALSE(m_graph->broken_links_of(node("pic.gif"), noneBroken));
    EXPECT_TRUE(noneBroken.empty());

    EXPECT_TRUE(m_graph->has_broken_outbound_link(key("page.htm")));
    EXPECT_TRUE(m_graph->has_broken_outbound_link(key("other.htm")));
    EXPECT_FALSE(m_graph->has_broken_outbound_link(key("pic.gif")));
    EXPECT_FALSE(m_graph->has_broken_outbound_link(key("none.htm")));

    // In the flags, 2 selects outbound links, 4 contained ones and 1 frames. Each target is tried
    // with its own bit and then with the other two, so 4 | 1 must miss the outbound a.htm.
    const struct {
        const char* target;
        int flags;
        bool linked;
    } linkedCases[] = {
        {"a.htm", 2, true},   {"a.htm", 4 | 1, false}, {"pic.gif", 4, true}, {"pic.gif", 2 | 1, false},
        {"left.htm", 1, true}, {"left.htm", 2 | 4, false}, {"none.htm", 7, false},
    };
    for (const auto& c : linkedCases)
        EXPECT_EQ(m_graph->is_linked_from(node("page.htm"), key(c.target), c.flags), c.linked) << c.target << c.flags;
}

TEST_F(LinkGraphQueries, OutboundTestsCompareUrisAndFollowOneAlias)
{
    build({{"page.htm", "a.htm", Via::Outbound}, {"page.htm", "pic.gif", Via::Contained}});
    alias("old.htm", "a.htm");
    // No node is filed under this alias target, so following it leads nowhere and must give false.
    node("loose.htm")->set_alias_target("never filed");

    // Both tests ask whether page b links to a. is_outbound_of compares a itself, so old.htm
    // fails; is_outbound_of_target goes on to the alias target a.htm, which page.htm does link to.
    const struct {
        const char* a;
        const char* b;
        bool outbound;
        bool ofTarget;
    } cases[] = {
        {"a.htm", "page.htm", true, true},
        {"pic.gif", "page.htm", false, false},  // contained, not outbound
        {"page.htm", "a.htm", false, false},
        {"old.htm", "page.htm", false, true},   // the alias stands for a.htm
        {"loose.htm", "page.htm", false, false},
        {"none.htm", "page.htm", false, false},
        {"a.htm", "none.htm", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_graph->is_outbound_of(key(c.a), key(c.b)), c.outbound) << c.a << " " << c.b;
        EXPECT_EQ(m_graph->is_outbound_of_target(key(c.a), key(c.b)), c.ofTarget) << c.a << " " << c.b;
    }

    // True for a page and the key of an alias that stands for it; a page is no reference to
    // itself.
    EXPECT_TRUE(m_graph->is_netdata_ref(key("a.htm"), key("old.htm")));
    EXPECT_FALSE(m_graph->is_netdata_ref(key("a.htm"), key("a.htm")));
    EXPECT_FALSE(m_graph->is_netdata_ref(key("none.htm"), key("old.htm")));

    // Unlike the node queries, this getter replaces the vector: "stale" is gone after the first
    // call, and an unknown key leaves it empty.
    std::vector<std::string> holders {"stale"};
    CError error;
    m_graph->get_place_holders(key("a.htm"), holders, error);
    EXPECT_EQ(holders, std::vector<std::string> {key("old.htm")});
    m_graph->get_place_holders(key("none.htm"), holders, error);
    EXPECT_TRUE(holders.empty());
    EXPECT_EQ(error.code_of(), CError::KEY_NOT_FOUND);
    EXPECT_EQ(error.text4_of(), key("none.htm"));
}

// Links that are valid or not yet verified are left out, and the broken ones come in the order
// they were added, across target pages.
TEST_F(LinkGraphQueries, BrokenAnchorsNameTheLinkAndItsAnchor)
{
    anchor("page.htm", "a.htm", "gone", CAnchoredLink::kBroken);
    anchor("page.htm", "a.htm", "here", CAnchoredLink::kValid);
    anchor("page.htm", "b.htm", "later", CAnchoredLink::kNotVerified);
    anchor("page.htm", "b.htm", "lost", CAnchoredLink::kBroken);

    std::vector<std::string> links;
    EXPECT_TRUE(m_graph->broken_anchors_of(node("page.htm"), links));
    EXPECT_EQ(links, (std::vector<std::string> {url("a.htm") + "#gone", url("b.htm") + "#lost"}));
    // The broken anchors belong to the page that holds the links, so their target a.htm has none.
    EXPECT_FALSE(m_graph->broken_anchors_of(node("a.htm"), links));
}

TEST_F(LinkGraphQueries, SingleNodeGettersAnswerKnownAndUnknownKeys)
{
    CGraphNode* page = node("page.htm");
    page->element.set_link_state(kLinkValid);
    page->element.m_nFlags = 0x1 | 0x8;
    page->post_request = 1;
    // One status code feeds two getters below: get_return_code gives 301 and is_moved_permanently
    // gives 1.
    page->request_data.SetStatusCode(301);
    CGraphNode* ext = node(kExternal);
    ext->element.set_link_state(kLinkBroken);
    ext->element.m_nFlags = 0x1 | 0x40;

    // The last column is the answer for a key without a node: 0 throughout, except that
    // get_return_code gives 404. The external node has had no status code set and answers 0.
    const struct {
        const char* what;
        std::function<int(const std::string&)> get;
        int page;
        int external;
        int unknown;
    } cases[] = {
        {"is_external", [&](auto& k) { return m_graph->is_external(k); }, 0, 1, 0},
        {"IsValid", [&](auto& k) { return m_graph->IsValid(k); }, 1, 0, 0},
        {"is_broken", [&](auto& k) { return m_graph->is_broken(k); }, 0, 1, 0},
        {"page_flags_test", [&](auto& k) { return m_graph->page_flags_test(k); }, 1, 0, 0},
        {"node_property_of", [&](auto& k) { return m_graph->node_property_of(k); }, 1, 0, 0},
        {"is_moved_permanently", [&](auto& k) { return m_graph->is_moved_permanently(k); }, 1, 0, 0},
        {"get_return_code", [&](auto& k) { return m_graph->get_return_code(k); }, 301, 0, 404},
        {"get_unable_to_connect_reason", [&](auto& k) { return m_graph->get_unable_to_connect_reason(k); }, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.get(key("page.htm")), c.page) << c.what;
        EXPECT_EQ(c.get(keyOf(kExternal)), c.external) << c.what;
        EXPECT_EQ(c.get(key("none.htm")), c.unknown) << c.what;
    }

    // The page-flag test wants some flag and none of frames, authorisation or forbidden.
    for (const auto& [flags, passes] : std::vector<std::pair<int, bool>> {
             {0, false}, {0x1, true}, {0x20, true}, {0x3, false}, {0x41, false}, {0x81, false}}) {
        // 0x1 and 0x20 pass alone, while adding 0x2, 0x40 or 0x80 to 0x1 makes the test fail; 0
        // fails for want of a flag.
        page->element.m_nFlags = flags;
        EXPECT_EQ(m_graph->page_flags_test(key("page.htm")), passes) << flags;
    }
}

TEST_F(LinkGraphQueries, RecordGettersAndSettersCopyOrReportUnknownKeys)
{
    CGraphNode* page = node("page.htm");
    page->image_data_to_edit().m_nWidth = 40;

    CImageData image;
    // A mark in the caller's record: it survives the call with an unknown key, and the known page
    // then overwrites the whole record, so the height drops to 0 as the width becomes 40.
    image.m_nHeight = 7;
    m_graph->get_image_data(key("none.htm"), image);
    EXPECT_EQ(image.m_nHeight, 7);
    m_graph->get_image_data(key("page.htm"), image);
    EXPECT_EQ(image.m_nWidth, 40);
    EXPECT_EQ(image.m_nHeight, 0);

    CHTTPRequestData data;
    data.SetStatusCode(500);
    CError error;
    m_graph->set_httprequestdata(key("page.htm"), data, error);
    EXPECT_TRUE(error.is_ok());
    EXPECT_EQ(m_graph->get_return_code(key("page.htm")), 500);
    m_graph->set_httprequestdata(key("none.htm"), data, error);
    EXPECT_EQ(error.code_of(), CError::KEY_NOT_FOUND);
    EXPECT_EQ(error.text4_of(), key("none.htm"));

    // Both calls overwrite the text: a page without a redirect gives its own address, and an
    // unknown key gives an empty string along with the error.
    std::string location = "stale";
    CError found;
    m_graph->get_redirected_location(key("page.htm"), location, found);
    EXPECT_EQ(location, url("page.htm"));
    EXPECT_TRUE(found.is_ok());
    CError missing;
    m_graph->get_redirected_location(key("none.htm"), location, missing);
    EXPECT_EQ(location, "");
    EXPECT_EQ(missing.code_of(), CError::KEY_NOT_FOUND);
    EXPECT_EQ(missing.text4_of(), key("none.htm"));
}

TEST_F(LinkGraphQueries, LinkTargetsAreReplacedOrRemovedInAllThreeLists)
{
    // old.htm appears twice among the outbound links, on either side of a.htm, to show that
    // duplicates are handled and that the order is kept.
    build({{"page.htm", "old.htm", Via::Outbound},
           {"page.htm", "a.htm", Via::Outbound},
           {"page.htm", "old.htm", Via::Outbound},
           {"page.htm", "old.htm", Via::Contained},
           {"page.htm", "old.htm", Via::Frame}});
    CGraphNode* page = node("page.htm");
    m_graph->replace_link_target(page, node("old.htm"), node("new.htm"));
    // Both entries are replaced in place, so a.htm stays in the middle.
    EXPECT_EQ(page->outbound_links.to_vector(), (std::vector<CGraphNode*> {node("new.htm"), node("a.htm"), node("new.htm")}));
    EXPECT_EQ(page->contained_links.to_vector(), std::vector<CGraphNode*> {node("new.htm")});
    EXPECT_EQ(page->frames().to_vector(), std::vector<CGraphNode*> {node("new.htm")});

    // Replacing a target with itself must leave the list as it is; a.htm is still there after the
    // removal below.
    m_graph->replace_link_target(page, node("a.htm"), node("a.htm"));
    // One call removes both outbound entries as well as the contained link and the frame.
    m_graph->remove_link_to(page, node("new.htm"));
    EXPECT_EQ(page->outbound_links.to_vector(), std::vector<CGraphNode*> {node("a.htm")});
    EXPECT_TRUE(page->contained_links.empty());
    EXPECT_TRUE(page->frames().empty());
}

TEST_F(LinkGraphQueries, MarkingByStatusIgnoresCaseAndAliases)
{
    node("a.htm")->element.set_deploy("Ready");
    node("b.htm")->element.set_deploy("ready");
    // Begins with the wanted status but must not match, as the whole text is compared.
    node("c.htm")->element.set_deploy("Ready later");
    alias("d.htm", "a.htm")->element.set_deploy("READY");

    // No node has this text as its status, so nothing is marked and the result is false.
    EXPECT_FALSE(m_graph->mark_for_deployment_by_status("held.htm"));
    EXPECT_TRUE(m_graph->mark_for_deployment_by_status("READY"));
    CGraphNodePtrList marked;
    // This selection does list marked aliases, so the absence of d.htm shows that the alias was
    // never marked.
    m_graph->marked_for_deploy_nodes_of(marked);
    EXPECT_EQ(names(marked), Names({"b.htm", "a.htm"}));
}

// The folder dir holds one.htm, the folder sub with two.htm, then three.htm; the folder
// lost holds a file the graph has no node for; loose.htm has a node but no folder item.
TEST_F(LinkGraphQueries, MarkingForDeploymentWalksTheFolderHierarchy)
{
    // The folder hierarchy and the node table are filled separately, which allows an item without
    // a node (ghost.htm) and a node without an item (loose.htm).
    const auto file = [&](const std::string& name, bool withNode) {
        const CElement element = elementOf(url(name));
        const HierarchyUri parts = hierarchy_uri_of(*element.uri());
        ASSERT_TRUE(m_graph->m_VirtualHierarchy.addItem({}, &parts)) << name;
        if (withNode)
            node(name);
    };
    file("dir/one.htm", true);
    file("dir/sub/two.htm", true);
    file("dir/three.htm", true);
    file("lost/ghost.htm", false);
    node("loose.htm");
    const std::string dir = url("dir");

    // A path is looked up in the folder hierarchy, and a node key such as that of loose.htm works
    // without an item there. With filesOnly the walk stays in dir itself, so two.htm in sub keeps
    // 0. The folder lost is found, but its file has no node to mark, so the result is false.
    const struct {
        const char* what;
        std::string path;
        bool filesOnly;
        bool result;
        std::vector<int> marks;  // one, two, three, loose
    } cases[] = {
        {"folder with subfolders", dir, false, true, {1, 1, 1, 0}},
        {"folder, files only", dir, true, true, {1, 0, 1, 0}},
        {"one file", url("dir/sub/two.htm"), false, true, {0, 1, 0, 0}},
        {"a key outside the hierarchy", key("loose.htm"), false, true, {0, 0, 0, 1}},
        {"a file without node", url("lost"), false, false, {0, 0, 0, 0}},
        {"unknown path", url("nowhere.htm"), false, false, {0, 0, 0, 0}},
    };
    const std::vector<std::string> files {"dir/one.htm", "dir/sub/two.htm", "dir/three.htm", "loose.htm"};
    for (const auto& c : cases) {
        // The cases share one set of nodes, so marks left by the case before must be cleared
        // first.
        for (const std::string& name : files)
            node(name)->element.m_nDeployMark = 0;
        EXPECT_EQ(m_graph->mark_for_deployment(c.path, 1, c.filesOnly), c.result) << c.what;
        std::vector<int> marks;
        for (const std::string& name : files)
            marks.push_back(node(name)->element.m_nDeployMark);
        EXPECT_EQ(marks, c.marks) << c.what;
    }

    EXPECT_TRUE(m_graph->mark_for_deployment(dir, 1, false));
    // Mark 0 takes the subfolder out again after the whole folder was marked, so one.htm stays at
    // 1 and two.htm goes back to 0.
    EXPECT_TRUE(m_graph->mark_for_deployment(url("dir/sub"), 0, false));
    // Asking for the folder dir gives 0 although files in it are marked; the answer is per node,
    // and unknown paths give 0 too.
    const struct {
        std::string path;
        int mark;
    } queries[] = {
        {url("dir/one.htm"), 1}, {url("dir/sub/two.htm"), 0}, {dir, 0}, {key("loose.htm"), 0}, {url("nowhere.htm"), 0},
    };
    for (const auto& q : queries)
        EXPECT_EQ(m_graph->is_marked_for_deployment(q.path), q.mark) << q.path;
    // loose.htm gave 0 in the table above; marking and asking both accept its key, so it now
    // answers 1.
    m_graph->mark_for_deployment(key("loose.htm"), 1, false);
    EXPECT_EQ(m_graph->is_marked_for_deployment(key("loose.htm")), 1);
}
