/*
 * Collects the texts that may name a page once, in the constructor, and then answers each
 * ownership question by comparing a rule's service path with that list.
 */
#include "WebServicePage.h"

#include "Element.h"
#include "Uri.h"
#include "UrlText.h"

namespace {

std::string_view WithoutFileScheme(std::string_view text)
{
    if (StartsWithNoCase(text, "file://"))
        text.remove_prefix(7);
    return text;
}

}  // namespace

std::string NameBelowSiteRoot(std::string_view address, std::string_view siteRoot)
{
    const std::string_view name = WithoutFileScheme(address);
    std::string prefix(WithoutFileScheme(siteRoot));
    // Without this return an empty root would become the prefix "/" below and take the leading
    // slash off absolute paths.
    if (prefix.empty())
        return std::string(name);
    if (prefix.back() != '/')
        prefix += '/';
    return std::string(name.starts_with(prefix) ? name.substr(prefix.size()) : name);
}

WebServicePage::WebServicePage(CElement& page, std::string_view siteRoot)
{
    page.fix_uri();
    const CUri* uri = page.uri();
    // With no names collected, the page owns no rule.
    if (!uri)
        return;
    std::string url;
    page.URL_of(url);
    std::string path = uri->query().empty() ? std::string(uri->path()) : std::string();
    std::string full = page.path_text_of();
    std::string urlBelowRoot = NameBelowSiteRoot(url, siteRoot);
    std::string fullBelowRoot = NameBelowSiteRoot(full, siteRoot);
    // Both names below the root are made before this loop moves url and full away.
    for (std::string* name : {&url, &path, &full, &urlBelowRoot, &fullBelowRoot})
        if (!name->empty())
            m_names.push_back(std::move(*name));
}

bool WebServicePage::Owns(const CWebServiceAssertion& rule) const
{
    if (rule.m_sService.empty())
        return false;
    for (const std::string& name : m_names)
        if (rule.m_sService == name)
            return true;
    return false;
}

std::vector<const CWebServiceAssertion*> WebServicePage::RulesOf(const WebServiceAssertionList& rules) const
{
    std::vector<const CWebServiceAssertion*> owned;
    for (const auto& rule : rules.rules())
        if (rule && Owns(*rule))
            owned.push_back(rule.get());
    // The pointers are borrowed: they are valid only while the list keeps its rules.
    return owned;
}
