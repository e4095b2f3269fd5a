// The link graph's basic node operations: construction and destruction, look-up with
// alias following, element copies and statuses, link queries through a node filter,
// insertion with the decision of what the crawl does with a node, adding links, removing a
// node and clearing a node's links.

#include "LinkGraph.h"

#include "PatternRuleCache.h"

#include "Error.h"
#include "Filter.h"
#include "GraphNodeArchiveHooks.h"
#include "RuntimeScope.h"
#include "SiteManagerServices.h"
#include "Uri.h"
#include "VarloRunTime.h"
#include "framework/MemoryException.h"

#include <cstdint>
#include <new>

FW_IMPLEMENT_SERIAL(CLinkGraph, CObject, 1)

namespace {

constexpr std::uint32_t kLookupCategory = crHeavyLoop;  // 0x40
constexpr std::uint32_t kNewNodeCategory = crG24;       // 0x800000

int textLength(std::string_view text)
{
    return static_cast<int>(text.size());
}

// A queue read from an archive finds its nodes by key, aliases followed.
[[maybe_unused]] const bool kNodeLookupInstalled = [] {
    GraphNodeArchiveHooks hooks = GetGraphNodeArchiveHooks();
    hooks.nodeOf = [](CLinkGraph& graph, const std::string& key) {
        int found = 0;
        return graph.node_of(key, found);
    };
    SetGraphNodeArchiveHooks(std::move(hooks));
    return true;
}();

}  // namespace

CLinkGraph::CLinkGraph()
    : m_pPatterns(std::make_unique<CPatternRuleCache>())
{
    m_UnknownLinks.m_pLinkGraph = this;
}

CLinkGraph::~CLinkGraph()
{
    CRuntimeScope scope(crDestruction, "CLinkGraph::~CLinkGraph()");
    try {
        {
            CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
            RuntimeTrace(crDestruction, "Deleting %d graph nodes.", static_cast<int>(m_SymbolTable.size()));
            m_SymbolTable.clear();
        }
        empty_global_assertions();
        RuntimeTrace(crDestruction, "Deleting custom dlls.");
        m_CustomCheckers.clear();
    } catch (...) {
        RuntimeError("Unknown exception thrown in ~CLinkGraph()");
    }
    m_CompoundRules.Clear();
    for (auto& [page, rules] : m_UnassignedRules) {
        if (rules && !rules->IsEmpty())
            rules->DeleteAll();
    }
}

CGraphNode* CLinkGraph::node_of(std::string_view key, int& found)
{
    return node_of(key, CSymbolTable::hash_of(key), found);
}

CGraphNode* CLinkGraph::node_of(std::string_view key, std::size_t keyHash, int& found)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    return node_of_locked(key, keyHash, found);
}

CGraphNode* CLinkGraph::node_of_locked(std::string_view key, std::size_t keyHash, int& found)
{
    CGraphNode* node = nullptr;
    found = find_node(key, keyHash, node) ? 1 : 0;
    if (!found) {
        RuntimeTrace(kLookupCategory, "node_of node %.*s does not exists", textLength(key), key.data());
        return nullptr;
    }
    RuntimeTrace(kLookupCategory, "node_of node %.*s exists", textLength(key), key.data());

    // A chain of aliases longer than the graph has nodes must run in a circle.
    std::size_t steps = 0;
    while (node->status == CGraphNode::kAlias) {
        if (++steps > m_SymbolTable.size()) {
            RuntimeWarning(kLookupCategory, "node_of: the aliases of %.*s run in a circle", textLength(key), key.data());
            found = 0;
            return nullptr;
        }
        const std::string target = node->alias_target();
        if (!find_node(target, node)) {
            RuntimeTrace(kLookupCategory, "node_of node %s does not exists", target.c_str());
            found = 0;
            return nullptr;
        }
        RuntimeTrace(kLookupCategory, "node_of node %s exists", target.c_str());
    }
    return node;
}

CElement CLinkGraph::element_of(std::string_view key, int& found)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(key, node)) {
        found = 0;
        return CElement(m_pSiteManager);
    }
    if (node->status == CGraphNode::kAlias) {
        CGraphNode* target = nullptr;
        if (!find_node(node->alias_target(), target)) {
            found = 0;
            return CElement(m_pSiteManager);
        }
        found = 1;
        return target->element;
    }
    found = 1;
    return node->element;
}

int CLinkGraph::status_of(std::string_view key)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    return find_node(key, node) ? std::int32_t {node->status} : std::int32_t {CGraphNode::kDone};
}

void CLinkGraph::set_to_do_nothing(std::string_view key, CError& error)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (find_node(key, node))
        node->status = CGraphNode::kDone;
    else
        error.set(CError::KEY_NOT_FOUND, "CLinkGraph", "set_to_do_nothing", key);
}

void CLinkGraph::set_to_parse_html(std::string_view key, CError& error)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (find_node(key, node))
        node->status = CGraphNode::kParsePage;
    else
        error.set(CError::KEY_NOT_FOUND, "CLinkGraph", "set_to_parse_html", key);
}

bool CLinkGraph::has_outbound_links(std::string_view key, CError& error, const CFilter& filter)
{
    if (key.empty()) {
        RuntimeTrace(kLookupCategory, "WARNING! key passed in to has_outbound_links() is empty, returning FALSE");
        return false;
    }
    std::string page(key);
    std::string anchor;
    split_anchor(std::string(key), page, anchor);

    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(page, node)) {
        error.set(CError::KEY_NOT_FOUND, "CLinkGraph", "has_outbound_links", page);
        return false;
    }
    for (const CGraphNode::NodeList* list : CGraphNode::ListsToRead {&node->outbound_links, &node->frames(), &node->contained_links}) {
        for (const CGraphNode* target : *list) {
            if (!filter.excludes(target->element))
                return true;
        }
    }
    return !node->out_anchors.empty();
}

bool CLinkGraph::has_inbound_links(std::string_view key, CError& error, const CFilter& filter)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(key, node)) {
        error.set(CError::KEY_NOT_FOUND, "CLinkGraph", "has_inbound_links", key);
        return false;
    }
    if (node->status == CGraphNode::kAlias)
        return false;
    for (const CGraphNode* source : node->inbound_links) {
        if (!filter.excludes(source->element))
            return true;
    }
    return false;
}

bool CLinkGraph::wants_stored_rules(const CElement& element, int excluded) const
{
    if (excluded != 0 || !m_pSiteManager)
        return false;
    return element.is_parseable(m_pSiteManager->site_kind() == 1) || element.m_nKind == kElementImageMap;
}

int CLinkGraph::decide_status(CElement& element, int excluded, int& event) const
{
    event = -1;
    if (excluded == 1 || excluded == 2) {
        if (excluded == 2)
            element.m_bRobotsExcluded = 1;
        return CGraphNode::kDone;
    }
    const bool httpSite = m_pSiteManager && m_pSiteManager->site_kind() == 1;
    if (element.is_parseable(httpSite)) {
        event = 2;
        return CGraphNode::kParsePage;
    }
    if (element.is_not_fetched_kind()) {
        if (element.m_nKind == kElementMailto)
            event = 5;
        return CGraphNode::kDone;
    }
    if (element.m_nKind == kElementImageMap) {
        event = 8;
        return CGraphNode::kImageMap;
    }
    if (element.m_nKind == kElementWord && m_pSiteManager && m_pSiteManager->parse_word_docs()) {
        event = 8;
        return CGraphNode::kWordDocument;
    }
    if (element.m_nKind == kElementFlash) {
        event = 8;
        return CGraphNode::kFlashMovie;
    }
    event = element.m_nKind == kElementJpeg ? 3 : element.m_nKind == kElementGif ? 4 : 8;
    // A style sheet of the site is still to be read for the files it uses, also when the
    // walk of a local folder has found it already.
    if (element.m_nKind == kElementStyleSheet && element.m_bExternal == 0)
        return CGraphNode::kCheckOnly;
    return element.m_nLinkState == kLinkNotVerified ? CGraphNode::kCheckOnly : CGraphNode::kDone;
}

void CLinkGraph::detach_outbound(CGraphNode* node)
{
    // ALT texts name contained images; with the contained links gone they would name nodes
    // that may leave the graph below.
    node->image_alt_texts.clear();
    // One target at a time: a target that leaves the graph may take alias nodes with it,
    // and those leave this node's lists as they go.
    for (CGraphNode::NodeList* list : node->target_lists_to_edit()) {
        while (!list->empty()) {
            CGraphNode* target = list->front();
            list->remove_first(target);
            remove_inbound_link(target, node, false);
        }
    }
}

void CLinkGraph::take_stored_rules(CGraphNode& node, std::unique_ptr<CAssertionNodeList>& storedRules)
{
    // wants_stored_rules chose exactly the statuses that take them, so the rules are at hand.
    if (!storedRules)
        return;
    for (CExpressionElement* rule : *storedRules)
        node.page_rules_to_edit().AddTail(rule);
    storedRules->RemoveAll();
}

std::unique_ptr<CGraphNode> CLinkGraph::build_inserted_node(const std::string& key, const CElement& element,
                                                             int excluded,
                                                             std::unique_ptr<CAssertionNodeList>& storedRules,
                                                             int& event) const
{
    std::unique_ptr<CGraphNode> made;
    try {
        made = std::make_unique<CGraphNode>(m_pSiteManager);
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    RuntimeTrace(kNewNodeCategory, "CLinkGraph::insert  new Graphnode for %s %x", key.c_str(),
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(made.get())));
    made->element = element;
    made->status = decide_status(made->element, excluded, event);
    if (made->status == CGraphNode::kParsePage || made->status == CGraphNode::kImageMap)
        take_stored_rules(*made, storedRules);
    return made;
}

CGraphNode* CLinkGraph::insert(const CElement& element, CError& error, bool replace)
{
    return insert_node(element, error, replace, false, nullptr);
}

CGraphNode* CLinkGraph::insert_node(const CElement& element, CError& error, bool replace, bool knownMissing,
                                    const std::function<void(CGraphNode*)>& whileHeld)
{
    CRuntimeScope scope(crScoping, "CLinkGraph::insert()");
    CElement latest(element);
    const std::string key = latest.m_pURI ? latest.m_pURI->normalized() : std::string();
    const int excluded = is_excluded_uri(latest.m_pURI.get());

    CGraphNode* node = nullptr;
    try {
        // The page-rule files of a node about to be made are read before the table is
        // locked; a node that exists already and is not replaced needs none.
        std::unique_ptr<CAssertionNodeList> storedRules;
        bool lookedUp = false;
        if (!knownMissing) {
            CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
            lookedUp = !replace && find_node(key, node);
        }
        if (!lookedUp && wants_stored_rules(latest, excluded)) {
            storedRules = std::make_unique<CAssertionNodeList>(true);
            m_pSiteManager->load_page_rules(key, *storedRules);
        }
        node = nullptr;
        // A node about to be made is built before the table is locked as well (its element
        // copied, its status decided and its rules handed on), and under the lock only filed.
        // When another thread filed the key in between, it is dropped.
        int madeEvent = -1;
        std::unique_ptr<CGraphNode> made;
        if (!lookedUp && !replace)
            made = build_inserted_node(key, latest, excluded, storedRules, madeEvent);

        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        if (!find_node(key, node)) {
            // Rarely made here: a key that went since the first look-up, or a replacement.
            if (!made)
                made = build_inserted_node(key, latest, excluded, storedRules, madeEvent);
            CGraphNode* candidate = made.get();
            if (!InsertIntoSymbolTable(key, made)) {
                error.set(CError::OUT_OF_MEMORY, "UNKNOWN", "UNKNOWN", "UNKNOWN");
                return nullptr;
            }
            if (whileHeld)
                whileHeld(candidate);
            // The node's statistics event goes out once the table is let go: its delivery
            // takes locks of its own.
            lock.unlock();
            if (madeEvent >= 0)
                fire_statistics(madeEvent);
            return candidate;
        }
        if (replace) {
            const PinGuard pin(*this, node);
            detach_outbound(node);
            update_statistics(node, false);
            int event = -1;
            node->status = decide_status(latest, excluded, event);
            if (node->status == CGraphNode::kParsePage || node->status == CGraphNode::kImageMap) {
                if (!node->page_rules().IsEmpty())
                    node->page_rules_to_edit().DeleteAll();
                take_stored_rules(*node, storedRules);
            }
            if (event >= 0)
                fire_statistics(event);
        }

        // An alias hands over to the node it stands for; that node keeps its own element,
        // so that its element's key stays the key it is filed under. The node found is filed
        // under the key of its own address, which its entry may view: the new element's
        // address replaces that one, so the entry is filed again.
        if (node->status == CGraphNode::kAlias && !replace) {
            CGraphNode* target = nullptr;
            if (find_node(node->alias_target(), target)) {
                set_node_element_locked(node, latest);
                if (whileHeld)
                    whileHeld(target);
                return target;
            }
        }
        set_node_element_locked(node, latest);
        if (whileHeld)
            whileHeld(node);
        return node;
    } catch (const CMemoryException&) {
        throw;
    } catch (...) {
        if (!node)
            error.set(CError::OUT_OF_MEMORY, "UNKNOWN", "UNKNOWN", "UNKNOWN");
        RuntimeError("Unknown exception thrown in CLinkGraph::insert():\nFile %s\nLine %d", __FILE_NAME__, __LINE__);
        return node;
    }
}

bool CLinkGraph::reinsert_node(std::unique_ptr<CGraphNode>& node)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    const std::string key = node ? node->key_text() : std::string();
    return InsertIntoSymbolTable(key, node);
}

void CLinkGraph::add_inbound_link(CGraphNode* source, CGraphNode* target)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    target->inbound_links.push_back(source);
}

void CLinkGraph::add_outbound_link(CGraphNode* source, CGraphNode* target)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    source->outbound_links.push_back(target);
}

void CLinkGraph::add_frame_link(CGraphNode* source, CGraphNode* target)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    source->frames_to_edit().push_back(target);
}

void CLinkGraph::add_contained_link(CGraphNode* source, CGraphNode* target, const std::string& text)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    source->contained_links.push_back(target);
    if (!text.empty())
        source->image_alt_texts.push_back(ImgAttr {target, text});
}

void CLinkGraph::add_anchored_link(CGraphNode* source, std::unique_ptr<CAnchoredLink> link)
{
    source->out_anchors.push_back(std::move(link));
}

void CLinkGraph::add_inbound_anchor(CGraphNode* target, CAnchoredLink* link)
{
    target->in_anchors.push_back(link);
}

void CLinkGraph::remove_node(std::string_view key, bool markOnly)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(key, node))
        return;
    node->detach_from_targets();
    reset_page_rules(node, true);

    if (!markOnly && node->inbound_links.empty() && node->in_anchors.empty()) {
        release_node(node);
        return;
    }

    // Other pages still refer to the node: it stays as a placeholder.
    if (markOnly)
        node->element.set_kind(kElementBookmark);
    else
        node->element.set_link_state(kLinkBroken);
    // A page that is gone links nowhere, by anchored links neither, and has no content.
    node->clear_outbound_side();
    node->image_alt_texts.clear();
    forget_digest(node);
    node->md5key.clear();
    node->element.m_lLength = 0;
    node->set_alias_target({});
    node->status = CGraphNode::kParsePage;
    node->request_data = CHTTPRequestData();
    node->element.m_nFlags = 0;
    for (CAnchoredLink* link : node->in_anchors)
        link->set_state(CAnchoredLink::kBroken);
    node->clear_anchor_targets();
    fire_statistics(6);
}

void CLinkGraph::clear_links_of(CGraphNode* node)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    const PinGuard pin(*this, node);
    detach_outbound(node);
    update_statistics(node, false);
    reset_page_rules(node, true);
    node->set_alias_target({});
}

void CLinkGraph::delete_all_nodes()
{
    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        {
            CDoorLock digests(md5door, __FILE_NAME__, __LINE__);
            m_DigestTable.clear();
            m_DigestOfNode.clear();
        }
        m_LoadedNodes.clear();
        for (OrphanWalk* walk : m_OrphanWalks)
            walk->forget_all();
        m_SymbolTable.clear();
        {
            CDoorLock labels(anchor_labels_door, __FILE_NAME__, __LINE__);
            m_AnchorLabels = ShortTextPool();
        }
        m_nReleasedNodes += 1;
    }
    {
        CDoorLock lock(unknown_links_door, __FILE_NAME__, __LINE__);
        queue_clear();
    }
    CDoorLock totals(m_totalsDoor, __FILE_NAME__, __LINE__);
    m_Totals = Totals();
}

void CLinkGraph::set_node_status(CGraphNode* node, std::int32_t status)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    node->status = status;
}

void CLinkGraph::set_link_state(CGraphNode* node, int state)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    node->element.set_link_state(state);
}

void CLinkGraph::set_body_digest(CGraphNode* node, const std::string& digest)
{
    if (digest.empty())
        return;
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    if (digest != node->md5key)
        node->md5key = digest;
}

std::int32_t CLinkGraph::level_of(const CGraphNode* node)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    return node->level;
}
