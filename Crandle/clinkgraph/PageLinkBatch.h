#pragma once

// The raw links of one page as its parser hands them on, kept in the page's order until
// they are filed together (CLinkGraph::file_page_links).
//
// The links lie in parts of a fixed size rather than in one growing array: an index page of
// tens of thousands of links would otherwise, while the array doubles, hold its links twice
// and leave up to half of the final array unused (megabytes for each worker that parses
// such a page). A part, once made, stays where it is.

#include "LinkToken.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct TPendingLink {
    std::string link;  // as written on the page
    TLinkToken token;
    std::string base;  // the page's base address when the link was read; empty for none
};

class CPageLinkBatch {
public:
    // Links a part holds: a part (3.3 KiB) is one of the allocator's small blocks, which
    // each thread keeps at hand.
    static constexpr std::size_t kPartLinks = 32;

    void add(std::string link, TLinkToken token, std::string base)
    {
        const std::size_t inPart = m_size % kPartLinks;
        if (inPart == 0 && m_size / kPartLinks == m_parts.size())
            m_parts.push_back(std::make_unique<TPendingLink[]>(kPartLinks));
        m_parts[m_size / kPartLinks][inPart] = TPendingLink {std::move(link), std::move(token), std::move(base)};
        ++m_size;
    }
    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    const TPendingLink& operator[](std::size_t index) const { return m_parts[index / kPartLinks][index % kPartLinks]; }
    // Empties the batch. The first part is kept for the next links (a page with page rules
    // files its links after each tag); the others, which only long pages fill, go.
    void clear()
    {
        if (m_parts.size() > 1)
            m_parts.resize(1);
        if (!m_parts.empty()) {
            for (std::size_t i = 0; i < std::min(m_size, kPartLinks); ++i)
                m_parts.front()[i] = TPendingLink();
        }
        m_size = 0;
    }

private:
    std::vector<std::unique_ptr<TPendingLink[]>> m_parts;
    std::size_t m_size = 0;
};
