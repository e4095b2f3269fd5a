#pragma once

// The pages a batch's links with a fragment lead into ("page.html#name"). An index page
// links to thousands of places in a few hundred pages: the element of each such page is
// built (its URI parsed, the link classified) for the first link into it only. A later link
// into the same page, written the same way up to its fragment, gives what its own element
// would give from that element and its own fragment: the same key, address and kind, its
// fragment as the anchor's name, the element's original text with its fragment in place of
// the first one's.

#include "Element.h"

class ISiteManagerServices;

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class CFragmentTargets {
public:
    // A resolved link cut at its fragment: the cleaned link and its absolute text each hold
    // one "#", followed by the same fragment.
    struct Split {
        std::string_view cleanedPage;   // the cleaned link up to its "#"
        std::string_view absolutePage;  // the absolute text up to its "#"
        std::string_view fragment;      // not empty
    };
    // The page a link leads into, with what its later links share of its element.
    struct Target {
        const CElement* element = nullptr;  // null: its links build elements of their own
        std::string urlHead;                // the original text up to its fragment
        bool urlHasFragment = false;        // the original text ends with "#" and the fragment
        std::size_t keyHash = 0;            // the symbol-table hash of the element's key
    };

    // The elements are made for site, whose agent rules apply to their URIs.
    explicit CFragmentTargets(const ISiteManagerServices* site) : m_site(site) {}

    // CElement::resolve_link of a raw link of the page base was made for. A link "page#name"
    // that no clean-up changes resolves as the earlier link of its page part did, followed
    // by "#name": the page part is resolved once. forget_pages is called when the links
    // that follow are resolved against another base.
    std::optional<CElement::ResolvedLink> resolve(const std::string& rawLink, const CElement::LinkBase& base);
    void forget_pages() { m_pages.clear(); }

    // The link cut at its fragment when a later one may share the element of an earlier one:
    // a fragment that no step of element making changes (no "#", blank or backslash, no
    // capital where the agent rules lower them), and a link that holds one "#" written as in
    // its absolute text.
    std::optional<Split> split(const CElement::ResolvedLink& link) const;
    // The target of an earlier link of the same page part; null when none was added.
    const Target* find(const Split& split) const;
    // Adds the target of a link whose element was built. element (which must outlive this
    // object) serves later links when it kept the link's fragment as its own, leads into a
    // page of the site and gives the anchor's name to its link; else they build their own.
    const Target& add(const Split& split, const CElement& element);
    // The original text of the element a link with fragment into target would have.
    static std::string url_of(const Target& target, std::string_view fragment);

private:
    static std::string key_of(const Split& split);
    // Whether the site's agent rules keep a fragment's capitals (tried once, on the first
    // fragment with one).
    bool agent_keeps_capitals() const;

    const ISiteManagerServices* m_site;
    mutable std::optional<bool> m_agentKeepsCapitals;
    std::unordered_map<std::string, Target> m_targets;
    // The absolute texts of the page parts resolved against the current base, by the page
    // part as written.
    std::unordered_map<std::string, std::string> m_pages;
};
