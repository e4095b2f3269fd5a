#include "FragmentTargets.h"

#include "ElementKinds.h"
#include "ResolvedLinkCache.h"
#include "SiteManagerServices.h"
#include "SymbolTable.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// What a fragment's bytes tell of how an element keeps it: a blank becomes "%20" under agent
// rules, a backslash a slash, and after a slash the folder of a local link, which may be
// resolved to another, ends in it; a capital is kept or lowered by the agent rules.
constexpr std::uint8_t kChangedByElement = 1;
constexpr std::uint8_t kCapital = 2;
constexpr std::array<std::uint8_t, 256> kFragmentBytes = [] {
    std::array<std::uint8_t, 256> bytes {};
    for (const char c : {' ', '\\', '/'})
        bytes[static_cast<unsigned char>(c)] = kChangedByElement;
    for (char c = 'A'; c <= 'Z'; ++c)
        bytes[static_cast<unsigned char>(c)] = kCapital;
    return bytes;
}();

// The kinds of byte fragment holds (it is asked for most links of an index page), sixteen
// bytes at a time where SSE2 is at hand; the last sixteen bytes may overlap the ones before.
std::uint8_t bytesOf(std::string_view fragment)
{
    std::uint8_t seen = 0;
#if defined(__SSE2__)
    if (fragment.size() >= 16) {
        __m128i changed = _mm_setzero_si128();
        __m128i capital = _mm_setzero_si128();
        const auto look = [&](std::size_t at) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fragment.data() + at));
            changed |= _mm_cmpeq_epi8(block, _mm_set1_epi8(' ')) | _mm_cmpeq_epi8(block, _mm_set1_epi8('\\')) |
                       _mm_cmpeq_epi8(block, _mm_set1_epi8('/'));
            // Bytes above 127 compare as negative, below 'A'.
            capital |= _mm_cmpgt_epi8(block, _mm_set1_epi8('A' - 1)) & _mm_cmplt_epi8(block, _mm_set1_epi8('Z' + 1));
        };
        for (std::size_t at = 0; at + 16 <= fragment.size(); at += 16)
            look(at);
        if (fragment.size() % 16 != 0)
            look(fragment.size() - 16);
        seen |= _mm_movemask_epi8(changed) != 0 ? kChangedByElement : 0;
        seen |= _mm_movemask_epi8(capital) != 0 ? kCapital : 0;
        return seen;
    }
#endif
    for (const char c : fragment)
        seen |= kFragmentBytes[static_cast<unsigned char>(c)];
    return seen;
}

}  // namespace

CFragmentTargets::CFragmentTargets(const ISiteManagerServices* site, CResolvedLinkCache* links)
    : m_site(site), m_links(links)
{
    m_runs.emplace_back();
}

bool CFragmentTargets::agent_keeps_capitals() const
{
    if (!m_agentKeepsCapitals) {
        bool keeps = true;
        if (m_site && m_site->has_xml_parameters()) {
            // Each kind of address a link into a page can have, with the rules elements apply.
            for (const char* probe : {"http://host/a#A", "file:///a#A", "ftp://host/a#A"}) {
                const std::unique_ptr<CUri> uri = createURIObject(std::string(probe), probe, false, false, 0);
                if (uri)
                    uri->applyAgentRules(m_site->agent());
                keeps = keeps && uri && uri->fragment() == "A";
            }
        }
        m_agentKeepsCapitals = keeps;
    }
    return *m_agentKeepsCapitals;
}

std::optional<CElement::ResolvedLink> CFragmentTargets::resolve(const std::string& rawLink,
                                                                const CElement::LinkBase& base, Page*& page)
{
    page = nullptr;
    const std::size_t hash = rawLink.find('#');
    if (hash == std::string::npos || hash + 1 == rawLink.size() || rawLink.find('#', hash + 1) != std::string::npos)
        return resolve_alone(rawLink, base);
    const std::string_view pagePart = std::string_view(rawLink).substr(0, hash);
    const std::string_view fragment = std::string_view(rawLink).substr(hash);  // with its "#"
    PageMap& pages = m_runs.back();
    if (const auto known = pages.find(pagePart); known != pages.end()) {
        CElement::ResolvedLink link;
        // Clean-up keeps a text without a byte it acts on as it is: most links are told so
        // by their fragment alone, their page part being the first link's.
        if (known->second.partKeptByCleanup && !cleanupMayChange(fragment)) {
            link.cleaned = rawLink;
        } else {
            std::string cleaned = rawLink;
            cleanupUri(cleaned);
            if (cleaned != rawLink)
                return resolve_alone(rawLink, base);
            link.cleaned = std::move(cleaned);
        }
        page = &known->second;
        link.absolute.reserve(page->absolute.size() + fragment.size());
        link.absolute.append(page->absolute).append(fragment);
        return link;
    }
    std::optional<CElement::ResolvedLink> link = resolve_alone(rawLink, base);
    // A backslash in either page part is made a slash in one and not always in the other.
    if (!link || link->cleaned != rawLink || !link->absolute.ends_with(fragment) ||
        link->absolute.find('#') != link->absolute.size() - fragment.size() ||
        pagePart.find('\\') != std::string_view::npos || link->absolute.find('\\') != std::string::npos)
        return link;
    page = &pages.try_emplace(pagePart).first->second;
    page->partKeptByCleanup = !cleanupMayChange(pagePart);
    page->absolute.assign(link->absolute, 0, link->absolute.size() - fragment.size());
    return link;
}

std::optional<CElement::ResolvedLink> CFragmentTargets::resolve_alone(const std::string& rawLink,
                                                                      const CElement::LinkBase& base)
{
    return m_links ? m_links->resolve(rawLink, base) : CElement::resolve_link(rawLink.c_str(), base);
}

void CFragmentTargets::forget_pages()
{
    if (!m_runs.back().empty())
        m_runs.emplace_back();
}

std::string_view CFragmentTargets::fragment_of(const std::string& rawLink, const CElement::ResolvedLink& link)
{
    const std::string_view raw = std::string_view(rawLink).substr(rawLink.find('#') + 1);
    const std::string_view absolute = link.absolute;
    if (raw.size() >= absolute.size() || !absolute.ends_with(raw) || absolute[absolute.size() - raw.size() - 1] != '#')
        return {};
    return absolute.substr(absolute.size() - raw.size());
}

bool CFragmentTargets::kept_as_written(std::string_view fragment) const
{
    const std::uint8_t seen = bytesOf(fragment);
    return (seen & kChangedByElement) == 0 && ((seen & kCapital) == 0 || agent_keeps_capitals());
}

const CFragmentTargets::Target* CFragmentTargets::target_for(Page* page, std::string_view fragment) const
{
    if (!page || !page->first || !kept_as_written(fragment))
        return nullptr;
    if (!page->examined)
        examine(*page);
    return page->target.element ? &page->target : nullptr;
}

void CFragmentTargets::add(Page& page, std::string_view fragment, const CElement& element)
{
    page.added = true;
    page.first = &element;
    page.firstFragment = fragment;
}

void CFragmentTargets::examine(Page& page) const
{
    page.examined = true;
    const CElement& element = *page.first;
    const std::string_view fragment = page.firstFragment;
    Target& target = page.target;
    const CUri* uri = element.m_pURI.get();
    if (!uri || element.m_bExternal != 0 || element.m_nKind == kElementPdf || uri->fragment() != fragment)
        return;
    if (uri->kind != kUriKindHttp && uri->kind != kUriKindFile && uri->kind != kUriKindFtp)
        return;
    if (!kept_as_written(fragment))
        return;
    const std::string_view original = uri->original();
    const std::size_t hash = original.find('#');
    if (hash == std::string_view::npos) {
        target.urlHead.assign(original);
    } else if (original.substr(hash + 1) == fragment) {
        target.urlHead.assign(original.substr(0, hash + 1));
        target.urlHasFragment = true;
    } else {
        return;
    }
    target.keyHash = CSymbolTable::hash_of(uri->normalized());
    target.element = &element;
}

std::string CFragmentTargets::url_of(const Target& target, std::string_view fragment)
{
    if (!target.urlHasFragment)
        return target.urlHead;
    std::string url;
    url.reserve(target.urlHead.size() + fragment.size());
    url.append(target.urlHead).append(fragment);
    return url;
}

std::string_view CFragmentTargets::url_of(const Target& target, std::string_view fragment, std::string_view text,
                                          std::string& room)
{
    const std::size_t size = target.urlHead.size() + (target.urlHasFragment ? fragment.size() : 0);
    if (text.size() >= size) {
        const std::string_view end = text.substr(text.size() - size);
        if (end.starts_with(target.urlHead) && (!target.urlHasFragment || end.ends_with(fragment)))
            return end;
    }
    room = url_of(target, fragment);
    return room;
}
