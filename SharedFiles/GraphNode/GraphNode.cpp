/*
 * Keeps one vertex of the site graph: its own data, its references to neighbouring nodes and the
 * anchored links it owns. Parts that few nodes need sit in a side block, which readers treat as
 * empty while it does not exist and editing accessors create on demand. After a load the link
 * lists exist only as identities, until resolve_stored_links turns them into node references;
 * register_inbound then enters the node at its targets. Before a node's outgoing lists are
 * emptied, detach_from_targets has to run, since it finds the targets through those lists.
 */
#include "GraphNode.h"

#include "GraphNodeArchiveHooks.h"
#include "Uri.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <utility>

FW_IMPLEMENT_SERIAL(CGraphNode, CObject, 1)

// A site map holds a node for every page: 224 bytes is one of the allocator's block sizes.
static_assert(sizeof(void*) != 8 || sizeof(CGraphNode) <= 224);

namespace {

// The node lists make, archive and key their nodes through these hooks; the link graph adds
// its look-up (LinkGraphCore.cpp).
[[maybe_unused]] const bool kListHooksInstalled = [] {
    // Starting from the hooks already installed keeps the entries that are not set here; a fresh
    // structure would wipe them.
    GraphNodeArchiveHooks hooks = GetGraphNodeArchiveHooks();
    hooks.create = [](ISiteManagerServices* owner) { return new CGraphNode(owner); };
    hooks.destroy = [](CGraphNode* node) { delete node; };
    hooks.serialize = [](CGraphNode& node, CArchive& ar) { node.Serialize(ar); };
    hooks.keyOf = [](CGraphNode& node) { return node.key_text(); };
    SetGraphNodeArchiveHooks(std::move(hooks));
    return true;
}();

}  // namespace

CGraphNode::CGraphNode(ISiteManagerServices* owner)
    : element(owner)
{
}

void CGraphNode::set_rule_identity_map(RuleIdentityMap* map)
{
    // Only a non-null map makes the block. A null map just clears the pointer where stored links
    // exist, so resetting it after a load costs no memory.
    if (map && !stored_links()) {
        SideBlock& side = side_block_to_edit();
        side.stored_links = std::make_unique<StoredLinks>();
    }
    if (const SideBlock* side = side_block(); side && side->stored_links)
        side->stored_links->rule_identities = map;
}

// Returns the node's one side block, making it if needed. Threads may race here: each can build a
// block, but only one gets published, and the others use that one.
CGraphNode::SideBlock& CGraphNode::side_block_to_edit()
{
    SideBlock* side = m_pSide.load(std::memory_order_acquire);
    if (side)
        return *side;
    auto made = std::make_unique<SideBlock>();
    // On success the node takes ownership through release(). On failure the exchange loads the
    // winner's pointer into side, and the unused block is freed when made goes out of scope.
    if (m_pSide.compare_exchange_strong(side, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *made.release();
    return *side;  // another thread made it first
}

bool CGraphNode::SideBlock::empty() const
{
    // A part added to SideBlock has to be tested here too, or drop_empty_side_block would delete a
    // block that still holds it.
    return !stored_links && !page_rules && !image_data && frames.empty() && local_calls_with_params.empty() &&
           alias_target.empty() && alias_keys.empty();
}

// The block is deleted at once, so no other thread may be using it, and references obtained
// earlier from the accessors must no longer be used.
void CGraphNode::drop_empty_side_block()
{
    const SideBlock* side = side_block();
    if (side && side->empty())
        delete m_pSide.exchange(nullptr, std::memory_order_acq_rel);
}

namespace {

// What the reading accessors give while a node has no side block.
const CGraphNode::NodeList& noNodes()
{
    // One empty list serves every node without a block. A reference to it stays empty even after
    // the node gets its own list, so callers have to read the accessor again after an edit.
    static const CGraphNode::NodeList none;
    return none;
}

}  // namespace

const CGraphNode::NodeList& CGraphNode::frames() const
{
    const SideBlock* side = side_block();
    return side ? side->frames : noNodes();
}

CGraphNode::NodeList& CGraphNode::frames_to_edit()
{
    return side_block_to_edit().frames;
}

const CGraphNode::NodeList& CGraphNode::local_calls_with_params() const
{
    const SideBlock* side = side_block();
    return side ? side->local_calls_with_params : noNodes();
}

CGraphNode::NodeList& CGraphNode::local_calls_with_params_to_edit()
{
    return side_block_to_edit().local_calls_with_params;
}

const CompactText& CGraphNode::alias_target() const
{
    static const CompactText none;
    const SideBlock* side = side_block();
    return side ? side->alias_target : none;
}

void CGraphNode::set_alias_target(std::string_view target)
{
    if (!target.empty())
        side_block_to_edit().alias_target = target;
    else if (m_pSide.load(std::memory_order_acquire))
        side_block_to_edit().alias_target.clear();
}

const CompactVector<std::string>& CGraphNode::alias_keys() const
{
    static const CompactVector<std::string> none;
    const SideBlock* side = side_block();
    return side ? side->alias_keys : none;
}

CompactVector<std::string>& CGraphNode::alias_keys_to_edit()
{
    return side_block_to_edit().alias_keys;
}

CGraphNode::TargetLists CGraphNode::target_lists_to_edit()
{
    TargetLists targets {{&outbound_links, &contained_links}, 2};
    // Frames are added only when there are some, because frames_to_edit() would otherwise make a
    // side block for nothing. A page without frames gives a count of 2.
    if (!frames().empty())
        targets.lists[targets.count++] = &frames_to_edit();
    return targets;
}

bool CGraphNode::has_alias_key(std::string_view key) const
{
    const CompactVector<std::string>& keys = alias_keys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void CGraphNode::add_alias_key(const std::string& key)
{
    if (!has_alias_key(key))
        alias_keys_to_edit().push_back(key);
}

// Unlike add_alias_key, this does not look for duplicates: a node holding "a" that is given "a"
// and "b" ends with "a", "a", "b".
void CGraphNode::append_alias_keys(const CompactVector<std::string>& keys)
{
    if (keys.empty())
        return;
    CompactVector<std::string>& own = alias_keys_to_edit();
    own.insert(own.end(), keys.begin(), keys.end());
}

CompactVector<std::string> CGraphNode::take_alias_keys()
{
    // Loading the pointer directly avoids making a block just to take nothing from it. An existing
    // block stays in place, with its key list emptied.
    SideBlock* side = m_pSide.load(std::memory_order_acquire);
    return side ? std::exchange(side->alias_keys, {}) : CompactVector<std::string> {};
}

// Assignment runs on freshly initialised members, so the parts it appends to start out empty here.
CGraphNode::CGraphNode(const CGraphNode& other)
    : CObject(other)
{
    *this = other;
}

// Alias keys and outgoing anchored links are added to those the node already has, while the node
// lists, in_anchors and page rules are replaced. The inbound_links of the neighbours are not
// changed; register_inbound does that.
CGraphNode& CGraphNode::operator=(const CGraphNode& other)
{
    if (this == &other)
        return *this;

    element = other.element;
    status = other.status;
    append_alias_keys(other.alias_keys());

    // Own rules are copied; other elements (web-service rules) stay shared with the graph.
    // A list or image data the source has not made is not made here either; the node's own
    // list is emptied and its image data zeroed.
    const SideBlock* otherSide = other.side_block();
    if (const SideBlock* side = side_block(); side && side->page_rules)
        side->page_rules->DeleteAll();
    if (otherSide && otherSide->page_rules) {
        CAssertionNodeList& rules = page_rules_to_edit();
        // Each entry goes in at the head, so rules R1, R2 end up as R2, R1.
        for (CExpressionElement* rule : *otherSide->page_rules) {
            if (const CAssertionNode* pageRule = CAssertionNodeList::RuleOf(rule))
                rules.AddHead(std::make_unique<CAssertionNode>(*pageRule));
            else
                rules.AddHead(rule);
        }
    }
    if (otherSide && otherSide->image_data)
        image_data_to_edit() = *otherSide->image_data;
    else if (const SideBlock* side = side_block(); side && side->image_data)
        *side->image_data = CImageData();

    level = other.level;
    post_request = other.post_request;
    forced = other.forced;
    set_alias_target(other.alias_target());
    retry_count = other.retry_count;
    content_signature = other.content_signature;
    compared = other.compared;

    // Pushing to the front reverses the order: a source list A, B, C becomes C, B, A.
    const auto copyNodes = [](NodeList& target, const NodeList& source) {
        target.clear();
        for (CGraphNode* node : source)
            target.push_front(node);
    };
    copyNodes(outbound_links, other.outbound_links);
    // Both sides are tested because the node's own frames must be emptied even when the source has
    // none; if neither has any, no block is made.
    if (!frames().empty() || !other.frames().empty())
        copyNodes(frames_to_edit(), other.frames());
    copyNodes(contained_links, other.contained_links);
    copyNodes(inbound_links, other.inbound_links);
    if (!local_calls_with_params().empty() || !other.local_calls_with_params().empty())
        copyNodes(local_calls_with_params_to_edit(), other.local_calls_with_params());

    request_data = other.request_data;

    // The copies go in at the front, the source's last link first.
    OutAnchors copies;
    copies.reserve(other.out_anchors.size());
    for (auto link = other.out_anchors.rbegin(); link != other.out_anchors.rend(); ++link)
        copies.push_back(std::make_unique<CAnchoredLink>(**link));
    // With own link X and source links L1, L2, L3 the result is L3, L2, L1, X. The copies are
    // finished before this insert, so a failure while copying leaves out_anchors as it was.
    out_anchors.insert(out_anchors.begin(), std::make_move_iterator(copies.begin()),
                       std::make_move_iterator(copies.end()));
    in_anchors.clear();
    for (CAnchoredLink* link : other.in_anchors)
        in_anchors.push_front(link);

    anchor_targets = other.anchor_targets;
    return *this;
}

// Frees the side block with its parts. The node is not taken out of any neighbour's lists here, so
// it has to be unlinked first where neighbours live on.
CGraphNode::~CGraphNode()
{
    delete m_pSide.load(std::memory_order_acquire);
}

const CAssertionNodeList& CGraphNode::page_rules() const
{
    static const CAssertionNodeList none;
    const SideBlock* side = side_block();
    return side && side->page_rules ? *side->page_rules : none;
}

CAssertionNodeList& CGraphNode::page_rules_to_edit()
{
    SideBlock& side = side_block_to_edit();
    if (!side.page_rules)
        side.page_rules = std::make_unique<CAssertionNodeList>(true);
    return *side.page_rules;
}

const CImageData& CGraphNode::image_data() const
{
    static const CImageData none;
    const SideBlock* side = side_block();
    return side && side->image_data ? *side->image_data : none;
}

CImageData& CGraphNode::image_data_to_edit()
{
    SideBlock& side = side_block_to_edit();
    if (!side.image_data)
        side.image_data = std::make_unique<CImageData>();
    return *side.image_data;
}

std::string CGraphNode::key_text() const
{
    return element.m_pURI ? element.m_pURI->normalized() : std::string();
}

bool CGraphNode::is_orphan_candidate(std::int32_t pass) const
{
    // A level that was never set is enough, whatever the stamp. With level 3 and pass 5, a stamp
    // of 4 makes a candidate and a stamp of 5 does not.
    return (level == kLevelNotSet || orphan_stamp < pass) && !element.is_not_fetched_kind() && element.m_bExternal == 0;
}

bool CGraphNode::add_anchor_target(const std::string& name, const ShortText* sameText)
{
    if (name.empty())
        return true;
    return anchor_targets.add(name, sameText) != 0;
}

bool CGraphNode::has_anchor(std::string_view name) const
{
    return anchor_targets.contains(name);
}

bool CGraphNode::has_checked_anchors() const
{
    // A valid image gives false, but a broken one gives true, since its kind counts only once the
    // link state is valid.
    return element.m_nLinkState != kLinkValid || element.is_page_kind();
}

void CGraphNode::clear_anchor_targets()
{
    anchor_targets.clear();
}

bool CGraphNode::replace_inbound(const CGraphNode* old, CGraphNode* replacement)
{
    return inbound_links.replace_first(old, replacement);
}

bool CGraphNode::retarget_inbound(const CGraphNode* old, CGraphNode* replacement)
{
    bool found = false;
    for (const NodeList* list : ListsToRead {&frames(), &outbound_links, &contained_links}) {
        // The call stands before "|| found" so that it runs for every target; the other way round,
        // the first hit would stop further replacements. A target listed twice is visited twice,
        // and each visit replaces one entry.
        for (CGraphNode* target : *list)
            found = target->replace_inbound(old, replacement) || found;
    }
    return found;
}

// The targets keep this node in their inbound_links. Once the lists are empty, detach_from_targets
// can no longer reach them, so it has to be called first.
void CGraphNode::clear_outbound_side()
{
    if (!frames().empty())
        frames_to_edit().clear();
    outbound_links.clear();
    contained_links.clear();
    delete_out_anchors();
}

void CGraphNode::delete_out_anchors()
{
    // The links are matched by address, so they have to leave the targets' lists while they still
    // exist; clear() then frees them. A link without a target page is only freed.
    for (const auto& link : out_anchors) {
        if (link->m_pTargetPage)
            link->m_pTargetPage->in_anchors.remove_all(link.get());
    }
    out_anchors.clear();
}

bool CGraphNode::drop_source(CGraphNode* source)
{
    // Every anchored link of source into this page is held in source's out_anchors, so
    // walking that short list finds them without searching this page's in_anchors.
    for (auto it = source->out_anchors.begin(); it != source->out_anchors.end();) {
        CAnchoredLink* link = it->get();
        // The reference goes out of in_anchors before the erase, which deletes the link. A link
        // that in_anchors did not hold stays with its source.
        if (link->m_pTargetPage == this && in_anchors.remove_all(link) != 0)
            it = source->out_anchors.erase(it);
        else
            ++it;
    }
    // The result covers inbound entries only; deleted anchored links alone still give false.
    return inbound_links.remove_all(source) != 0;
}

bool CGraphNode::detach_from_targets()
{
    bool removed = false;
    for (const NodeList* list : ListsToRead {&frames(), &outbound_links, &contained_links}) {
        // drop_source stands first so that "||" cannot skip it. For a target met twice, the second
        // visit finds nothing, and the earlier true is kept.
        for (CGraphNode* target : list->to_vector())
            removed = target->drop_source(this) || removed;
    }
    return removed;
}

// No check is made for an existing entry: a target that is both a frame and an outbound link is
// entered once for each, and a second call enters the node again.
void CGraphNode::register_inbound()
{
    for (const NodeList* list : ListsToRead {&frames(), &outbound_links, &contained_links}) {
        for (CGraphNode* target : *list)
            target->inbound_links.push_front(this);
    }
}

bool CGraphNode::renameNodeWith(const CUri& uri, bool dropLinks)
{
    try {
        // The address changes first, so a later failure returns false with the new URI already in
        // place. key_text() changes with it, and whatever is filed under the old key has to be
        // refiled by the caller.
        element.m_pURI = uri.clone();
        if (dropLinks) {
            // Only this end is cleared; the source pages still list the node among their targets.
            inbound_links.clear();
            // The links leave their targets' in_anchors before they are deleted.
            delete_out_anchors();
            anchor_targets.clear();
        } else {
            // The anchored links into this page now name its new address, as link insertion
            // writes it; the page's own anchored links still lead to their targets.
            for (CAnchoredLink* link : in_anchors)
                link->set_target_address(uri.fullOriginal());
        }
        return true;
    } catch (...) {
        RuntimeError("Unknown exception thrown in CGraphNode::renameNodeWith()");
        return false;
    }
}

std::size_t CGraphNode::resolve_stored_links(const std::function<CGraphNode*(std::uint32_t)>& nodeOf,
                                             const std::function<void(const char* list, std::uint32_t id)>& unknown)
{
    if (!stored_links())
        return 0;
    // The identities move into a local that lives until the return, which keeps the spans passed
    // below valid. Everything else in StoredLinks goes with it, so it has to be read before this
    // call.
    const std::unique_ptr<StoredLinks> stored = std::move(side_block_to_edit().stored_links);
    drop_empty_side_block();
    return resolve_links({stored->frames, stored->outbound_links, stored->contained_links,
                          stored->local_calls_with_params},
                         nodeOf, unknown);
}

// Appends to whatever the lists already hold and leaves inbound_links alone. For frames 7, 9, 12
// with 9 unknown, the nodes of 7 and 12 are added, unknown receives "frames" and 9, and the count
// is 2.
std::size_t CGraphNode::resolve_links(const StoredListIds& ids,
                                      const std::function<CGraphNode*(std::uint32_t)>& nodeOf,
                                      const std::function<void(const char* list, std::uint32_t id)>& unknown)
{
    std::size_t made = 0;
    const auto fill = [&](NodeList& list, std::span<const std::uint32_t> listIds, const char* name) {
        for (const std::uint32_t id : listIds) {
            if (CGraphNode* node = nodeOf(id)) {
                list.push_back(node);
                ++made;
            } else if (unknown) {
                unknown(name, id);
            }
        }
    };
    // The test keeps a node without frames from getting a side block; the local calls below are
    // tested for the same reason.
    if (!ids.frames.empty())
        fill(frames_to_edit(), ids.frames, "frames");
    fill(outbound_links, ids.outbound_links, "outbound_links");
    fill(contained_links, ids.contained_links, "contained_links");
    if (!ids.local_calls_with_params.empty())
        fill(local_calls_with_params_to_edit(), ids.local_calls_with_params, "local_calls_with_params");
    return made;
}
