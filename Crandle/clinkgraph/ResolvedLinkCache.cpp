#include "ResolvedLinkCache.h"

#include "UriText.h"
#include "VarloRunTime.h"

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
    m_folder = nullptr;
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
    if (m_size >= m_capacity) {
        m_folders.clear();
        m_size = 0;
    }
    const auto [folder, added] = m_folders.try_emplace(m_folderKey);
    m_size += added ? 1 : 0;
    m_folder = &folder->second;
}

std::optional<CElement::ResolvedLink> CResolvedLinkCache::resolve(const std::string& rawLink,
                                                                  const CElement::LinkBase& base)
{
    if (!m_folder || !readsOnlyFolder(rawLink))
        return CElement::resolve_link(rawLink.c_str(), base);
    if (const auto known = m_folder->find(rawLink); known != m_folder->end())
        return CElement::ResolvedLink {rawLink, known->second};
    std::optional<CElement::ResolvedLink> link = CElement::resolve_link(rawLink.c_str(), base);
    if (!link || link->cleaned != rawLink)
        return link;
    if (m_size >= m_capacity)
        enter_folder();
    m_folder->emplace(rawLink, link->absolute);
    ++m_size;
    return link;
}

CResolvedLinkCache::Pool::Lease CResolvedLinkCache::Pool::take()
{
    std::unique_ptr<CResolvedLinkCache> cache;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_idle.empty()) {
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
