#include "FragmentTargets.h"

#include "ElementKinds.h"
#include "SiteManagerServices.h"
#include "SymbolTable.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"

#include <algorithm>

namespace {

// A fragment that a URI keeps as written but for capitals: a blank becomes "%20" under
// agent rules, a backslash a slash, a second "#" divides the text otherwise.
bool keptAsWritten(std::string_view fragment)
{
    return std::none_of(fragment.begin(), fragment.end(), [](char c) { return c == '#' || c == ' ' || c == '\\'; });
}

bool hasCapital(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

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

std::optional<CFragmentTargets::Split> CFragmentTargets::split(const CElement::ResolvedLink& link) const
{
    const std::size_t absoluteHash = link.absolute.find('#');
    const std::size_t cleanedHash = link.cleaned.find('#');
    if (absoluteHash == std::string::npos || cleanedHash == std::string::npos)
        return std::nullopt;
    Split split;
    split.absolutePage = std::string_view(link.absolute).substr(0, absoluteHash);
    split.cleanedPage = std::string_view(link.cleaned).substr(0, cleanedHash);
    split.fragment = std::string_view(link.absolute).substr(absoluteHash + 1);
    if (split.fragment.empty() || std::string_view(link.cleaned).substr(cleanedHash + 1) != split.fragment ||
        !keptAsWritten(split.fragment) || (hasCapital(split.fragment) && !agent_keeps_capitals()))
        return std::nullopt;
    // The page parts decide, with the rest of the texts, what the URI makes of them; a
    // backslash in either is made a slash in one and not always in the other.
    if (split.absolutePage.find('\\') != std::string_view::npos || split.cleanedPage.find('\\') != std::string_view::npos)
        return std::nullopt;
    return split;
}

std::optional<CElement::ResolvedLink> CFragmentTargets::resolve(const std::string& rawLink, const CElement::LinkBase& base)
{
    // One "#" with a name after it, in a link that clean-up leaves as it is: resolution
    // carries the name over as written.
    const std::size_t hash = rawLink.find('#');
    if (hash == std::string::npos || hash + 1 == rawLink.size() || rawLink.find('#', hash + 1) != std::string::npos)
        return CElement::resolve_link(rawLink.c_str(), base);
    std::string cleaned = rawLink;
    cleanupUri(cleaned);
    if (cleaned != rawLink)
        return CElement::resolve_link(rawLink.c_str(), base);
    const std::string_view page = std::string_view(rawLink).substr(0, hash);
    const std::string_view fragment = std::string_view(rawLink).substr(hash);  // with its "#"
    const auto known = m_pages.find(std::string(page));
    if (known != m_pages.end()) {
        CElement::ResolvedLink link;
        link.cleaned = std::move(cleaned);
        link.absolute.reserve(known->second.size() + fragment.size());
        link.absolute.append(known->second).append(fragment);
        return link;
    }
    std::optional<CElement::ResolvedLink> link = CElement::resolve_link(rawLink.c_str(), base);
    if (link && link->absolute.ends_with(fragment) &&
        link->absolute.find('#') == link->absolute.size() - fragment.size())
        m_pages.emplace(page, link->absolute.substr(0, link->absolute.size() - fragment.size()));
    return link;
}

std::string CFragmentTargets::key_of(const Split& split)
{
    std::string key;
    key.reserve(split.absolutePage.size() + split.cleanedPage.size() + 1);
    key.append(split.absolutePage).append(1, '\0').append(split.cleanedPage);
    return key;
}

const CFragmentTargets::Target* CFragmentTargets::find(const Split& split) const
{
    const auto found = m_targets.find(key_of(split));
    return found == m_targets.end() ? nullptr : &found->second;
}

const CFragmentTargets::Target& CFragmentTargets::add(const Split& split, const CElement& element)
{
    Target& target = m_targets[key_of(split)];
    target = Target {};
    const CUri* uri = element.m_pURI.get();
    if (!uri || element.m_bExternal != 0 || element.m_nKind == kElementPdf || uri->fragment() != split.fragment)
        return target;
    if (uri->kind != kUriKindHttp && uri->kind != kUriKindFile && uri->kind != kUriKindFtp)
        return target;
    const std::string_view original = uri->original();
    const std::size_t hash = original.find('#');
    if (hash == std::string_view::npos) {
        target.urlHead.assign(original);
    } else if (original.substr(hash + 1) == split.fragment) {
        target.urlHead.assign(original.substr(0, hash + 1));
        target.urlHasFragment = true;
    } else {
        return target;
    }
    target.keyHash = CSymbolTable::hash_of(uri->normalized());
    target.element = &element;
    return target;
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
