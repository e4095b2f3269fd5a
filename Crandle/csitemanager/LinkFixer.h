#pragma once

// The rewriting of the links to one address inside the files of a local site: every link of
// a page that resolves to the old address is replaced by a link to the new one, written
// relative to the page's folder (or to its BASE). A new address that is relative names a
// place relative to each page. Its query and fragment are kept (a replaced link keeps its
// own fragment when the new address has none), and it is written escaped for the quotes of
// its attribute. Links resolve as the crawl resolves them,
// so a link is replaced exactly when the site map files it under the old address.
//
// Only the characters of a replaced link change; every other byte of the page is written
// back as it was (the parser's token limits and tab handling do not reach the file). A page
// file is written only on a local site and only below the site's root (symbolic links
// resolved): through a temporary file in the page's folder renamed over the page, so a
// failing write leaves the page as it was.

#include "Error.h"

#include <string>
#include <string_view>

class CGraphNode;
class CSiteManager;

class CLinkFixer {
public:
    // selected: the old address (a URL or key, with or without "#fragment"); fixed: the new
    // link, a URL or key (a fragment of it is kept in the new link).
    CLinkFixer(CSiteManager& manager, std::string_view selected, std::string_view fixed);

    // The key of the selected address without its fragment, the fragment (empty when the
    // address has none), and whether it had a "#".
    const std::string& selected_key() const { return m_selectedKey; }
    const std::string& selected_fragment() const { return m_fragment; }
    bool selects_anchor() const { return m_bAnchor; }
    // The new link's target (without query and fragment) for a page at pageAddress, and
    // its key as the site map keys it (with the query): a relative new link is resolved
    // against the page.
    std::string fixed_address_for(const std::string& pageAddress) const;
    std::string fixed_key_for(const std::string& pageAddress) const;

    // Rewrites the file of page; the number of links replaced. On failure error holds the
    // reason ("CTransaction", "replace", the file's path) and the file is unchanged. A page
    // without any matching link is written back unchanged.
    int fix_page(const CGraphNode& page, CError& error);

    // The rewriting of a page's text alone: pageAddress is the page's address (links
    // resolve against its folder until a BASE tag says otherwise). The number of links
    // replaced; error is set only for a META refresh whose content fails to parse with
    // anything but a syntax error (text then unchanged).
    int rewrite(std::string& text, const std::string& pageAddress, CError& error) const;

private:
    // The text that replaces the link value on a page whose links resolve against
    // baseFolder: the new link relative to it, with the query and fragment to keep.
    std::string replacement_for(const std::string& value, const std::string& pageAddress,
                                const std::string& baseFolder) const;
    // Whether a link found on the page, resolved against base as the crawl resolves it,
    // names the selected address (with a fragment: that fragment too).
    bool resolves_to_selected(const std::string& link, const std::string& base) const;

    CSiteManager& m_manager;
    std::string m_selected;
    std::string m_fixed;
    std::string m_selectedKey;
    std::string m_fragment;
    bool m_bAnchor = false;
    bool m_bCaseSensitive = false;
};
