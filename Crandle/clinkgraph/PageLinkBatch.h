#pragma once

// The raw links of one page as its parser hands them on, kept in the page's order until
// they are filed together (CLinkGraph::file_page_links).

#include "LinkToken.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct TPendingLink {
    TPendingLink(const std::string& link, TLinkToken token, const std::string& base)
        : link(link), token(std::move(token)), base(base)
    {
    }
    std::string link;  // as written on the page
    TLinkToken token;
    std::string base;  // the page's base address when the link was read; empty for none
};

class CPageLinkBatch {
public:
    // The link and base are copied straight into the batch's entry.
    void add(const std::string& link, TLinkToken token, const std::string& base)
    {
        m_links.emplace_back(link, std::move(token), base);
    }
    bool empty() const { return m_links.empty(); }
    std::size_t size() const { return m_links.size(); }
    const TPendingLink& operator[](std::size_t index) const { return m_links[index]; }
    // Empties the batch, keeping its room for the next links.
    void clear() { m_links.clear(); }

private:
    std::vector<TPendingLink> m_links;
};
