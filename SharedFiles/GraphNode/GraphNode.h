#pragma once

// One vertex of the site map: a page, file, folder, image or external link that the scan
// met. It embeds the node's element and adds what only the graph knows: the processing
// status, the four link lists (frames, outbound, contained, inbound), the anchored links in
// both directions, the anchor names the page offers, its page rules, the ALT texts of its
// images, the record of its last request, its image data, its crawl level and orphan stamp.
//
// The link graph owns every node and keeps the link lists consistent at both ends; a node
// has no lock of its own. Its operations below touch other nodes only where they say so,
// and callers hold the graph's "symbol_table_door" around them.

#include "AnchorTargetCollection.h"
#include "AnchoredLink.h"
#include "AssertionNodeList.h"
#include "CompactVector.h"
#include "DigestText.h"
#include "Element.h"
#include "HTTPRequestData.h"
#include "ImageData.h"
#include "ImgAttrList.h"
#include "IndexedRefList.h"
#include "framework/Object.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CUri;
class ISiteManagerServices;

class CGraphNode : public CObject {
    FW_DECLARE_SERIAL(CGraphNode)

public:
    using NodeList = IndexedRefList<CGraphNode>;
    // A few lists to walk in one loop, some of them read through their accessors.
    using ListsToRead = std::initializer_list<const NodeList*>;
    using OutAnchors = CompactVector<std::unique_ptr<CAnchoredLink>>;
    using InAnchors = IndexedRefList<CAnchoredLink>;
    using RuleIdentityMap = std::map<std::uint32_t, CExpressionElement*>;

    // Processing status: what the crawl does with the node.
    enum Status : std::int32_t {
        kParsePage = 0,
        kImageMap = 1,
        kCheckOnly = 2,
        kDone = 3,  // also the status of a new node
        kAlias = 4,  // stands for the node filed under alias_target
        kFlashMovie = 5,
        kWordDocument = 6,
    };
    // The level of a node that no crawl path has reached.
    static constexpr std::int32_t kLevelNotSet = 500000;

    // The link-list identities of a node read from an archive, each list in the order the
    // node's lists would hold them (the reverse of the stored order). They stand in for the
    // lists until the graph's rebuild turns them into references.
    struct StoredLinks {
        std::vector<std::uint32_t> frames;
        std::vector<std::uint32_t> outbound_links;
        std::vector<std::uint32_t> contained_links;
        std::vector<std::uint32_t> local_calls_with_params;
        // The pages of the anchored links read, in the order of out_anchors.
        std::vector<CAnchoredLink::StoredPages> anchor_pages;
        // The images of the ALT texts read, in the order of image_alt_texts.
        std::vector<std::uint32_t> alt_images;
        // Where the page rules read are filed by their identity; null: nowhere.
        RuleIdentityMap* rule_identities = nullptr;
    };

    CGraphNode() : CGraphNode(nullptr) {}
    // Empty lists, the anchor names "top", "TOP" and "Top", status 3, level 500000, retry
    // count -1, every other number 0; the element is bound to owner.
    explicit CGraphNode(ISiteManagerServices* owner);
    // A node without owner, then assignment from other (whose owner its element takes).
    CGraphNode(const CGraphNode& other);
    // Copies the node's own data and refers to the same neighbours; see GraphNode.cpp for
    // what is appended rather than replaced. Copied list entries go in at the front, so the
    // copy's lists hold the source's order reversed. MD5 key, orphan stamp and ALT texts
    // are not copied; the owner is the element's (taken from other's when it had none).
    CGraphNode& operator=(const CGraphNode& other);
    // Deletes the node's own page rules, its anchor names and its outgoing anchored links.
    // Other nodes are not touched.
    ~CGraphNode() override;

    // The "graphnode2" record; reads "graphnode1", data without key and the older layouts of
    // site-map file versions 1, 4 and 5. References to nodes and page rules are written as
    // the archive's 32-bit identities; a loaded node holds them in stored_links() until the
    // graph re-links it.
    void Serialize(CArchive& ar) override;
    // Reads the record as Serialize does, but adds the identities read to stored (as a load
    // adds them to the node's) instead of keeping them in the node: a graph loading a
    // million nodes keeps them all in one table until it re-links them.
    void load_into(CArchive& ar, StoredLinks& stored);

    // The element's key text ("" when the element has no URI).
    std::string key_text() const;

    // True when the node was not reached by the orphan pass given (level unset or stamp
    // below pass), is not of a frame kind and lies inside the site.
    bool is_orphan_candidate(std::int32_t pass) const;

    // True for an empty name; otherwise adds it at the front of the anchor names unless it is
    // there (exact comparison): true when added, false when it was there. sameText, when
    // given, holds the same text (a label of a link into the page), whose block it shares.
    bool add_anchor_target(const std::string& name, const ShortText* sameText = nullptr);
    bool has_anchor(std::string_view name) const;
    void clear_anchor_targets();
    // False for a file that was fetched and is not a page (a font, an image, a style sheet):
    // the scan reads no ids from it, and no browser checks a fragment on it.
    bool has_checked_anchors() const;

    // Replaces the first inbound entry equal to old by replacement; true when found.
    bool replace_inbound(const CGraphNode* old, CGraphNode* replacement);
    // replace_inbound on every node of frames, outbound_links and contained_links; true
    // when any of them had an entry.
    bool retarget_inbound(const CGraphNode* old, CGraphNode* replacement);
    // Empties frames, outbound_links and contained_links; takes every outgoing anchored link
    // out of its target's in_anchors and deletes it.
    void clear_outbound_side();
    // Deletes the anchored links from source into this node (out of both pages' lists), then
    // removes every inbound entry equal to source; true when an inbound entry went.
    bool drop_source(CGraphNode* source);
    // drop_source(this) on every node of frames, outbound_links and contained_links; true
    // when any inbound entry was removed.
    bool detach_from_targets();
    // Puts this node at the front of the inbound_links of every node it links to.
    void register_inbound();
    // Gives the element a copy of uri. With dropLinks the inbound links, the outgoing
    // anchored links and the anchor names are dropped; without, every outgoing anchored
    // link's target address is rewritten to the new request text + "#" + its anchor name.
    // False (reported) when anything failed on the way.
    bool renameNodeWith(const CUri& uri, bool dropLinks);

    // The identities a load left in place of the link lists; null once re-linked.
    const StoredLinks* stored_links() const
    {
        const SideBlock* side = side_block();
        return side ? side->stored_links.get() : nullptr;
    }
    // Fills frames, outbound_links, contained_links and local_calls_with_params from the
    // stored identities through nodeOf, keeping their order, and forgets the identities.
    // An identity nodeOf does not know (null) is passed to unknown with the list's name and
    // dropped. Returns the number of entries made.
    std::size_t resolve_stored_links(const std::function<CGraphNode*(std::uint32_t)>& nodeOf,
                                     const std::function<void(const char* list, std::uint32_t id)>& unknown);
    // The identities of the four lists, kept elsewhere than in the node.
    struct StoredListIds {
        std::span<const std::uint32_t> frames;
        std::span<const std::uint32_t> outbound_links;
        std::span<const std::uint32_t> contained_links;
        std::span<const std::uint32_t> local_calls_with_params;
    };
    // resolve_stored_links for identities given.
    std::size_t resolve_links(const StoredListIds& ids, const std::function<CGraphNode*(std::uint32_t)>& nodeOf,
                              const std::function<void(const char* list, std::uint32_t id)>& unknown);

    // The element's site manager: what the node was made for (null for a copy made without).
    ISiteManagerServices* owner() const { return element.m_pSiteManager; }
    // Where the next load files the page rules it reads by their identity (the graph's
    // loader sets it around a load); null: nowhere. Kept with the stored links, which a load
    // makes anyway, so that a node takes no room for it.
    void set_rule_identity_map(RuleIdentityMap* map);

    // A site map holds a node for every page, so the fields are laid out to fill 224 bytes,
    // one of the allocator's block sizes: the byte-sized numbers in the anchor names' tail
    // padding, the digest (17 bytes, byte-aligned) in the request record's, the 4-byte
    // numbers after them, then the element and the lists. Statuses, marks and retry counts
    // are small; the site-map file keeps them as 32-bit numbers.
    [[no_unique_address]] CAnchorTargetCollection anchor_targets;
    std::int8_t status = kDone;
    std::int8_t post_request = 0;
    std::int8_t forced = 0;
    std::int8_t compared = 0;
    // Set when the graph files the page among those whose anchored links the end of a scan
    // validates (a mark in the node instead of a list entry and an index slot for nearly
    // every page). Crawl workers set it outside the graph's lock; a copy starts without it.
    std::atomic<bool> awaits_anchor_check {false};
    std::int16_t retry_count = -1;
    OutAnchors out_anchors;                        // owned
    InAnchors in_anchors;                          // owned by their source pages
    [[no_unique_address]] CHTTPRequestData request_data;
    DigestText md5key;
    std::int32_t level = kLevelNotSet;
    std::int32_t orphan_stamp = 0;
    std::array<std::uint32_t, 2> content_signature {};  // odd-offset sum, even-offset sum
    CElement element;
    NodeList outbound_links;
    NodeList contained_links;
    NodeList inbound_links;
    CImgAttrList image_alt_texts;

    // The frames of a frame-set page, the pages this page's address stands for with a query
    // ("local calls with parameters"), the key of the node an alias stands for and the old
    // keys of pages moved onto this one: nearly every node leaves them empty, so they lie in
    // the side block. The reading accessors give empty ones while the block is not made;
    // the *_to_edit accessors make it. Changes that only remove can test empty() first.
    const NodeList& frames() const;
    NodeList& frames_to_edit();
    const NodeList& local_calls_with_params() const;
    NodeList& local_calls_with_params_to_edit();
    const CompactText& alias_target() const;
    // An empty target clears it (and makes no block).
    void set_alias_target(std::string_view target);
    const CompactVector<std::string>& alias_keys() const;
    CompactVector<std::string>& alias_keys_to_edit();
    bool has_alias_key(std::string_view key) const;

    // The lists of the nodes this page links to, for changes that replace or remove
    // entries: the outbound links, the contained links and, when it has any, the frames.
    struct TargetLists {
        std::array<NodeList*, 3> lists {};
        std::size_t count = 0;
        NodeList* const* begin() const { return lists.data(); }
        NodeList* const* end() const { return lists.data() + count; }
    };
    TargetLists target_lists_to_edit();
    // Adds key at the end unless the keys hold it.
    void add_alias_key(const std::string& key);
    // Adds all of keys at the end.
    void append_alias_keys(const CompactVector<std::string>& keys);
    // The keys, which the node then no longer holds.
    CompactVector<std::string> take_alias_keys();

    // The page rules (the list owns its page rules and shares other elements) and the image
    // data. Few nodes have either, so each is made on the first call of its *_to_edit
    // accessor; until then the readers see an empty list and zero image data. They are kept
    // apart because workers write image data outside the graph's lock.
    const CAssertionNodeList& page_rules() const;
    CAssertionNodeList& page_rules_to_edit();
    const CImageData& image_data() const;
    CImageData& image_data_to_edit();

    // Takes every outgoing anchored link out of its target's in_anchors and deletes it.
    void delete_out_anchors();

private:
    void store(CArchive& ar);
    void load(CArchive& ar);
    struct SideBlock;
    void load_old_layout(CArchive& ar, StoredLinks& stored, int fileVersion);
    // The alias target and the alias keys (added to the node's with appendKeys).
    void load_alias_fields(CArchive& ar, bool appendKeys);
    // Reads the page rules; with withIdentities each one's identity follows it and is filed
    // in identities (when given).
    void load_page_rules(CArchive& ar, RuleIdentityMap* identities, bool withIdentities);

    // What few nodes have, in one block made on the first need: the identities a load left
    // (until the graph re-links the node), the page rules, the image data, the frames, the
    // local calls and the alias fields. Workers make the image data outside the graph's lock
    // while the graph may make the other parts, so the block is published with one
    // compare-and-exchange; each of its parts has one writer at a time, as the separate
    // members had.
    struct SideBlock {
        std::unique_ptr<StoredLinks> stored_links;
        std::unique_ptr<CAssertionNodeList> page_rules;
        std::unique_ptr<CImageData> image_data;
        NodeList frames;
        NodeList local_calls_with_params;
        CompactText alias_target;
        CompactVector<std::string> alias_keys;

        bool empty() const;
    };
    const SideBlock* side_block() const { return m_pSide.load(std::memory_order_acquire); }
    SideBlock& side_block_to_edit();
    // Frees the block once none of its parts is left.
    void drop_empty_side_block();

    std::atomic<SideBlock*> m_pSide {nullptr};
};

// Deletes every node a list holds and empties it (lists of node copies made for clients).
template <class List>
void CObList_DeleteAll(List& list)
{
    for (CGraphNode* node : list)
        delete node;
    list.RemoveAll();
}
