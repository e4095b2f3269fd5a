// Filing a page's raw links as one batch. Resolving a link and building its element need no
// graph state, so all of them are resolved, and the elements of links that are not their
// own key built, before the table is locked. They are then filed in the page's order: a run
// of links to the page itself, to anchors or to nodes the table already holds (most links of
// a crawled site) is filed in one hold of "symbol_table_door" instead of one hold per link;
// the hold is let go before a link that makes a node (its page rules are read and the node
// is built outside the lock, which is then taken once to file it). What the look-ups of the
// links read is fetched ahead in a window of bounded size that moves with the filing, so a
// page of many links that each make a node costs the same per link as a short one. A stop
// of the scan ends the filing of a page between two links (the page is then parsed again).

#include "LinkGraph.h"

#include "FragmentTargets.h"
#include "LocalLinkFolders.h"
#include "ResolvedLinkCache.h"
#include "RuntimeScope.h"
#include "SiteFileChecks.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t kInsertionCategory = crG21;     // 0x100000
constexpr std::uint32_t kLinkCategory = crGeneral2;      // 0x4
constexpr std::uint32_t kWarningCategory = crHeavyLoop;  // 0x40
// How many links ahead of the one being filed their look-ups are fetched.
constexpr std::size_t kPrefetchWindow = 256;
// How many links are resolved or filed between two looks at whether the scan stops.
constexpr std::size_t kStopCheckInterval = 1024;
// The links from which a page's links with a fragment share page parts (CFragmentTargets):
// a short page rarely links twice into one page, and the table would cost more than it saves.
constexpr std::size_t kFragmentSharingLinks = 16;

// How many links of a page are resolved, and their elements built, before they are filed:
// an index page of thousands of links holds the resolved texts and elements of one part of
// them at a time.
constexpr std::size_t kFilingPart = 1024;

struct TResolvedLink {
    std::optional<CElement::ResolvedLink> resolved;  // none: nothing to file
    bool byOwnKey = false;                           // may be filed without an element
    std::unique_ptr<CElement> ownElement;            // built for a link not filed by its own key
    CElement* element = nullptr;                     // ownElement, or the first link's (TFirstLink)
    // A link with a fragment into a page an earlier link of the batch leads into: filed with
    // that link's element and its own fragment (the element is built only when the page is
    // no node yet when it is filed).
    const CFragmentTargets::Target* shared = nullptr;
    std::string_view fragment;                       // of a shared link, in resolved->absolute
    std::string_view sharedUrl;                      // of a shared link: its target's original text,
    std::string sharedUrlRoom;                       // at the end of resolved->absolute or in this room
    std::size_t firstHash = 0;                       // the first of the hashes from this link on
    TLinkDraft draft;                                // its key's hash, its anchored link
};

// The first link of a batch into a page its later links with a fragment share: its element
// and the absolute text its fragment is read from stay for the whole batch, while the
// links of a part are let go after it is filed.
struct TFirstLink {
    TFirstLink(CElement::ResolvedLink&& link, ISiteManagerServices* site, std::uint32_t cookieState)
        : resolved(std::move(link)), element(resolved, site, cookieState)
    {
    }
    CElement::ResolvedLink resolved;
    CElement element;
};

// The anchored link the page filed last into each of the last 16 page parts its links
// went to, by the part's target and by whether the link names the page itself ("#name"). A
// later link of the same kind into the same part gives the same address and a URL that
// differs only in its fragment, so it takes that link's target texts in the table's hold
// instead of comparing its texts with the target's inbound links, which lie far apart in
// memory; and while the hold lasts, the node that link leads to is the one its key names.
// The parts are searched one by one, so a page whose links go to a few parts shares its
// texts however the targets happen to lie in memory.
class TAlikeAnchors {
public:
    const CAnchoredLink* find(const CFragmentTargets::Target* target, bool intoPage) const
    {
        const std::uintptr_t key = key_of(target, intoPage);
        for (const Slot& slot : m_slots)
            if (slot.key == key)
                return slot.link;
        return nullptr;
    }
    void note(const CFragmentTargets::Target* target, bool intoPage, const CAnchoredLink* link)
    {
        const std::uintptr_t key = key_of(target, intoPage);
        for (Slot& slot : m_slots) {
            if (slot.key == key) {
                slot.link = link;
                return;
            }
        }
        // A new part takes the place of the one noted longest ago.
        m_slots[m_next] = Slot {key, link};
        m_next = (m_next + 1) % m_slots.size();
    }

private:
    struct Slot {
        std::uintptr_t key = 0;
        const CAnchoredLink* link = nullptr;
    };
    // A target is at least 2-aligned: its address's low bit holds the kind.
    static std::uintptr_t key_of(const CFragmentTargets::Target* target, bool intoPage)
    {
        static_assert(alignof(CFragmentTargets::Target) >= 2);
        return reinterpret_cast<std::uintptr_t>(target) | (intoPage ? 1U : 0U);
    }
    std::array<Slot, 16> m_slots {};
    std::size_t m_next = 0;
};

}  // namespace

void CLinkGraph::file_page_links(const CPageLinkBatch& batch, const std::string& pageAddress, CGraphNode* page,
                                 std::uint32_t cookieState)
{
    if (batch.empty())
        return;
    CRuntimeScope scope(kInsertionCategory, "process_raw_link");
    // The links of the part being filed; the room is reused by the next part.
    std::vector<TResolvedLink> prepared(std::min(batch.size(), kFilingPart));
    // The first links into pages later links share (their addresses must not move).
    std::vector<std::unique_ptr<TFirstLink>> firstLinks;
    // The trace of each link is asked for once a batch.
    const bool traceLinks = RuntimeWouldReport(rlStamped, kLinkCategory);
    // The links of a page share the address they are resolved against (a page's base tag
    // gives all of them another one): it is resolved once for each run of them.
    const std::string* baseOf = nullptr;
    std::optional<CElement::LinkBase> base;
    // The symbol-table hashes of the part's links' keys, in the page's order, made before
    // the lock.
    std::vector<std::size_t> hashes;
    hashes.reserve(prepared.size());
    // The part's drafts with an anchored link, whose labels are shared before the lock.
    std::vector<TLinkDraft*> anchoredDrafts;
    // A local link names the file at its real place (symbolic links to folders resolved).
    CLocalLinkFolders localFolders(m_pSiteManager);
    // The links of the page's folder resolved by earlier pages of this thread.
    const CResolvedLinkCache::Pool::Lease resolvedLinks = m_ResolvedLinks.take();
    // The pages the links with a fragment lead into, each resolved and classified once.
    CFragmentTargets fragmentTargets(m_pSiteManager, &*resolvedLinks);
    const bool sharesFragments = batch.size() >= kFragmentSharingLinks;
    const auto stopping = [&](std::size_t i) {
        return i % kStopCheckInterval == kStopCheckInterval - 1 && m_pSiteManager && m_pSiteManager->stop_requested();
    };
    for (std::size_t partStart = 0; partStart < batch.size(); partStart += kFilingPart) {
        const std::size_t partEnd = std::min(batch.size(), partStart + kFilingPart);
        hashes.clear();
        anchoredDrafts.clear();
        // The answer is kept for a second: asked once a part, it is traced for each link.
        const bool lowOnMemory = !CheckAvailableMemory();
        for (std::size_t i = partStart; i < partEnd; ++i) {
            if (stopping(i))
                return;
            const TPendingLink& raw = batch[i];
            TResolvedLink& link = prepared[i - partStart];
            link = TResolvedLink();
            if (traceLinks)
                RuntimeTrace(kLinkCategory, "CLinkGraph::process_raw_link() Parent page: %s  Link: %s",
                             pageAddress.c_str(), raw.link.c_str());
            if (raw.link.empty()) {
                RuntimeWarning(kWarningCategory,
                               "CLinkGraph::process_raw_link() - An empty raw link was passed in the parent page was: %s ",
                               pageAddress.c_str());
                continue;
            }
            if (!page)
                continue;
            const std::string& resolveAgainst = raw.base.empty() ? pageAddress : raw.base;
            // An address that does not resolve is tried (and reported) again for each link.
            if (!base || *baseOf != resolveAgainst) {
                base = CElement::resolve_base(resolveAgainst.c_str(), m_pSiteManager);
                baseOf = &resolveAgainst;
                fragmentTargets.forget_pages();
                if (base)
                    resolvedLinks->use_base(*base);
            }
            CFragmentTargets::Page* pagePart = nullptr;
            if (base && sharesFragments)
                link.resolved = fragmentTargets.resolve(raw.link, *base, pagePart);
            else if (base)
                link.resolved = resolvedLinks->resolve(raw.link, *base);
            if (!link.resolved)
                continue;
            localFolders.resolve(link.resolved->absolute);
            if (lowOnMemory)
                RuntimeTrace(kWarningCategory, "CLinkGraph::process_raw_link() - low on memory on page: %s",
                             pageAddress.c_str());
            // An address with a fragment is never its own key.
            link.byOwnKey = link.resolved->absolute.find('#') == std::string::npos &&
                            own_key_filing_applies(raw.token, link.resolved->absolute, &*resolvedLinks);
            link.firstHash = hashes.size();
            if (link.byOwnKey) {
                link.draft.keyHash = resolvedLinks->key_hash(link.resolved->absolute);
                hashes.push_back(*link.draft.keyHash);
                continue;
            }
            std::string_view fragment =
                pagePart ? CFragmentTargets::fragment_of(raw.link, *link.resolved) : std::string_view();
            if (fragment.empty())
                pagePart = nullptr;
            if (const CFragmentTargets::Target* target = fragmentTargets.target_for(pagePart, fragment)) {
                link.shared = target;
                link.fragment = fragment;
                link.sharedUrl = CFragmentTargets::url_of(*target, fragment, link.resolved->absolute,
                                                          link.sharedUrlRoom);
                link.draft.keyHash = target->keyHash;
                link.draft.anchored = draft_anchored_link(fragment);
                anchoredDrafts.push_back(&link.draft);
                hashes.push_back(target->keyHash);
                continue;
            }
            if (pagePart && !pagePart->added) {
                // Offered to the later links into its page: kept beyond this part. Its
                // fragment ends the absolute text, which moves with it.
                TFirstLink& first = *firstLinks.emplace_back(
                    std::make_unique<TFirstLink>(std::move(*link.resolved), m_pSiteManager, cookieState));
                link.resolved.reset();
                link.element = &first.element;
                fragment = std::string_view(first.resolved.absolute).substr(first.resolved.absolute.size() - fragment.size());
                fragmentTargets.add(*pagePart, fragment, first.element);
            } else {
                link.ownElement = std::make_unique<CElement>(*link.resolved, m_pSiteManager, cookieState);
                link.element = link.ownElement.get();
            }
            if (link.element->m_pURI) {
                link.draft.keyHash = CSymbolTable::hash_of(link.element->m_pURI->normalized());
                hashes.push_back(*link.draft.keyHash);
                // A link that will be filed as an anchored link has it made here.
                const std::string_view label = anchor_label_of(*link.element);
                if (!label.empty() && (raw.link.starts_with('#') || link.element->m_bExternal == 0)) {
                    link.draft.anchored = draft_anchored_link(label);
                    anchoredDrafts.push_back(&link.draft);
                }
            }
        }
        if (!anchoredDrafts.empty())
            keep_labels(anchoredDrafts.data(), anchoredDrafts.size());

        CDoorHold hold(symbol_table_door, __FILE_NAME__, __LINE__);
        TAlikeAnchors alikeAnchors;
        // The look-ups of the links from the window's start on are being fetched up to here.
        std::size_t fetchedTo = 0;
        // Taking the hold (and going on in it) fetches the window ahead of the link, in steps
        // of at least half a window, each hash once.
        const auto take = [&](const TResolvedLink& link) {
            if (!hold.held()) {
                hold.take();
                // Other workers filed and changed links while the hold was let go: the
                // links noted before it are not looked at again.
                alikeAnchors = TAlikeAnchors();
            }
            if (link.firstHash + kPrefetchWindow / 2 < fetchedTo)
                return;
            const std::size_t from = std::max(link.firstHash, fetchedTo);
            const std::size_t to = std::min(hashes.size(), link.firstHash + kPrefetchWindow);
            if (from < to)
                prefetch_nodes(hashes.data() + from, to - from);
            fetchedTo = std::max(fetchedTo, to);
        };
        for (std::size_t i = partStart; i < partEnd; ++i) {
            if (stopping(i))
                return;
            TResolvedLink& link = prepared[i - partStart];
            if (!link.resolved && !link.element)
                continue;
            const TPendingLink& raw = batch[i];
            if (link.shared) {
                take(link);
                const bool intoPage = raw.link.starts_with('#');
                link.draft.alike = alikeAnchors.find(link.shared, intoPage);
                const CAnchoredLink* anchored = link.draft.anchored.get();
                if (file_shared_anchor(raw.link, *link.shared->element, link.fragment, link.sharedUrl, pageAddress,
                                       page, &link.draft)) {
                    alikeAnchors.note(link.shared, intoPage, anchored);
                    continue;
                }
                // Its page is no node yet: the link makes it with an element of its own.
                hold.release();
                file_resolved_link(raw.link, *link.resolved, raw.token, pageAddress, page, cookieState);
                continue;
            }
            if (link.element) {
                // Its element is built: the links to known nodes and anchors on the page are
                // filed in the hold, which is let go only for a link that makes a node.
                take(link);
                file_element_link(raw.link, *link.element, raw.token, pageAddress, page, false, &hold, &link.draft);
                continue;
            }
            if (link.byOwnKey) {
                take(link);
                if (file_link_by_own_key(raw.link, link.resolved->absolute, raw.token, page, link.draft.keyHash))
                    continue;
            }
            hold.release();
            // A link filed by its own key that got here leads to a node not yet made: the
            // look-up just done is not repeated before the node is built.
            file_resolved_link(raw.link, *link.resolved, raw.token, pageAddress, page, cookieState, link.byOwnKey);
        }
    }
}
