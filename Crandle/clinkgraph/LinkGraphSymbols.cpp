// The symbol table (plain look-up and insertion), moving a node to a new key after a
// redirection, the split of a link into page and anchor, the validation of anchored links
// at the end of a scan, the all-links-checked test, and the digest table with its removal
// list.

#include "LinkGraph.h"

#include "AnchoredLinkWalk.h"
#include "SiteManagerServices.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"
#include "UrlText.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

constexpr std::uint32_t kAnchorCategory = crHeavyLoop;  // 0x40
constexpr std::uint32_t kRemovalCategory = crG15;       // 0x4000

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A fragment names a place on the page as a browser finds it: the name as written, else the
// name percent-decoded, else (any case) "top", the top of the page.
bool pageHasFragment(const CGraphNode& page, std::string_view fragment)
{
    if (page.has_anchor(fragment))
        return true;
    // Decoding changes only a text with a '%'.
    if (fragment.find('%') == std::string_view::npos)
        return fragment.size() == 3 && StartsWithNoCase(fragment, "top");
    std::string decoded(fragment);
    percentDecode(decoded);
    if (decoded != fragment && page.has_anchor(decoded))
        return true;
    return decoded.size() == 3 && StartsWithNoCase(decoded, "top");
}

struct AnchorCheck {
    const CLinkGraph* graph = nullptr;
    std::uint32_t levelLimit = 0;
    bool trace = false;  // per-link trace lines are made only when they would be reported
};

// Sets the state of every anchored link of the page. A link whose target lies beyond the
// level limit or outside the site leaves it and the page's later links as they are.
void validatePageAnchors(const CGraphNode& page, const AnchorCheck& check)
{
    // A page's anchored links mostly run in groups into one page, whose landing page is
    // found once for the group.
    CGraphNode* lastLinked = nullptr;
    const CGraphNode* target = nullptr;
    WalkAnchoredLinks(page.out_anchors, [&](CAnchoredLink& link) {
        if (!link.m_pTargetPage)
            return true;
        if (link.m_pTargetPage != lastLinked) {
            lastLinked = link.m_pTargetPage;
            // A browser looks for the fragment on the page it ends on, past any redirect; a
            // chain of redirects that runs in a circle ends on no page.
            target = check.graph->landing_page_of(link.m_pTargetPage);
        }
        if (target &&
            (static_cast<std::uint32_t>(target->level) > check.levelLimit || target->element.m_bExternal != 0))
            return false;
        ShortText::Room room;
        const std::string_view label = link.label_text().view(room);
        // A name with blanks is compared like any other: a page may offer it as written or
        // percent-encoded.
        const std::int32_t state = target && (!target->has_checked_anchors() || pageHasFragment(*target, label))
                                       ? CAnchoredLink::kValid
                                       : CAnchoredLink::kBroken;
        link.set_state(state);
        if (check.trace) {
            const std::string text(label);
            RuntimeTrace(kAnchorCategory, "The anchor link: %s has been set to %s", text.c_str(),
                         state == CAnchoredLink::kValid ? "VALID" : "BROKEN");
        }
        return true;
    });
}

// The links that make one more validation thread worth its start (a thread costs about as
// much as a few hundred links), and the links and pages a thread claims at a time: a page
// with more links than a claim holds is a claim of its own.
constexpr std::size_t kAnchorLinksPerThread = 4096;
constexpr std::size_t kAnchorLinksPerClaim = 512;
constexpr std::size_t kAnchorPagesPerClaim = 64;

// The anchored pages of one validation, shared by the threads that validate them. The list
// holds each page once and a link hangs on its source page only, so each link is written by
// the one thread that claims its page; target pages are only read, and no crawl runs
// meanwhile. The loads of the links and their targets miss the cache nearly every time,
// which several threads overlap.
class AnchorValidation {
public:
    explicit AnchorValidation(const AnchorCheck& check) : m_check(check) {}

    // Takes the pages to validate, the pages with most links first (an index page can hold
    // a good part of a site's links: begun first, it ends with the rest), cut into claims.
    // Returns how many links they hold.
    std::size_t take_pages(std::vector<CGraphNode*> toValidate)
    {
        std::vector<std::pair<std::size_t, CGraphNode*>> sized;
        sized.reserve(toValidate.size());
        std::size_t links = 0;
        for (CGraphNode* page : toValidate) {
            sized.emplace_back(page->out_anchors.size(), page);
            links += sized.back().first;
        }
        std::sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        m_pages.clear();
        m_pages.reserve(sized.size());
        std::size_t claimLinks = 0;
        for (const auto& [size, page] : sized) {
            const std::size_t claimPages = m_pages.size() - (m_claimEnds.empty() ? 0 : m_claimEnds.back());
            if (claimPages != 0 && (claimLinks + size > kAnchorLinksPerClaim || claimPages == kAnchorPagesPerClaim)) {
                m_claimEnds.push_back(m_pages.size());
                claimLinks = 0;
            }
            m_pages.push_back(page);
            claimLinks += size;
        }
        if (!m_pages.empty())
            m_claimEnds.push_back(m_pages.size());
        return links;
    }

    // Validates claims of pages until none is left unclaimed.
    void validateClaims()
    {
        for (;;) {
            const std::size_t claim = m_nextClaim.fetch_add(1, std::memory_order_relaxed);
            if (claim >= m_claimEnds.size())
                return;
            const std::size_t first = claim == 0 ? 0 : m_claimEnds[claim - 1];
            const std::size_t last = m_claimEnds[claim];
            for (std::size_t i = first; i < last; ++i)
                validatePageAnchors(*m_pages[i], m_check);
            // Release: the states set above are seen by the thread that finds all pages done.
            if (m_donePages.fetch_add(last - first, std::memory_order_acq_rel) + (last - first) == m_pages.size()) {
                std::lock_guard lock(m_mutex);
                m_done = true;
                m_allDone.notify_all();
            }
        }
    }

    // Waits until every page is validated.
    void waitUntilDone()
    {
        if (m_donePages.load(std::memory_order_acquire) == m_pages.size())
            return;
        std::unique_lock lock(m_mutex);
        m_allDone.wait(lock, [this] { return m_done; });
    }

private:
    // Filled before any thread starts: the pages in claim order, and where each claim ends.
    std::vector<CGraphNode*> m_pages;
    std::vector<std::size_t> m_claimEnds;
    const AnchorCheck m_check;
    std::atomic<std::size_t> m_nextClaim {0};
    std::atomic<std::size_t> m_donePages {0};
    std::mutex m_mutex;
    std::condition_variable m_allDone;
    bool m_done = false;
};

bool startsWithNoCase(const std::string& text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

}  // namespace

const std::string* NodeOwnKeyText(const CGraphNode& node)
{
    const CUri* uri = node.element.m_pURI.get();
    return uri ? &uri->normalized() : nullptr;
}

bool CLinkGraph::find_node(std::string_view key, CGraphNode*& node) const
{
    return find_node(key, CSymbolTable::hash_of(key), node);
}

bool CLinkGraph::find_node(std::string_view key, std::size_t keyHash, CGraphNode*& node) const
{
    const auto found = m_SymbolTable.find(key, keyHash);
    node = found == m_SymbolTable.end() ? nullptr : found->second.get();
    return node != nullptr;
}

void CLinkGraph::prefetch_nodes(const std::size_t* hashes, std::size_t count) const
{
    // A link to a known node reads its status, level and link state and adds to the front
    // of its inbound links.
    m_SymbolTable.prefetch(hashes, count, [](CGraphNode* const* nodes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (nodes[i]) {
                PrefetchLine(&nodes[i]->status);
                PrefetchLine(&nodes[i]->element.m_nLinkState);
                PrefetchLine(&nodes[i]->inbound_links);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (nodes[i])
                nodes[i]->inbound_links.prefetch();
        }
    });
}

bool CLinkGraph::InsertIntoSymbolTable(std::string_view key, std::unique_ptr<CGraphNode>& node)
{
    if (key.empty()) {
        RuntimeWarning(kGROUP_ALL, "CLinkGraph::InsertIntoSymbolTable():\nTrying to insert node without a key()");
        return false;
    }
    // A refused node stays with the caller, who may still be using it.
    if (!node || !node->element.m_pURI)
        return false;
    return m_SymbolTable.try_emplace(key, std::move(node)).second;
}

CGraphNode* CLinkGraph::MoveNodeToKey(std::string_view oldKey, std::string_view newKey)
{
    const auto found = m_SymbolTable.find(oldKey);
    if (found == m_SymbolTable.end()) {
        const std::string key(oldKey);
        RuntimeFatal("MoveNodeToKey() failed to find node at \"%s\"", key.c_str());
        return nullptr;
    }
    CGraphNode* moved = found->second.get();
    if (oldKey == newKey)
        return moved;

    auto entry = m_SymbolTable.extract(found);
    CGraphNode* holder = nullptr;
    if (!find_node(newKey, holder)) {
        entry.key() = std::string(newKey);
        m_SymbolTable.insert(std::move(entry));
        return moved;
    }

    const std::string target(newKey);
    RuntimeError("Redirection Node already in symbol table????\nNew key = %s\nNode URI: %s", target.c_str(),
                 holder->element.m_pURI ? holder->element.m_pURI->fullOriginal().c_str() : "");
    // The caller (a crawl worker) still holds the moved node: it stays, under its old key, as
    // an alias of the node that holds the new key.
    moved->status = CGraphNode::kAlias;
    moved->set_alias_target(target);
    const std::string old(oldKey);
    holder->add_alias_key(old);
    m_SymbolTable.insert(std::move(entry));
    return holder;
}

CGraphNode* CLinkGraph::MoveNodeToUri(CGraphNode* node, const CUri& uri)
{
    const std::string newKey = uri.normalized();
    std::unique_ptr<CUri> taken = uri.clone();
    CGraphNode* moved = MoveNodeToKey(node->key_text(), newKey);
    if (moved != node)
        return moved;
    // The entry may view the key text of the address the node leaves: it is filed again once
    // the node has its new one.
    auto entry = m_SymbolTable.extract(m_SymbolTable.find(newKey));
    node->element.m_pURI = std::move(taken);
    m_SymbolTable.insert(std::move(entry));
    return node;
}

void CLinkGraph::set_node_element(CGraphNode* node, const CElement& element)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    set_node_element_locked(node, element);
}

void CLinkGraph::set_node_element_locked(CGraphNode* node, const CElement& element)
{
    const auto found = m_SymbolTable.find(node->key_text());
    if (found == m_SymbolTable.end() || found->second.get() != node) {
        // Not filed under its own key: no entry views its address.
        node->element = element;
        return;
    }
    auto entry = m_SymbolTable.extract(found);
    try {
        node->element = element;
    } catch (...) {
        // The node goes back under its key (copied now if its address is gone).
        m_SymbolTable.insert(std::move(entry));
        throw;
    }
    m_SymbolTable.insert(std::move(entry));
}

CGraphNode* CLinkGraph::landing_page_of(CGraphNode* node) const
{
    for (int hop = 0; hop <= kMaxRedirectHops; ++hop) {
        // An alias stands for the node it moved to; a page that was read (a local file) keeps
        // the address its META refresh sends the browser to. A missing page ends the chain.
        const CompactText& next = node->alias_target();
        if (next.empty() || (node->status != CGraphNode::kAlias && node->element.m_nLinkState != kLinkValid))
            return node;
        // An alias names its node by key, a refresh by its address.
        CGraphNode* found = nullptr;
        if (!find_node(next, found)) {
            const bool caseSensitive = m_pSiteManager && m_pSiteManager->case_sensitive();
            const std::unique_ptr<CUri> uri = createURIObject(next.str(), {}, !caseSensitive);
            if (!uri || !find_node(uri->normalized(), found))
                return nullptr;
        }
        // A page that reloads itself shows itself.
        if (found == node)
            return node;
        node = found;
    }
    return nullptr;
}

CGraphNode* CLinkGraph::broken_page_behind(const CAnchoredLink& link) const
{
    CGraphNode* page = link.m_pTargetPage ? landing_page_of(link.m_pTargetPage) : nullptr;
    return page && page->element.m_nLinkState == kLinkBroken ? page : nullptr;
}

bool CLinkGraph::split_anchor(const std::string& link, std::string& base, std::string& anchor)
{
    if (startsWithNoCase(link, "JavaScript"))
        return false;
    const std::size_t lastSlash = link.rfind('/');
    if (lastSlash == std::string::npos && !link.empty() && link[0] == '#') {
        anchor = link.substr(1);
        return true;
    }
    const std::size_t start = lastSlash == std::string::npos ? 0 : lastSlash;
    const std::size_t dot = link.find('.', start);
    for (std::size_t i = dot == std::string::npos ? 0 : dot + 1; i < link.size(); ++i) {
        const char c = link[i];
        if (c == '#') {
            base = link.substr(0, i);
            anchor = link.substr(i + 1);
            return true;
        }
        if (!isAsciiLetter(c) && !isAsciiDigit(c))
            return false;
    }
    return false;
}

std::size_t CLinkGraph::AnchorValidationThreads(std::size_t links, unsigned hardwareThreads)
{
    const std::size_t byWork = std::max<std::size_t>(links / kAnchorLinksPerThread, 1);
    return std::min<std::size_t>(byWork, std::max(hardwareThreads, 1u));
}

void CLinkGraph::ValidateAnchorLinks(std::uint32_t levelLimit)
{
    ValidateAnchorLinks(levelLimit, std::thread::hardware_concurrency());
}

void CLinkGraph::ValidateAnchorLinks(std::uint32_t levelLimit, unsigned hardwareThreads)
{
    AnchorCheck check;
    check.graph = this;
    check.levelLimit = levelLimit;
    check.trace = RuntimeWouldReport(rlStamped, kAnchorCategory);

    auto job = std::make_shared<AnchorValidation>(check);
    // The graph stays locked until every state is set: a reader of the graph meanwhile (a
    // crash-recovery save that stores the links) waits for them. The helpers take no lock.
    CDoorLock graphLock(symbol_table_door, __FILE_NAME__, __LINE__);
    // Each page's links are validated on their own, so the order of the pages does not
    // matter.
    const std::size_t links = job->take_pages(pages_awaiting_anchor_check());
    // This thread takes pages as well and waits only until every page is done, not for the
    // helpers to end: on a busy machine a helper may start when nothing is left, and then
    // ends without touching a page. The job stays alive until its last helper has ended.
    const std::size_t threads = AnchorValidationThreads(links, hardwareThreads);
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            std::thread([job] { job->validateClaims(); }).detach();
        } catch (const std::system_error& e) {
            // The threads there are (this one at least) take the pages left.
            RuntimeWarning(kAnchorCategory, "Anchor validation goes on with %zu threads: %s", i, e.what());
            break;
        }
    }
    job->validateClaims();
    job->waitUntilDone();
    RuntimeTrace(kAnchorCategory, "CLinkGraph::ValidateAnchorLinks()");
}

bool CLinkGraph::all_links_checked()
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    const auto awaitsChecking = [](const CGraphNode* node) {
        if (node->status == CGraphNode::kImageMap || node->status == CGraphNode::kWordDocument)
            return true;
        return node->status == CGraphNode::kParsePage && node->element.m_bExternal == 0;
    };
    for (const auto& [key, node] : m_SymbolTable) {
        for (const CGraphNode::NodeList* list : CGraphNode::ListsToRead {&node->outbound_links, &node->frames(), &node->contained_links}) {
            if (std::any_of(list->begin(), list->end(), awaitsChecking))
                return false;
        }
    }
    return true;
}

bool CLinkGraph::register_digest(CGraphNode* node)
{
    CDoorLock lock(md5door, __FILE_NAME__, __LINE__);
    if (!m_DigestTable.try_emplace(node->md5key, node).second)
        return false;
    m_DigestOfNode[node] = node->md5key;
    return true;
}

CGraphNode* CLinkGraph::find_digest_node(const std::string& digest)
{
    CDoorLock lock(md5door, __FILE_NAME__, __LINE__);
    const auto found = m_DigestTable.find(digest);
    return found == m_DigestTable.end() ? nullptr : found->second;
}

bool CLinkGraph::markNodesForRemoval(const std::string& digest, const std::string& key)
{
    CDoorLock lock(md5door, __FILE_NAME__, __LINE__);
    bool result = true;
    if (!digest.empty()) {
        const auto found = m_DigestTable.find(digest);
        if (found == m_DigestTable.end()) {
            RuntimeError("markNodesForRemoval() failed to find node through hash.");
            result = false;
        } else {
            m_DigestOfNode.erase(found->second);
            m_DigestTable.erase(found);
        }
    }
    m_NodesToRemove.push_back(key);
    return result;
}

void CLinkGraph::removeNodesMarkedForRemoval()
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    // The list is taken whole under its own lock, so that no two of the inner locks nest.
    std::vector<std::string> keys;
    {
        CDoorLock digests(md5door, __FILE_NAME__, __LINE__);
        keys.swap(m_NodesToRemove);
    }
    RuntimeTrace(kRemovalCategory, "removeNodesMarkedForRemoval(): LockVirtualHierarchy()");
    for (const std::string& key : keys) {
        CGraphNode* node = nullptr;
        if (find_node(key, node))
            forget_in_hierarchy(node);
    }
    RuntimeTrace(kRemovalCategory, "removeNodesMarkedForRemoval(): ReleaseVirtualHierarchy()");
}
