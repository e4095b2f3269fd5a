// Links found on pages entering the graph: the raw links of the page parsers and of Flash
// movies, and the addresses of the scan's Quintor entries. Each becomes an anchored link or
// a link to the node of its address; a new node gets the action the crawl takes on it, its
// level (link distance from the start page) and, when it is to be fetched, a place in the
// queue of links to verify.

#include "LinkGraph.h"

#include "Error.h"
#include "FlashParser.h"
#include "LinkText.h"
#include "Parse.h"
#include "RuntimeScope.h"
#include "SiteFileChecks.h"
#include "SiteManagerServices.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UrlText.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <new>
#include <optional>

namespace {

constexpr std::uint32_t kInsertionCategory = crG21;     // 0x100000
constexpr std::uint32_t kLinkCategory = crGeneral2;      // 0x4
constexpr std::uint32_t kAliasCategory = crG14;          // 0x2000
constexpr std::uint32_t kQueueCategory = crG30;          // 0x20000000
constexpr std::uint32_t kFlashCategory = crHeavyLoop;    // 0x40

// A form action of this kind, or a mail address, keeps its kind; any other becomes a query.
constexpr std::int32_t kKeptFormActionKind = 27;

// The cookie state the links of a page are requested in: the state its own answer made,
// else the state it was requested in. The caller holds "symbol_table_door".
std::uint32_t cookie_context_of(const CGraphNode* page)
{
    // A missing page or a page without a URI gives 0. A new state of 0 means that the answer made
    // none, so the state of the request is used.
    const CUri* uri = page ? page->element.m_pURI.get() : nullptr;
    if (!uri)
        return 0;
    return uri->newCookieState() != 0 ? uri->newCookieState() : uri->cookieState;
}

// How many of a page's inbound anchored links a new link into it compares its texts with.
constexpr std::size_t kAnchorTextsLookedAt = 4;

// "file:/" not followed by "//" is written "file:///" for the anchored link's target, in
// rewritten; any other address is used as it is, without a copy.
std::string_view anchored_target_address(const std::string& fullOriginal, std::string& rewritten)
{
    if (fullOriginal.starts_with("file:/") && !std::string_view(fullOriginal).substr(6).starts_with("//")) {
        rewritten = "file:///" + fullOriginal.substr(6);
        return rewritten;
    }
    return fullOriginal;
}

// Element kinds filed as contained files when they come from a Quintor entry.
bool is_contained_active_kind(std::int32_t kind)
{
    // process_active_link asks this to choose between a contained link and an outbound one.
    switch (kind) {
    case kElementGif:
    case kElementJpeg:
    case kElementBitmap:
    case kElementVideo:
    case kElementAudio:
    case kElementApplet:
    case kElementCabinet:
    case kElementPng:
    case kElementStyleSheet:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::unique_ptr<CAnchoredLink> CLinkGraph::make_anchored_link(CGraphNode* target, CGraphNode* source,
                                                              std::string_view label, const CUri& uri)
{
    return make_anchored_link(target, source, label, uri.fullOriginal(), uri.original());
}

// Touches no graph data, so a link can be drafted before any door is taken. make_anchored_link
// fills in its two pages and its target texts later.
std::unique_ptr<CAnchoredLink> CLinkGraph::draft_anchored_link(std::string_view label)
{
    auto link = std::make_unique<CAnchoredLink>();
    link->set_label(label);
    link->set_state(CAnchoredLink::kNotVerified);
    return link;
}

// The caller holds "anchor_labels_door". A null answer from the pool means there is no block to
// take over, and the link keeps its own.
void CLinkGraph::keep_label_locked(CAnchoredLink& link)
{
    // A long label shares the block of every other link's label of the same text; the first
    // link under a name gives the pool its own block.
    if (const ShortText* kept = m_AnchorLabels.keep_shared(link.label_text()))
        link.share_label(*kept);
}

void CLinkGraph::keep_labels(TLinkDraft* const* drafts, std::size_t count)
{
    // The long labels and their hashes, worked out before the door is taken; in its hold
    // their look-ups are fetched ahead, all of them, before the first is made.
    std::vector<CAnchoredLink*> links;
    // Runs parallel to links: hashes[i] is the hash of the label of links[i].
    std::vector<std::uint64_t> hashes;
    for (std::size_t i = 0; i < count; ++i) {
        TLinkDraft& draft = *drafts[i];
        if (!draft.anchored)
            continue;
        if (draft.anchored->label_text().on_heap()) {
            links.push_back(draft.anchored.get());
            hashes.push_back(draft.anchored->label_text().hash());
        }
        // Marked for short labels too, which need no pooling. make_anchored_link then does not
        // take the labels' door again for this draft.
        draft.labelKept = true;
    }
    if (links.empty())
        return;
    CDoorLock lock(anchor_labels_door, __FILE_NAME__, __LINE__);
    m_AnchorLabels.prefetch(hashes.data(), hashes.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (const ShortText* kept = m_AnchorLabels.keep_shared(links[i]->label_text(), hashes[i]))
            links[i]->share_label(*kept);
    }
}

// Takes over the draft's link or makes a new one, then gives it its pages, its pooled label and
// its target texts. The caller holds "symbol_table_door", because the inbound links of target are
// walked here.
std::unique_ptr<CAnchoredLink> CLinkGraph::make_anchored_link(CGraphNode* target, CGraphNode* source,
                                                              std::string_view label, const std::string& fullOriginal,
                                                              std::string_view url, TLinkDraft* draft)
{
    // Worked out before the move below empties draft->anchored; the later tests rely on this copy.
    // A draft therefore yields its link once.
    const bool drafted = draft && draft->anchored;
    std::unique_ptr<CAnchoredLink> link = drafted ? std::move(draft->anchored) : draft_anchored_link(label);
    link->m_pTargetPage = target;
    link->m_pSourcePage = source;
    if (!(drafted && draft->labelKept) && link->label_text().on_heap()) {
        // This door is taken while the symbol table's door is held. Code that holds the labels'
        // door must not go on to take the table's, or two threads could wait for each other.
        CDoorLock lock(anchor_labels_door, __FILE_NAME__, __LINE__);
        keep_label_locked(*link);
    }
    // The draft already names a link with the same texts, so they are shared without comparing
    // anything.
    if (drafted && draft->alike) {
        link->share_targets_of_alike(*draft->alike);
        return link;
    }
    std::string rewritten;
    const std::string_view address = anchored_target_address(fullOriginal, rewritten);
    // The links into one page nearly always name it alike, up to the anchor name: a new one
    // shares the texts of one of the first few filed rather than keeping a copy of its own.
    if (target) {
        // At most the first kAnchorTextsLookedAt inbound links are compared, which bounds the time
        // spent under the lock for a page with thousands of links into it.
        std::size_t looked = 0;
        for (const CAnchoredLink* other : target->in_anchors) {
            if (link->share_targets_if_same(*other, address, url))
                return link;
            if (++looked == kAnchorTextsLookedAt)
                break;
        }
    }
    link->set_targets(address, url);
    return link;
}

bool CLinkGraph::within_level_limit(const CGraphNode* page) const
{
    // A negative limit, also used when there is no site manager, means no limit. With limit 3 a
    // page at level 2 may have its links fetched and a page at level 3 may not. Read as unsigned,
    // a negative page level counts as beyond any limit.
    const std::int32_t limit = m_pSiteManager ? m_pSiteManager->level_limit() : -1;
    return limit < 0 || static_cast<std::uint32_t>(page->level) < static_cast<std::uint32_t>(limit);
}

// Levels only go down here: below a parent at level 2, a node at level 5 becomes 3 and a node at
// level 1 stays. Nodes already linked from this node are not revisited. The caller holds
// "symbol_table_door".
void CLinkGraph::lower_level_below(CGraphNode* node, const CGraphNode* parent)
{
    if (!parent)
        return;
    const std::uint32_t below = static_cast<std::uint32_t>(parent->level) + 1;
    if (static_cast<std::uint32_t>(node->level) > below)
        node->level = static_cast<std::int32_t>(below);
}

// A retry count of -1 means not yet claimed. The test and the mark must happen in one hold of
// "symbol_table_door", and a caller that gets true has to push the node once the hold has ended,
// since no later caller will.
bool CLinkGraph::claim_queue_place(CGraphNode* node)
{
    // The first thread to claim the node queues it; the mark stops every later one.
    if (!m_bQueueLinks || node->retry_count != -1)
        return false;
    node->retry_count = 0;
    return true;
}

std::unique_ptr<CGraphNode> CLinkGraph::new_node()
{
    // Low memory while a page's links are filed drops the link, not the scan.
    try {
        // Callers have to handle the null this gives on low memory.
        return std::make_unique<CGraphNode>(m_pSiteManager);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::uint32_t CLinkGraph::link_cookie_state(const CGraphNode* page)
{
    // parse_outbound_links calls this while it already holds the same door, so the door has to
    // allow a second hold by its own thread.
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    return cookie_context_of(page);
}

void CLinkGraph::process_raw_link(const std::string& link, const TLinkToken& token, const std::string& base,
                                  const std::string& pageAddress, CGraphNode* page, int formFlag)
{
    (void)formFlag;
    // Without a page or a link there is nothing to look up, and the door is not taken.
    file_raw_link(link, token, base, pageAddress, page, page && !link.empty() ? link_cookie_state(page) : 0);
}

void CLinkGraph::file_raw_link(const std::string& link, const TLinkToken& token, const std::string& base,
                               const std::string& pageAddress, CGraphNode* page, std::uint32_t cookieState)
{
    // A single link goes through the same batch filing as the links of a whole page, so both
    // follow one set of rules.
    CPageLinkBatch one;
    one.add(link, token, base);
    file_page_links(one, pageAddress, page, cookieState);
}

// Builds the element from an address already resolved. With lookedUp set, file_ordinary_link skips
// its search for the page itself or a known node, so the caller must have made that search.
void CLinkGraph::file_resolved_link(const std::string& link, const CElement::ResolvedLink& resolved,
                                    const TLinkToken& token, const std::string& pageAddress, CGraphNode* page,
                                    std::uint32_t cookieState, bool lookedUp)
{
    CElement element(resolved, m_pSiteManager, cookieState);
    file_element_link(link, element, token, pageAddress, page, lookedUp, nullptr);
}

// A non-empty result is what makes file_element_link consider an anchored link. Other schemes and
// PDF files give none, so their fragments do not count as anchors. The view points into the
// element's URI and is valid no longer than that.
std::string_view CLinkGraph::anchor_label_of(const CElement& element)
{
    if (!element.m_pURI)
        return {};
    const std::uint32_t uriKind = element.m_pURI->kind;
    if ((uriKind != kUriKindHttp && uriKind != kUriKindFile && uriKind != kUriKindFtp) ||
        element.m_nKind == kElementPdf)
        return {};
    return element.m_pURI->fragment();
}

void CLinkGraph::file_element_link(const std::string& link, CElement& element, const TLinkToken& token,
                                   const std::string& pageAddress, CGraphNode* page, bool lookedUp, CDoorHold* hold,
                                   TLinkDraft* draft)
{
    // An address that gave no URI is dropped without a node.
    if (!element.m_pURI)
        return;

    const std::string_view label = anchor_label_of(element);
    if (!label.empty()) {
        // A link such as "#top" leads into the page itself, so no node has to be looked up.
        if (link.starts_with('#')) {
            file_anchor_into_page(link, label, element.m_pURI->fullOriginal(), element.m_pURI->original(), pageAddress,
                                  page, draft);
            return;
        }
        if (RuntimeWouldReport(rlStamped, kLinkCategory))
            RuntimeTrace(kLinkCategory,
                         "CLinkGraph::process_raw_link() - Anchor link found in page: %s Anchor: %s Label: %s",
                         pageAddress.c_str(), link.c_str(), std::string(label).c_str());
        // An external address with a fragment is filed as an ordinary link to its node, without an
        // anchor record.
        if (element.m_bExternal == 0) {
            file_anchored_link(element, label, page, hold, draft);
            return;
        }
    }
    file_ordinary_link(link, element, token, page, lookedUp, hold, draft);
}

// The page is both source and target of the link, so neither its level nor its place in the queue
// can change.
void CLinkGraph::file_anchor_into_page(const std::string& link, std::string_view label, const std::string& address,
                                       std::string_view url, const std::string& pageAddress, CGraphNode* page,
                                       TLinkDraft* draft)
{
    if (RuntimeWouldReport(rlStamped, kLinkCategory)) {
        const std::string name(label);
        RuntimeTrace(kLinkCategory, "CLinkGraph::process_raw_link() - Anchor link found in page: %s Anchor: %s Label: %s",
                     pageAddress.c_str(), link.c_str(), name.c_str());
        RuntimeTrace(kLinkCategory, "CLinkGraph::process_raw_link() - Internal Anchor link found in page: %s Label: %s",
                     pageAddress.c_str(), name.c_str());
    }
    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        auto anchored =
            make_anchored_link(page, page, label, address, url, draft);
        // The pointer is taken before the move. The source page's list receives the owning
        // pointer, while the target's inbound list gets this plain one.
        CAnchoredLink* filed = anchored.get();
        add_anchored_link(page, std::move(anchored));
        add_inbound_anchor(page, filed);
    }
    add_unverified(page);
}

// Returns false, with nothing filed and the draft still intact, when the key has no node;
// file_anchored_link relies on that to use the draft again for a new node.
bool CLinkGraph::file_anchor_into_known_node(const std::string& key, std::string_view label, const std::string& address,
                                             std::string_view url, CGraphNode* page, TLinkDraft* draft)
{
    CGraphNode* target = nullptr;
    bool queue = false;
    {
        // An earlier link of the same address already points to the target node, which saves the
        // look-up. This holds only while the draft still has its link.
        const bool alike = draft && draft->alike && draft->anchored;
        // Hashing is done before the door is taken. The 0 is a filler: an alike link makes no
        // look-up.
        const std::size_t keyHash =
            alike ? 0 : draft && draft->keyHash ? *draft->keyHash : CSymbolTable::hash_of(key);
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        int found = 0;
        target = alike ? draft->alike->m_pTargetPage : node_of_locked(key, keyHash, found);
        if (!target)
            return false;
        auto anchored =
            make_anchored_link(target, page, label, address, url, draft);
        CAnchoredLink* filed = anchored.get();
        add_anchored_link(page, std::move(anchored));
        add_inbound_anchor(target, filed);
        lower_level_below(target, page);
        // The claim comes last because it leaves a mark: a node that is done, or reached from a
        // page at the level limit, must stay unclaimed so that a later link from a nearer page can
        // still queue it.
        queue = target->status != CGraphNode::kDone && within_level_limit(page) && claim_queue_place(target);
    }
    // Pushed after the hold has ended; the claim already keeps other threads from queuing the node
    // again.
    if (queue)
        push_unknown_link(target, false);
    add_unverified(page);
    return true;
}

// Files an anchored link from a const element, with the link's own url handed in apart from it.
// The element must have a URI. False means that the target has no node yet and the link is still
// to be filed.
bool CLinkGraph::file_shared_anchor(const std::string& link, const CElement& element, std::string_view label,
                                    std::string_view url, const std::string& pageAddress, CGraphNode* page,
                                    TLinkDraft* draft)
{
    const CUri& uri = *element.m_pURI;
    if (link.starts_with('#')) {
        file_anchor_into_page(link, label, uri.fullOriginal(), url, pageAddress, page, draft);
        return true;
    }
    if (RuntimeWouldReport(rlStamped, kLinkCategory)) {
        RuntimeTrace(kLinkCategory, "CLinkGraph::process_raw_link() - Anchor link found in page: %s Anchor: %s Label: %s",
                     pageAddress.c_str(), link.c_str(), std::string(label).c_str());
    }
    return file_anchor_into_known_node(uri.normalized(), label, uri.fullOriginal(), url, page, draft);
}

void CLinkGraph::file_anchored_link(const CElement& element, std::string_view label, CGraphNode* page,
                                    CDoorHold* hold, TLinkDraft* draft)
{
    const std::string& key = element.m_pURI->normalized();
    if (file_anchor_into_known_node(key, label, element.m_pURI->fullOriginal(), element.m_pURI->original(), page,
                                    draft))
        return;
    // A new page: insert reads its page-rule files, so no lock is held around it. The
    // anchored link is filed in the hold that files the page.
    if (hold)
        hold->release();
    // Set inside the hold by the function below and read after it, so that the push happens
    // without the lock.
    bool queue = false;
    // Must run under "symbol_table_door", and once only, since it uses up the draft. It runs
    // either as insert_node's callback or in the separate hold further down.
    const auto fileAnchoredLink = [&](CGraphNode* made) {
        lower_level_below(made, page);
        auto anchored = make_anchored_link(made, page, label, element.m_pURI->fullOriginal(),
                                           element.m_pURI->original(), draft);
        CAnchoredLink* filed = anchored.get();
        add_anchored_link(page, std::move(anchored));
        add_inbound_anchor(made, filed);
        queue = within_level_limit(page) && claim_queue_place(made);
    };
    bool filed = false;
    CError error;
    CGraphNode* target = insert_node(element, error, false, true, [&](CGraphNode* made) {
        fileAnchoredLink(made);
        filed = true;
    });
    // Without a node the link is dropped, and it is not counted as unverified.
    if (!target) {
        RuntimeTrace(kLinkCategory, "CLinkGraph::process_raw_link() - no node for %s (%s)", key.c_str(),
                     error.name_of().c_str());
        return;
    }
    // A node can come back without the callback having run; the link is then still owed and is
    // filed in a hold of its own.
    if (!filed) {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        fileAnchoredLink(target);
    }
    if (queue)
        push_unknown_link(target, false);
    add_unverified(page);
}

void CLinkGraph::file_ordinary_link(const std::string& link, CElement& element, const TLinkToken& token,
                                    CGraphNode* page, bool lookedUp, CDoorHold* hold, const TLinkDraft* draft)
{
    // Such links get neither a node nor an entry on the page.
    if (IsAnchorOrScriptLink(link))
        return;

    // Most links end here. A form action or an applet gets past this step unless it names the page
    // itself, because its node is chosen by the rules below.
    if (!lookedUp && file_link_to_page_or_known_node(page, token, element.m_pURI->normalized(),
                                                     draft ? draft->keyHash : std::nullopt,
                                                     [&] { return element.same_URI_as(page->element); }))
        return;
    // What follows reads page rules and site data or builds a node: not under the lock.
    if (hold)
        hold->release();

    CGraphNode* node = nullptr;
    switch (token.type) {
    case TLinkToken::kFormAction:
        node = file_form_action(element, page);
        if (node)
            add_outbound_link(page, node);
        return;
    case TLinkToken::kApplet:
        node = file_applet_class(element, page);
        if (node)
            add_contained_link(page, node, std::string());
        return;
    // The kind is set before the node is built, because decide_child_action chooses the crawl's
    // action by it.
    case TLinkToken::kActiveX:
        element.set_kind(kElementCabinet);
        break;
    default:
        break;
    }
    file_link_to_new_node(element, page, token);
}

// The token decides which list of the page the node enters. An image carries its text along; any
// type not named here, ActiveX among them, becomes a contained link without text.
void CLinkGraph::add_link_of_token(CGraphNode* page, CGraphNode* node, const TLinkToken& token)
{
    switch (token.type) {
    case TLinkToken::kLink:
        add_outbound_link(page, node);
        break;
    case TLinkToken::kFrame:
        add_frame_link(page, node);
        break;
    case TLinkToken::kImage:
        add_contained_link(page, node, token.text);
        break;
    default:
        add_contained_link(page, node, std::string());
        break;
    }
}

// True means the link is filed and finished. samePage is called with the door held, so it may read
// the page's element but should stay short.
template <class SamePage>
bool CLinkGraph::file_link_to_page_or_known_node(CGraphNode* page, const TLinkToken& token, std::string_view key,
                                                 std::optional<std::size_t> keyHash, SamePage samePage)
{
    CGraphNode* known = nullptr;
    bool queue = false;
    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        // A page that links to itself gets both ends of the link here. Its level and its queue
        // place are left alone.
        if (samePage()) {
            add_inbound_link(page, page);
            if (token.type == TLinkToken::kFrame)
                add_frame_link(page, page);
            else
                add_outbound_link(page, page);
            return true;
        }
        // Most links lead to a node the graph already holds: such a link needs no page rules
        // and is filed in this one hold of the table.
        if (token.type != TLinkToken::kFormAction && token.type != TLinkToken::kApplet)
            known = file_link_to_known_node(key, keyHash, token, page, queue);
    }
    // queue can be true only when known was found, so the pointer is not null here.
    if (queue)
        push_unknown_link(known, false);
    return known != nullptr;
}

bool CLinkGraph::own_key_filing_applies(const TLinkToken& token, const std::string& absolute,
                                        CResolvedLinkCache* resolvedLinks) const
{
    // Form actions and applet classes have rules of their own; a fragment makes an anchored
    // link; a text that is not its own key needs the URI object to give it.
    if (token.type == TLinkToken::kFormAction || token.type == TLinkToken::kApplet)
        return false;
    // Without a site manager the address counts as case sensitive.
    const bool caseInsensitive = m_pSiteManager && !m_pSiteManager->case_sensitive();
    if (resolvedLinks)
        return resolvedLinks->own_http_key(absolute, caseInsensitive);
    return isOwnHttpKey(absolute, caseInsensitive);
}

// True means nothing is left to do, which includes a script link that was dropped. False sends the
// caller the long way, through an element. The address serves directly as the key, so
// own_key_filing_applies must have accepted it first.
bool CLinkGraph::file_link_by_own_key(const std::string& link, const std::string& absolute, const TLinkToken& token,
                                      CGraphNode* page, std::optional<std::size_t> keyHash)
{
    if (IsAnchorOrScriptLink(link))
        return true;
    // A link to a node not yet made goes the whole way: it needs its element.
    return file_link_to_page_or_known_node(page, token, absolute, keyHash, [&] {
        // The page's URI is brought up to date before it is read; a page whose URI is missing or
        // not http cannot be the same page.
        page->element.fix_uri();
        const CUri* own = page->element.m_pURI.get();
        return own && own->kind == kUriKindHttp && own->normalized() == absolute;
    });
}

// The caller holds "symbol_table_door" and, when queue comes back true, pushes the returned node
// after releasing it.
CGraphNode* CLinkGraph::file_link_to_known_node(std::string_view key, std::optional<std::size_t> keyHash,
                                                const TLinkToken& token, CGraphNode* page, bool& queue)
{
    queue = false;
    CGraphNode* known = nullptr;
    if (!(keyHash ? find_node(key, *keyHash, known) : find_node(key, known)))
        return nullptr;
    // The node exists, so no rules are handed on and none are read; it is linked as found,
    // without a second look-up of its key.
    CGraphNode* node = attach_child(known, page);
    // attach_child may have followed an alias, so from here on the claim, the link and the result
    // concern node, not the entry found under the key.
    queue = claim_child_queue_place(node, page, false);
    add_link_of_token(page, node, token);
    return node;
}

// Gives the node of a form's address, or null when none could be made. The caller adds the
// outbound link.
CGraphNode* CLinkGraph::file_form_action(CElement& element, CGraphNode* page)
{
    if (element.m_nKind != kKeptFormActionKind && element.m_nKind != kElementMailto && !element.is_notes_kind())
        element.set_kind(kElementQuery);

    // The form reaches the address itself, so the Quintor entry of the page no longer has
    // to request it.
    if (m_pSiteManager && m_pSiteManager->site_kind() == 1) {
        // The key is copied in a short hold, so that the site manager is called without the
        // table's door.
        std::string pageKey;
        {
            CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
            pageKey = page->key_text();
        }
        // On a site that is not case sensitive, the paths are compared with the flag for a lowered
        // path.
        const unsigned flags = m_pSiteManager->case_sensitive() ? 0u : static_cast<unsigned>(kUriLowerPath);
        const CUri& uri = *element.m_pURI;
        m_pSiteManager->remove_quintor_path(pageKey, [&uri, flags](const std::string& path) {
            return uri.equalsText(path, flags);
        });
    }

    if (!m_pSiteManager || !m_pSiteManager->ignore_action_tag())
        return insert_unknown_child_node(element, page, 0);

    // Form actions are not followed: the address gets a node that is never queued.
    const std::string key = element.m_pURI->normalized();
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    // A node already known is used with the action it has; only a node made here is marked done.
    if (!find_node(key, node)) {
        std::unique_ptr<CGraphNode> made = new_node();
        if (!made)
            return nullptr;
        made->element = element;
        made->status = CGraphNode::kDone;
        // Taken before the insertion, which can take the node out of made.
        CGraphNode* candidate = made.get();
        if (!InsertIntoSymbolTable(key, made))
            return nullptr;
        node = candidate;
    }
    // Both ends of the link, as for every other link of the page.
    node->inbound_links.push_front(page);
    return node;
}

CGraphNode* CLinkGraph::file_applet_class(CElement& element, CGraphNode* page)
{
    if (!GetUrlExtension(element.m_pURI->fullOriginal()).empty()) {
        element.set_kind(kElementApplet);
        return insert_unknown_child_node(element, page, 0);
    }

    // A class named without extension is fetched as "<name>.class"; the name as written
    // stays filed as an alias of that node.
    const std::string oldKey = element.m_pURI->normalized();
    std::string address = element.m_pURI->fullOriginal();
    if (element.m_nKind == kElementNotesDatabase || element.m_nKind == kElementNotesDocument ||
        element.m_nKind == kElementNotesView) {
        const std::size_t query = address.find('?');
        if (query != std::string::npos)
            address.erase(query);
    }
    address += ".class";
    element.set_URL(address.c_str());
    element.set_kind(kElementApplet);
    CGraphNode* node = insert_unknown_child_node(element, page, 0);
    RuntimeTrace(kLinkCategory, "CParse::JAVA_TOKEN orig_key %s ", oldKey.c_str());
    // The URI is tested again because set_URL has replaced the address since the caller's test.
    if (!node || !element.m_pURI)
        return node;

    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* filed = nullptr;
    // A node already filed under the plain name is left as it is.
    if (!find_node(oldKey, filed)) {
        std::unique_ptr<CGraphNode> alias = new_node();
        if (!alias)
            return node;
        // With this status attach_child goes on to the alias target, which has to be the
        // normalized key, since it is looked up in the table. A later link to the plain name thus
        // reaches the class node.
        alias->status = CGraphNode::kAlias;
        alias->set_alias_target(element.m_pURI->normalized());
        alias->element.set_URL(oldKey.c_str());
        InsertIntoSymbolTable(oldKey, alias);
    }
    node->add_alias_key(oldKey);
    return node;
}

// Reads the rules of a node that is about to be made, or gives null when the key is known. Another
// thread may file the node after the door is released, so file_child_node looks again under its
// own hold and the rules may go unused.
std::unique_ptr<CAssertionNodeList> CLinkGraph::preload_child_rules(const CElement& element)
{
    if (!m_pSiteManager || !element.m_pURI)
        return nullptr;
    const std::string& key = element.m_pURI->normalized();
    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        CGraphNode* known = nullptr;
        if (find_node(key, known))
            return nullptr;
    }
    return load_child_rules(element);
}

// Null means that no rules were looked for; a list, even an empty one, means that they were. The
// conditions mirror the branches of decide_child_action that set wantsRules (external or
// parseable, and not excluded), so the two have to change together.
std::unique_ptr<CAssertionNodeList> CLinkGraph::load_child_rules(const CElement& element)
{
    if (!m_pSiteManager || !element.m_pURI)
        return nullptr;
    if (is_excluded_uri(element.m_pURI.get()) != 0)
        return nullptr;
    if (element.m_bExternal == 0 && !element.is_parseable(m_pSiteManager->site_kind() == 1))
        return nullptr;
    auto rules = std::make_unique<CAssertionNodeList>(true);
    m_pSiteManager->load_page_rules(element.m_pURI->normalized(), *rules);
    return rules;
}

// Sets the node's action from the first case that fits, so the order counts: exclusion goes before
// everything, and an external address is not parsed whatever its kind. Returns the number of an
// event to report, or -1 for none.
int CLinkGraph::decide_child_action(CGraphNode& node, std::int32_t postRequest, bool& wantsRules)
{
    CElement& element = node.element;
    wantsRules = false;
    int event = -1;
    const int excluded = is_excluded_uri(element.m_pURI.get());
    const int siteKind = m_pSiteManager ? m_pSiteManager->site_kind() : 0;
    // 1 is an exclude path and 2 a robots.txt rule. Both keep the node in the graph as not
    // verified and not to be fetched; the second is also flagged on the element.
    if (excluded == 1 || excluded == 2) {
        node.status = CGraphNode::kDone;
        element.m_nLinkState = kLinkNotVerified;
        if (excluded == 2)
            element.m_bRobotsExcluded = 1;
    } else if (element.m_bExternal != 0) {
        bool known = false;
        std::int32_t state = 0;
        {
            // On the way through file_child_node this door is taken inside a hold of
            // "symbol_table_door", so the reverse order must not occur.
            CDoorLock lock(refreshed_externals_door, __FILE_NAME__, __LINE__);
            const auto found = m_RefreshedExternals.find(node.key_text());
            if (found != m_RefreshedExternals.end()) {
                known = true;
                state = found->second;
            }
        }
        // A state already settled as valid or broken is taken over without a request. A known
        // address in another state is checked again, whatever its scheme.
        if (known && (state == kLinkValid || state == kLinkBroken)) {
            element.m_nLinkState = state;
            node.status = CGraphNode::kDone;
        } else if (known) {
            node.status = CGraphNode::kCheckOnly;
        } else {
            const std::uint32_t uriKind = element.m_pURI ? element.m_pURI->kind : kUriKindNone;
            const bool fetched = uriKind == kUriKindHttp || uriKind == kUriKindFile || uriKind == kUriKindFtp;
            // An address not seen before is requested only for http, file and ftp; another scheme
            // is done at once.
            node.status = fetched ? CGraphNode::kCheckOnly : CGraphNode::kDone;
        }
        wantsRules = true;
        event = 7;
    } else if (element.is_parseable(siteKind == 1)) {
        node.status = CGraphNode::kParsePage;
        node.post_request = postRequest;
        wantsRules = true;
    } else if (element.is_not_fetched_kind()) {
        node.status = CGraphNode::kDone;
        if (element.m_nKind == kElementMailto)
            event = 5;
    } else if (element.m_nKind == kElementImageMap) {
        node.status = CGraphNode::kImageMap;
    } else if (element.m_nKind == kElementWord && m_pSiteManager && m_pSiteManager->parse_word_docs()) {
        node.status = CGraphNode::kWordDocument;
    } else if (element.m_nKind == kElementFlash) {
        node.status = CGraphNode::kFlashMovie;
    } else if (element.is_notes_kind() && siteKind == 2) {
        // On this kind of site a Notes address counts as valid without a request.
        node.status = CGraphNode::kDone;
        element.m_nLinkState = kLinkValid;
    } else {
        // What is left is requested to see whether it exists, but not parsed.
        node.status = CGraphNode::kCheckOnly;
        node.post_request = postRequest;
    }
    return event;
}

// The caller holds "symbol_table_door". Finds or builds the node of the element and ties it to
// parent; created tells whether it was made here. Null means that no node could be filed.
CGraphNode* CLinkGraph::file_child_node(const CElement& element, CGraphNode* parent, std::int32_t postRequest,
                                        std::unique_ptr<CAssertionNodeList>& rules, bool& created)
{
    created = false;
    const std::string key = element.m_pURI ? element.m_pURI->normalized() : std::string();
    CGraphNode* node = nullptr;
    int event = -1;
    std::unique_ptr<CGraphNode> made;
    if (!find_node(key, node))
        made = build_child_node(element, postRequest, rules, event);
    // Called for a found node as well, with made still null, so its result replaces node either
    // way.
    node = file_built_node(key, made, event, element.m_bParse != 0, created);
    return node ? attach_child(node, parent) : nullptr;
}

// Records the parent and the level on a node already in the table, and returns the node that links
// should use. The caller holds "symbol_table_door" and must go on with the result, which differs
// from the argument when that was an alias.
CGraphNode* CLinkGraph::attach_child(CGraphNode* node, CGraphNode* parent)
{
    if (node->status == CGraphNode::kAlias) {
        CGraphNode* target = nullptr;
        // One step of redirection is followed. If the target is not in the table, the alias node
        // itself is used and a warning is written.
        if (find_node(node->alias_target(), target) && target) {
            node = target;
        } else {
            RuntimeWarning(kAliasCategory,
                           "Failed to find redirected location:\nFile: %s - Line: %d\nchild_node->redirected_location = "
                           "%s\nchild_node->element.m_pURI->fullOriginal = %s",
                           __FILE_NAME__, __LINE__, node->alias_target().c_str(),
                           node->element.m_pURI ? node->element.m_pURI->fullOriginal().c_str() : "");
        }
    }

    if (parent)
        node->inbound_links.push_front(parent);
    lower_level_below(node, parent);
    // A link already known to be broken needs no further request, and the done status keeps it out
    // of the queue.
    if (node->element.m_nLinkState == kLinkBroken)
        node->status = CGraphNode::kDone;
    return node;
}

// Does the whole insertion within the caller's hold of "symbol_table_door" except the push: when
// queue comes back true the caller pushes the node after releasing the door.
CGraphNode* CLinkGraph::insert_child_locked(const CElement& element, CGraphNode* parent, std::int32_t postRequest,
                                            std::unique_ptr<CAssertionNodeList>& rules, bool& queue)
{
    bool created = false;
    queue = false;
    CGraphNode* node = file_child_node(element, parent, postRequest, rules, created);
    if (!node)
        return nullptr;
    queue = claim_child_queue_place(node, parent, created);
    return node;
}

bool CLinkGraph::claim_child_queue_place(CGraphNode* node, const CGraphNode* parent, bool created)
{
    // A node without a parent is not queued here. A parent beyond the level limit still counts as
    // open when it is an orphan candidate of the current pass.
    const bool parentOpen = parent && (within_level_limit(parent) || parent->is_orphan_candidate(m_nOrphanPass));
    // claim_queue_place stands last because it marks the node; a node refused by the earlier tests
    // stays free for a later claim.
    const bool queue = node->status != CGraphNode::kDone && parentOpen && claim_queue_place(node);
    if (!queue && created)
        RuntimeTrace(kQueueCategory, "Node NOT added to unknown list:\n%s\nrequired_action = %d", node->key_text().c_str(),
                     node->status);
    return queue;
}

CGraphNode* CLinkGraph::insert_unknown_child_node(const CElement& element, CGraphNode* parent, std::int32_t postRequest)
{
    CRuntimeScope scope(kInsertionCategory, "insert_unknown_child_node");
    // Page-rule files are read before the table is locked.
    std::unique_ptr<CAssertionNodeList> rules = preload_child_rules(element);
    bool queue = false;
    CGraphNode* node = nullptr;
    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        node = insert_child_locked(element, parent, postRequest, rules, queue);
    }
    if (queue)
        push_unknown_link(node, false);
    return node;
}

// Links page to one address of its Quintor entry. A page can come here twice, from
// parse_outbound_links and from ProcessActiveEntries; the test of the inbound links below makes
// the second run add nothing.
void CLinkGraph::process_active_link(const std::string& path, const std::string& method, CGraphNode* page)
{
    CRuntimeScope scope(kInsertionCategory, "CLinkGraph::process_active_link()");
    if (!page)
        return;
    std::uint32_t cookieState = 0;
    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        cookieState = cookie_context_of(page);
    }
    CElement element(path.c_str(), nullptr, m_pSiteManager, cookieState);
    element.set_remote(1);  // the crawl fetches it through its remote procedure
    RuntimeTrace(kInsertionCategory, "Active link to be process: %s", element.path_text_of().c_str());
    if (!element.m_pURI)
        return;
    if (m_pSiteManager && m_pSiteManager->site_kind() == 2 && m_pSiteManager->local_root_of().empty())
        return;

    // A method text that contains "post" in lower case gives 1, any other 0. A node made here
    // carries the value as its post request if it is to be parsed or checked.
    const std::int32_t postRequest = method.find("post") != std::string::npos ? 1 : 0;
    // Read before the door is taken, as this touches the rule files.
    std::unique_ptr<CAssertionNodeList> rules = preload_child_rules(element);
    bool queue = false;
    CGraphNode* node = nullptr;
    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        const std::string& key = element.m_pURI->normalized();
        if (find_node(key, node)) {
            // This page is already recorded as linking to the node, so both ends exist.
            if (node->inbound_links.contains(page))
                return;
            // Both ends of the link, as for every other link of the page.
            node->inbound_links.push_front(page);
        } else if (element.same_URI_as(page->element)) {
            // The address is the page's own: the page becomes its own target and nothing is
            // inserted or queued.
            page->inbound_links.push_back(page);
            node = page;
        } else {
            // Only this branch can set queue; a node found above keeps its level and its place.
            node = insert_child_locked(element, page, postRequest, rules, queue);
            if (!node)
                return;
        }
        if (is_contained_active_kind(element.m_nKind))
            add_contained_link(page, node, std::string());
        else
            add_outbound_link(page, node);
    }
    if (queue)
        push_unknown_link(node, false);
}

// Expects the pages of the entries to be in the graph already. An entry whose page is not found is
// reported and skipped, and the rest go on.
void CLinkGraph::ProcessActiveEntries()
{
    CRuntimeScope scope(crScoping, "CLinkGraph::ProcessActiveEntries()");
    if (!m_pSiteManager)
        return;
    for (const auto& [pagePath, entry] : m_pSiteManager->quintor_entries()) {
        CGraphNode* page = nullptr;
        {
            // Held for the look-up alone, because process_active_link reads rule files before it
            // takes the door itself.
            CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
            if (!find_node(entry.key(), page))
                page = nullptr;
        }
        if (!page) {
            RuntimeError("Calling ProcessActiveEntries() on unparsed parent!\nFile: %s\nLine:: %d", __FILE_NAME__,
                         __LINE__);
            continue;
        }
        RuntimeTrace(kInsertionCategory, "Page has active content: %s", pagePath.c_str());
        for (const TQuintorPath& pair : entry.paths()) {
            RuntimeTrace(kInsertionCategory, "Active entry: %s. Transfer Method: %s.", pair.path.c_str(),
                         pair.method.c_str());
            process_active_link(pair.path, pair.method, page);
        }
    }
}

void CLinkGraph::parse_flash_links(CGraphNode* page, CParse& parser, CError& error)
{
    (void)error;
    RuntimeTrace(kFlashCategory, "parse_flash_links");
    std::unique_ptr<CFlashParser> flash;
    try {
        flash = std::make_unique<CFlashParser>();
    } catch (const std::bad_alloc&) {
        // Low memory costs the links of this movie, not the scan.
        RuntimeError("Flash parser could not be started");
        return;
    }
    flash->ParseMovie(parser.document_text());

    std::string pageUrl;
    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        // Copied under the door, since the links are filed after it is released.
        pageUrl = page->element.path_text_of();
    }
    std::string folder;
    std::string file;
    SplitUrlFolderAndFile(pageUrl, folder, file);
    // With this type a link to another page is filed as outbound, not as contained.
    const TLinkToken token {TLinkToken::kLink, std::string()};
    // The movie's folder is handed on as the base of its links, and its full address as the page
    // they were found on.
    for (const std::string& url : flash->m_urlList)
        process_raw_link(url, token, folder, pageUrl, page);
}
