// The questions the site manager and the engine ask of the site map: the neighbours of a
// page, whole-site selections, link counts, broken links and anchors, single-node tests and
// getters, and the deployment marks of the FTP deployment.

#include "LinkGraph.h"

#include "Error.h"
#include "Filter.h"
#include "SiteManagerServices.h"
#include "Uri.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <functional>
#include <unordered_set>

namespace {

constexpr std::uint32_t kSlowPageCategory = crHeavyLoop;  // 0x40
constexpr const char* kNeedsUpdate = "This method needs to be updated for CUri";

// The three lists whose nodes a page links to.
std::array<const CGraphNode::NodeList*, 3> targetListsOf(const CGraphNode& node)
{
    // The pointers lead into the node, so they are good only as long as it lives. A target that is
    // in two of the lists is met twice by callers that walk all three.
    return {&node.outbound_links, &node.contained_links, &node.frames()};
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal() reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string urlTextOf(CGraphNode& node)
{
    std::string url;
    node.element.URL_of(url);
    return url;
}

// The node filed under key and the item the hierarchy keeps for it. Holds
// "symbol_table_door" and then "m_vhdoor", in the graph's lock order, because the hierarchy
// and the symbol table change while a scan runs.
class DeploymentWalk {
public:
    // Takes both doors for the lifetime of the object. Callers therefore create the walk before
    // they touch m_VirtualHierarchy.
    explicit DeploymentWalk(CLinkGraph& graph)
        : m_graph(graph)
        , m_symbols(graph.symbol_table_door, __FILE_NAME__, __LINE__)
        , m_hierarchy(graph.m_vhdoor, __FILE_NAME__, __LINE__)
    {
    }

    CGraphNode* node(std::string_view key) const
    {
        CGraphNode* found = nullptr;
        return m_graph.find_node(key, found) ? found : nullptr;
    }

    // Marks the files of the folder under key; false when a file has no node. The children
    // are walked by position, not by the hierarchy's single running enumeration, which the
    // walk of a subfolder would otherwise end for the folder above it.
    bool markFolder(const std::string& key, int mark, bool filesOnly)
    {
        CVirtualHierarchy::ChildIterator child;
        CVirtualHierarchy::ChildIterator end;
        // A key without a child range counts as success, since no file under it lacks a node.
        if (!m_graph.m_VirtualHierarchy.childRange(TextOrResource(key), child, end))
            return true;
        // A missing node does not stop the walk. With a.htm known, b.htm unknown and a subfolder
        // after them, a.htm and the subfolder are still marked, and the result is false because of
        // b.htm.
        bool allFound = true;
        for (; child != end; ++child) {
            const CVirtualHierarchyItem& item = **child;
            // An item with a URL is a file, and one without is a folder. Folders are entered only
            // when filesOnly is false, so the recursive call can pass false as well.
            if (!item.url().empty()) {
                if (CGraphNode* file = node(item.url()))
                    file->element.m_nDeployMark = mark;
                else
                    allFound = false;
            } else if (!filesOnly && !markFolder(std::string(item.key()), mark, false)) {
                allFound = false;
            }
        }
        return allFound;
    }

private:
    CLinkGraph& m_graph;
    // The order of these two members is the lock order: members are initialised as declared,
    // whatever the constructor's list says, and destroyed in reverse. Swapping them would take
    // "m_vhdoor" first.
    CDoorLock m_symbols;
    CDoorLock m_hierarchy;
};

}  // namespace

// ---- Neighbours ----

void CLinkGraph::outbound_nodes_of(std::string_view key, GraphNodePointers& list, const CFilter& filter,
                                   CError& error)
{
    // Held until the list is filled, since a running scan changes both the table and the links.
    // The list receives pointers to nodes that the graph still owns.
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(key, node)) {
        error.set(CError::KEY_NOT_FOUND, "CLinkGraph", "outbound_nodes_of", key);
        return;
    }
    for (CGraphNode* target : node->outbound_links) {
        if (!filter.excludes(target->element))
            list.AddTail(target);
    }
    // Links with a fragment are kept apart from the plain ones. A page reached both ways is added
    // twice, and a link without a target page is passed over.
    for (const auto& link : node->out_anchors) {
        CGraphNode* target = link->m_pTargetPage;
        if (target && !filter.excludes(target->element))
            list.AddTail(target);
    }
}

void CLinkGraph::contained_nodes_of(std::string_view key, GraphNodePointers& list, const CFilter& filter,
                                    CError& error)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(key, node)) {
        error.set(CError::KEY_NOT_FOUND, "CLinkGraph", "contained_nodes_of", key);
        return;
    }
    // A page in this status yields an empty selection without an error, unlike an unknown key.
    if (node->status == CGraphNode::kParsePage)
        return;
    for (CGraphNode* target : node->contained_links) {
        if (!filter.excludes(target->element))
            list.AddTail(target);
    }
}

void CLinkGraph::frame_nodes_of(std::string_view key, GraphNodePointers& list, const CFilter& filter, CError& error)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(key, node)) {
        error.set(CError::KEY_NOT_FOUND, "CLinkGraph", "frame_nodes_of", key);
        return;
    }
    // As in contained_nodes_of(), a page in this status adds nothing and sets no error.
    if (node->status == CGraphNode::kParsePage)
        return;
    for (CGraphNode* target : node->frames()) {
        if (!filter.excludes(target->element))
            list.AddTail(target);
    }
}

// An unknown key is no error here and leaves the list as it was. Each source is put at the front,
// so the order is reversed: the inbound links A and B come out as B, A, and the sources of
// anchored links stand before them.
void CLinkGraph::inbound_nodes_of(std::string_view key, GraphNodePointers& list, const CFilter& filter)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(key, node))
        return;
    for (CGraphNode* source : node->inbound_links) {
        if (!filter.excludes(source->element))
            list.AddHead(source);
    }
    for (const CAnchoredLink* link : node->in_anchors) {
        CGraphNode* source = link->m_pSourcePage;
        if (source && !filter.excludes(source->element))
            list.AddHead(source);
    }
}

int CLinkGraph::locals_calls_with_params_of(std::string_view key, GraphNodePointers& list, CError& error)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(key, node)) {
        error.set(CError::KEY_NOT_FOUND, "CLinkGraph", "locals_calls_with_params_of", "UNKNOWN");
        return 0;
    }
    // AddHead() puts the calls in front of whatever the list holds, in reverse order. The result 1
    // means only that the key is known; the page may have no such calls.
    for (CGraphNode* call : node->local_calls_with_params())
        list.AddHead(call);
    return 1;
}

// Replaces the whole set and does not add to it: an empty vector clears the calls of the page. On
// an unknown key nothing changes except the error.
bool CLinkGraph::set_local_calls_with_params(std::string_view key, const std::vector<CGraphNode*>& nodes,
                                             CError& error)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(key, node)) {
        error.set(CError::KEY_NOT_FOUND, "CLinkGraph", "set_local_calls_with_params", "UNKNOWN");
        return false;
    }
    // When both the old and the new set are empty there is nothing to do, so the list is not
    // opened for editing.
    if (!nodes.empty() || !node->local_calls_with_params().empty()) {
        CGraphNode::NodeList& calls = node->local_calls_with_params_to_edit();
        calls.clear();
        for (CGraphNode* call : nodes)
            calls.push_back(call);
    }
    return true;
}

// ---- Whole-site selections ----

namespace {

// Puts every node of the table that wants selects at the front of list.
template <class Select>
void selectNodes(const CLinkGraph::SymbolTable& table, GraphNodePointers& list, Select selects)
{
    // The caller must hold "symbol_table_door" for the whole walk. AddHead() leaves the nodes in
    // the reverse of the table's order.
    for (const auto& [key, node] : table) {
        if (selects(*node))
            list.AddHead(node.get());
    }
}

bool passes(const CGraphNode& node, const CFilter& filter)
{
    // An alias only marks an old address whose page is filed under another key, so selections
    // built on this test leave it out.
    return node.status != CGraphNode::kAlias && !filter.excludes(node.element);
}

}  // namespace

void CLinkGraph::all_nodes_of(GraphNodePointers& list, const CFilter& filter, bool excluded)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    selectNodes(m_SymbolTable, list, [&](const CGraphNode& node) {
        // Setting excluded narrows the selection: it drops the nodes that is_excluded_uri()
        // reports, and does not select them.
        return passes(node, filter) && (!excluded || is_excluded_uri(node.element.uri()) == 0);
    });
}

void CLinkGraph::orphan_nodes_of(GraphNodePointers& list, const CFilter& filter)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    selectNodes(m_SymbolTable, list, [&](const CGraphNode& node) { return is_orphan(node, filter); });
}

bool CLinkGraph::is_orphan(const CGraphNode& node, const CFilter& filter) const
{
    // The link state must be valid, so a page known to be broken is not reported as an orphan even
    // if it is a candidate in the current pass.
    return node.is_orphan_candidate(m_nOrphanPass) && passes(node, filter) && node.element.m_nLinkState == kLinkValid;
}

void CLinkGraph::orphan_nodes_not_ignored_of(GraphNodePointers& list, const CFilter& filter)
{
    std::vector<std::string> ignored;
    // Without a site manager, or when it gives no ignore list, nothing is selected at all; the
    // orphans are not listed unfiltered. The question is asked before the door is taken, so the
    // table is not locked during that call.
    if (!m_pSiteManager || !m_pSiteManager->orphans_to_ignore(ignored))
        return;
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    for (const auto& [key, owned] : m_SymbolTable) {
        CGraphNode& node = *owned;
        if (!is_orphan(node, filter))
            continue;
        // The comparison is exact and uses the URL text of the page, not its key, so the ignore
        // list has to hold addresses in that form.
        if (std::find(ignored.begin(), ignored.end(), urlTextOf(node)) == ignored.end())
            list.AddHead(&node);
    }
}

void CLinkGraph::moved_nodes_of(GraphNodePointers& list, const CFilter& filter)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    // A node that answered 301 is filed under the address it moved to: a new node there
    // takes over its answer, but when that address was reached first through another link,
    // the node there keeps its own answer and only the alias left at the old address
    // remembers the 301. Both cases list the node at the new address, once.
    std::unordered_set<const CGraphNode*> listed;
    for (const auto& [key, owned] : m_SymbolTable) {
        CGraphNode* node = owned.get();
        // Say /a answered 301 to /b, and /b was already filed with its own 200. The node at /b is
        // skipped by this test, but the alias at /a has the 301 and leads to /b below. A second
        // alias to /b finds it in listed and adds nothing.
        if (node->request_data.GetStatusCode() != 301)
            continue;
        if (node->status == CGraphNode::kAlias) {
            CGraphNode* target = nullptr;
            // An alias that names no target, or one whose target is not in the table, has no page
            // to list.
            if (node->alias_target().empty() || !find_node(node->alias_target(), target) || target == nullptr)
                continue;
            node = target;
        }
        // The filter has to come after the step from alias to target, because passes() refuses an
        // alias.
        if (passes(*node, filter) && listed.insert(node).second)
            list.AddHead(node);
    }
}

void CLinkGraph::virus_nodes_of(GraphNodePointers& list, const CFilter& filter)
{
    RuntimeError("%s", kNeedsUpdate);
    if (!m_pSiteManager)
        return;
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    for (const auto& [key, owned] : m_SymbolTable) {
        CGraphNode& node = *owned;
        std::string name;
        if (!m_pSiteManager->PageHasVirus(urlTextOf(node), name))
            continue;
        // The name is stored before the filter is asked, so a page left out of the list still
        // keeps it.
        node.element.set_rare_text(&CElement::RareTexts::virus_name, name);
        if (passes(node, filter))
            list.AddHead(&node);
    }
}

void CLinkGraph::possible_slow_nodes_of(GraphNodePointers& list, const CFilter& filter)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    for (const auto& [key, owned] : m_SymbolTable) {
        CGraphNode& node = *owned;
        // No timing is read here: the kind of the page and the filter alone decide.
        if (!node.element.is_page_kind() || !passes(node, filter))
            continue;
        RuntimeTrace(kSlowPageCategory, "possible_slow_nodes_of: %s", urlTextOf(node).c_str());
        list.AddHead(&node);
    }
}

void CLinkGraph::nodes_with_assertions_of(GraphNodePointers& list)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    // The failure records that record_rule_failure() adds are in the same list. A page without
    // rules of its own is therefore listed too once it fails a site-wide rule.
    selectNodes(m_SymbolTable, list, [](const CGraphNode& node) { return !node.page_rules().IsEmpty(); });
}

void CLinkGraph::marked_for_deploy_nodes_of(GraphNodePointers& list)
{
    RuntimeError("%s", kNeedsUpdate);
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    // Any mark other than 0 counts, and neither a filter nor the alias test applies.
    selectNodes(m_SymbolTable, list, [](const CGraphNode& node) { return node.element.m_nDeployMark != 0; });
}

// ---- Counts and link tests ----

int CLinkGraph::get_numberlinks(std::string_view key)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    // Only plain inbound links are counted, not those in in_anchors. An unknown key gives 0, the
    // same as a page nobody links to.
    return find_node(key, node) ? static_cast<int>(node->inbound_links.size()) : 0;
}

void CLinkGraph::count_links_by_location(std::string_view key, int& internalCount, int& externalCount)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    // On an unknown key both counts keep the values the caller gave them.
    if (find_node(key, node))
        get_number_outbound_links(node, internalCount, externalCount);
}

// Adds to the two counts without resetting them, so the caller sets their start.
// count_links_by_location() calls this with "symbol_table_door" already held, and the door is
// taken again here, so it must allow the same thread in twice.
void CLinkGraph::get_number_outbound_links(CGraphNode* node, int& internalCount, int& externalCount)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    for (const CGraphNode::NodeList* targets : targetListsOf(*node)) {
        for (const CGraphNode* target : *targets) {
            // Only the value 1 means external. Two outbound links, one of them external, and one
            // internal image add 2 to internalCount and 1 to externalCount.
            if (target->element.m_bExternal == 1)
                ++externalCount;
            else
                ++internalCount;
        }
    }
}

// Counts entries, not distinct pages, so a broken target in two lists counts twice. The links in
// out_anchors are not looked at, and the number can be lower than the number of addresses from
// broken_links_of().
int CLinkGraph::count_broken_links(CGraphNode* node)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    int broken = 0;
    for (const CGraphNode::NodeList* targets : targetListsOf(*node)) {
        for (const CGraphNode* target : *targets)
            broken += target->element.m_nLinkState == kLinkBroken ? 1 : 0;
    }
    return broken;
}

namespace {

// A link with a fragment to a page that is itself broken is a broken link, not a broken
// anchor: the page is missing, not a place on it.
bool leads_to_broken_page(const CAnchoredLink& link)
{
    // broken_links_of() takes the anchored links for which this holds, and broken_anchors_of()
    // leaves them out, so none is reported by both.
    return link.m_pTargetPage != nullptr && link.m_pTargetPage->element.m_nLinkState == kLinkBroken;
}

}  // namespace

// Appends to urls without clearing it. The result tells whether this call added anything, which
// the size of the vector alone does not show.
bool CLinkGraph::broken_links_of(CGraphNode* node, std::vector<std::string>& urls)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    bool any = false;
    for (const CGraphNode::NodeList* targets : targetListsOf(*node)) {
        for (CGraphNode* target : *targets) {
            if (target->element.m_nLinkState == kLinkBroken) {
                urls.push_back(urlTextOf(*target));
                any = true;
            }
        }
    }
    for (const auto& link : node->out_anchors) {
        if (leads_to_broken_page(*link)) {
            urls.push_back(urlTextOf(*link->m_pTargetPage));
            any = true;
        }
    }
    return any;
}

bool CLinkGraph::broken_anchors_of(CGraphNode* node, std::vector<std::string>& links)
{
    bool any = false;
    for (const auto& link : node->out_anchors) {
        // A link without a target page can still be listed here, since leads_to_broken_page() is
        // false for it.
        if (link->state_of() == CAnchoredLink::kBroken && !leads_to_broken_page(*link)) {
            links.push_back(link->target_address() + "#" + link->anchor_of());
            any = true;
        }
    }
    return any;
}

// Looks at the three target lists only, not at out_anchors, and stops at the first broken target.
// An unknown key gives false, just like a page whose links are all fine.
bool CLinkGraph::has_broken_outbound_link(std::string_view key)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(key, node))
        return false;
    for (const CGraphNode::NodeList* targets : targetListsOf(*node)) {
        for (const CGraphNode* target : *targets) {
            if (target->element.m_nLinkState == kLinkBroken)
                return true;
        }
    }
    return false;
}

bool CLinkGraph::is_linked_from(CGraphNode* node, std::string_view key, int flags)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* linked = nullptr;
    if (!find_node(key, linked))
        return false;
    // The flags are bits: 2 for outbound links, 4 for contained links, 1 for frames. Flags of 6
    // ask for the first two, and 0 gives false.
    return ((flags & 2) && node->outbound_links.contains(linked)) ||
           ((flags & 4) && node->contained_links.contains(linked)) || ((flags & 1) && node->frames().contains(linked));
}

// Mind the direction: keyA names the target and keyB the page whose outbound links are searched.
bool CLinkGraph::is_outbound_of(std::string_view keyA, std::string_view keyB)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* a = nullptr;
    CGraphNode* b = nullptr;
    if (!find_node(keyA, a) || !find_node(keyB, b) || !a->element.uri())
        return false;
    // Unless the site manager says that the site is case-sensitive, paths that differ only in case
    // count as equal.
    const unsigned flags = m_pSiteManager && m_pSiteManager->case_sensitive() ? 0U : unsigned {kUriLowerPath};
    const CUri& uri = *a->element.uri();
    for (const CGraphNode* target : b->outbound_links) {
        // Addresses are compared, not nodes, so a link also counts when it leads to another node
        // with an equal address.
        if (target->element.uri() && target->element.uri()->equals(uri, flags))
            return true;
    }
    return false;
}

bool CLinkGraph::is_outbound_of_target(std::string_view keyA, std::string_view keyB)
{
    RuntimeError("%s", kNeedsUpdate);
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* a = nullptr;
    CGraphNode* target = nullptr;
    // The node an alias stands for is asked by its own key: its URL text need not be a key.
    if (find_node(keyA, a) && find_node(a->alias_target(), target))
        return is_outbound_of(target->key_text(), keyB);
    // Reached when keyA is unknown or its node has no alias target in the table. The question is
    // then put for keyA as it stands.
    return is_outbound_of(keyA, keyB);
}

bool CLinkGraph::is_netdata_ref(std::string_view key, std::string_view text)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(key, node))
        return false;
    return node->has_alias_key(text);
}

// ---- Single-node tests and getters ----

namespace {

// The value of get for the node of key, or otherwise when the key is unknown.
template <class Result, class Get>
Result valueOf(CLinkGraph& graph, std::string_view key, Result otherwise, Get get)
{
    // The door stays held while get reads the node, so get should return a value and not a
    // reference into the node. The type of otherwise fixes Result, which is why some callers cast
    // to int. A caller cannot tell an unknown key from a node that really has the value of
    // otherwise.
    CDoorLock lock(graph.symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    return graph.find_node(key, node) ? get(*node) : otherwise;
}

}  // namespace

bool CLinkGraph::is_external(std::string_view key)
{
    return valueOf(*this, key, false, [](const CGraphNode& node) { return node.element.m_bExternal == 1; });
}

bool CLinkGraph::IsValid(std::string_view key)
{
    // Not the opposite of is_broken(): for an unknown key, or a node in some other link state,
    // both are false.
    return valueOf(*this, key, false, [](const CGraphNode& node) { return node.element.m_nLinkState == kLinkValid; });
}

bool CLinkGraph::is_broken(std::string_view key)
{
    return valueOf(*this, key, false, [](const CGraphNode& node) { return node.element.m_nLinkState == kLinkBroken; });
}

bool CLinkGraph::page_flags_test(std::string_view key)
{
    return valueOf(*this, key, false, [](const CGraphNode& node) {
        const std::int32_t flags = node.element.m_nFlags;
        // True when some flag is set but none of these three. Flags of 0x1 pass; 0x41 fails
        // because of 0x40; and 0 fails because no flag is set.
        return flags != 0 && (flags & (0x2 | 0x40 | 0x80)) == 0;
    });
}

int CLinkGraph::node_property_of(std::string_view key)
{
    return valueOf(*this, key, 0, [](const CGraphNode& node) { return static_cast<int>(node.post_request); });
}

void CLinkGraph::set_httprequestdata(std::string_view key, const CHTTPRequestData& data, CError& error)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (find_node(key, node))
        node->request_data = data;
    else
        error.set(CError::KEY_NOT_FOUND, "COutboundDirectoryNode", "set_httprequestdata", key);
}

bool CLinkGraph::is_moved_permanently(std::string_view key)
{
    return valueOf(*this, key, false, [](const CGraphNode& node) { return node.request_data.GetStatusCode() == 301; });
}

int CLinkGraph::get_return_code(std::string_view key)
{
    // An unknown key is reported as 404, so this result does not prove that a server gave that
    // answer.
    return valueOf(*this, key, 404, [](const CGraphNode& node) { return static_cast<int>(node.request_data.GetStatusCode()); });
}

void CLinkGraph::get_image_data(std::string_view key, CImageData& data)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    // On an unknown key data keeps what the caller had in it.
    if (find_node(key, node))
        data = node->image_data();
}

int CLinkGraph::get_unable_to_connect_reason(std::string_view key)
{
    return valueOf(*this, key, 0, [](const CGraphNode& node) { return static_cast<int>(node.request_data.GetOutcome()); });
}

void CLinkGraph::get_redirected_location(std::string_view key, std::string& location, CError& error)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    location.clear();
    CGraphNode* node = nullptr;
    // The second look-up goes by the node's own key, which can differ from the key asked for. The
    // location is that of the node filed there now.
    if (!find_node(key, node) || !find_node(node->key_text(), node)) {
        error.set(CError::KEY_NOT_FOUND, "CLinkGraph", "get_redirected_location", key);
        return;
    }
    location = urlTextOf(*node);
}

void CLinkGraph::get_place_holders(std::string_view key, std::vector<std::string>& keys, CError& error)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    // Cleared before the look-up, so after an error the caller holds an empty list and not old
    // keys.
    keys.clear();
    CGraphNode* node = nullptr;
    if (!find_node(key, node)) {
        error.set(CError::KEY_NOT_FOUND, "CLinkGraph", "get_place_holders", key);
        return;
    }
    keys.insert(keys.end(), node->alias_keys().begin(), node->alias_keys().end());
}

void CLinkGraph::replace_link_target(CGraphNode* node, CGraphNode* oldTarget, CGraphNode* newTarget)
{
    // Needed to end the loop below: with equal targets replace_first() would find the node it had
    // just put in, again and again.
    if (oldTarget == newTarget)
        return;
    for (CGraphNode::NodeList* targets : node->target_lists_to_edit()) {
        // Repeats until no old entry is left, so duplicates are replaced too: X, O, O becomes X,
        // N, N. Only the lists of this node change; the inbound links of the two targets are not
        // touched here.
        while (targets->replace_first(oldTarget, newTarget)) {
        }
    }
}

void CLinkGraph::remove_link_to(CGraphNode* node, CGraphNode* target)
{
    // Every entry for the target goes, duplicates included. The target's own inbound links are
    // left as they are.
    for (CGraphNode::NodeList* targets : node->target_lists_to_edit())
        targets->remove_all(target);
}

// ---- Deployment marks ----

bool CLinkGraph::mark_for_deployment_by_status(std::string_view status)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    bool any = false;
    for (const auto& [key, node] : m_SymbolTable) {
        // The deploy text is compared without regard to case. Nodes that do not match keep the
        // mark they had, so earlier marks add up with these.
        if (node->status == CGraphNode::kAlias || !equalsNoCase(node->element.rare_texts().deploy, status))
            continue;
        node->element.m_nDeployMark = 1;
        any = true;
    }
    return any;
}

bool CLinkGraph::mark_for_deployment(std::string_view path, int mark, bool filesOnly)
{
    // Must come before findItem(), because the walk holds the doors under which the hierarchy may
    // be read.
    DeploymentWalk walk(*this);
    VirtualItemInfo item;
    // Three cases: a path the hierarchy does not know is tried as a node key; an item with a URL
    // is a file and is looked up by that URL; an item without one is a folder, and markFolder()
    // handles its contents.
    if (!m_VirtualHierarchy.findItem(path, nullptr, item) || !item.url.empty()) {
        CGraphNode* file = walk.node(item.url.empty() ? path : std::string_view(item.url));
        if (file)
            file->element.m_nDeployMark = mark;
        // False means that no node was found and nothing was marked. A mark of 0 is allowed and
        // takes an earlier mark away.
        return file != nullptr;
    }
    return walk.markFolder(item.key, mark, filesOnly);
}

int CLinkGraph::is_marked_for_deployment(std::string_view path)
{
    DeploymentWalk walk(*this);
    VirtualItemInfo item;
    const bool inHierarchy = m_VirtualHierarchy.findItem(path, nullptr, item);
    // A folder carries no mark of its own, so the answer is 0 even when files in it are marked.
    if (inHierarchy && item.url.empty())
        return 0;
    CGraphNode* file = walk.node(inHierarchy ? std::string_view(item.url) : path);
    return file ? file->element.m_nDeployMark : 0;
}

// Both arguments are ignored; a call only logs the error.
void CLinkGraph::set_active_content_file(std::string_view, int)
{
    RuntimeError("set_active_content_file() is OBSOLETE! Don't call it anymore!!");
}
