/*
 * Answers repeated links from what was kept for the base's folder and leaves the others to
 * CElement::resolve_link. A caller sets the base with use_base, resolves links against it, and may
 * then ask own_http_key and key_hash about the link just resolved, which m_last carries between
 * the calls. m_folder and m_last point into m_folders, so code that empties the map must reset
 * them. A cache has no lock of its own; the Pool's mutex guards only the list of idle ones.
 */
#include "ResolvedLinkCache.h"

#include "GraphNode.h"  // the symbol table's entries own their nodes
#include "SymbolTable.h"
#include "UriFactory.h"
#include "UriText.h"
#include "VarloRunTime.h"

#include <algorithm>

namespace {

// Whether resolving link reads of its base only the folder part: a link with a path, a
// scheme or a host of its own ("//" with an empty host reads the whole base).
bool readsOnlyFolder(std::string_view link)
{
    return !link.empty() && link[0] != '?' && link[0] != '#' && !link.starts_with("//");
}

}  // namespace

CResolvedLinkCache::CResolvedLinkCache(std::size_t capacity) : m_capacity(capacity) {}

void CResolvedLinkCache::use_base(const CElement::LinkBase& base)
{
    // Reset first, so that each early return below leaves the links of this base unkept.
    m_folder = nullptr;
    m_last = nullptr;
    if (m_resting > 0)
        return;
    if (m_probed >= kProbeLinks) {
        // At 512 links looked at, 127 served starts a rest (127 * 4 = 508) and 128 does not. The
        // probe is judged only when a base is set, so it may have run past 512 by then.
        if (m_served * kServedShare < m_probed) {
            m_resting = m_nextRest;
            m_nextRest = std::min(m_nextRest * 2, kLongestRest);
            m_folders.clear();
            m_size = 0;
        } else {
            m_nextRest = kFirstRest;
        }
        m_probed = m_served = 0;
        if (m_resting > 0)
            return;
    }
    // Resolution traces each link.
    if (RuntimeWouldReport(rlStamped, crGeneral3) || RuntimeWouldReport(rlStamped, crG27))
        return;
    const std::string& text = base.base;
    if (text.find('\\') != std::string::npos)
        return;
    uri_text::Spans spans;
    try {
        uri_text::split(text, spans);
    } catch (...) {
        return;  // each link fails on it and reports so
    }
    const std::string_view path = spans.part[uri_text::kPath];
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return;
    const std::size_t folderEnd = static_cast<std::size_t>(path.data() - text.data()) + slash + 1;
    m_folderKey.assign(text, 0, folderEnd);
    m_folderKey += '\n';
    m_folderKey.append(base.siteRoot);
    enter_folder();
}

void CResolvedLinkCache::enter_folder()
{
    // Folders count as items too: at a capacity of 512, one folder with 511 links is full. Map
    // elements keep their place when the table grows, so only this clearing makes the pointers
    // stale.
    if (m_size >= m_capacity) {
        m_folders.clear();
        m_size = 0;
        m_last = nullptr;
    }
    const auto [folder, added] = m_folders.try_emplace(m_folderKey);
    m_size += added ? 1 : 0;
    m_folder = &folder->second;
}

std::optional<CElement::ResolvedLink> CResolvedLinkCache::resolve(const std::string& rawLink,
                                                                  const CElement::LinkBase& base)
{
    m_last = nullptr;
    if (m_resting > 0)
        --m_resting;
    if (!m_folder || !readsOnlyFolder(rawLink))
        return CElement::resolve_link(rawLink.c_str(), base);
    ++m_probed;
    if (const auto known = m_folder->find(rawLink); known != m_folder->end()) {
        ++m_served;
        m_last = &known->second;
        return CElement::ResolvedLink {rawLink, known->second.absolute};
    }
    std::optional<CElement::ResolvedLink> link = CElement::resolve_link(rawLink.c_str(), base);
    // A hit returns the raw link as its cleaned text, so a link that clean-up changed can't be
    // kept.
    if (!link || link->cleaned != rawLink)
        return link;
    // Clearing destroys the current folder's links as well; enter_folder makes the folder anew
    // from m_folderKey, and m_folder is valid again for the insertion.
    if (m_size >= m_capacity)
        enter_folder();
    m_last = &m_folder->try_emplace(rawLink, Known {link->absolute}).first->second;
    ++m_size;
    return link;
}

bool CResolvedLinkCache::own_http_key(const std::string& absolute, bool lowerCase)
{
    // A text other than the one resolved last is worked out afresh and not kept, so it can't spoil
    // the stored answer.
    if (!m_last || m_last->absolute != absolute)
        return isOwnHttpKey(absolute, lowerCase);
    std::int8_t& ownKey = m_last->ownKey[lowerCase ? 1 : 0];
    if (ownKey < 0)
        ownKey = isOwnHttpKey(absolute, lowerCase) ? 1 : 0;
    return ownKey != 0;
}

std::size_t CResolvedLinkCache::key_hash(const std::string& absolute)
{
    if (!m_last || m_last->absolute != absolute)
        return CSymbolTable::hash_of(absolute);
    if (!m_last->keyHash)
        m_last->keyHash = CSymbolTable::hash_of(absolute);
    return *m_last->keyHash;
}

CResolvedLinkCache::Pool::Lease CResolvedLinkCache::Pool::take()
{
    std::unique_ptr<CResolvedLinkCache> cache;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_idle.empty()) {
            // The cache given back last goes out first, with its kept links and its probe and rest
            // counts as they were.
            cache = std::move(m_idle.back());
            m_idle.pop_back();
        }
    }
    if (!cache)
        cache = std::make_unique<CResolvedLinkCache>();
    return Lease(*this, std::move(cache));
}

void CResolvedLinkCache::Pool::give_back(std::unique_ptr<CResolvedLinkCache> cache)
{
    if (!cache)
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_idle.push_back(std::move(cache));
}
