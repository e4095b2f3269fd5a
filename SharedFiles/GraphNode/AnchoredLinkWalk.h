#pragma once

// A walk of a page's anchored links that fetches each link a few steps before it is read.
// The links of a page lie apart in memory, and the walks over every page's links at a scan's
// end (levels, anchor checks, findings) otherwise wait for each link's load in turn.

#include "GraphNode.h"
#include "PrefetchLine.h"

#include <algorithm>
#include <cstddef>

// Calls visit(link) for every link of links in order until visit returns false.
template <class Visit>
void WalkAnchoredLinks(const CGraphNode::OutAnchors& links, Visit visit)
{
    constexpr std::size_t kAhead = 8;
    const std::size_t count = links.size();
    for (std::size_t i = 0; i < std::min(kAhead, count); ++i)
        PrefetchLine(links[i].get());
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            PrefetchLine(links[i + kAhead].get());
        if (!visit(*links[i]))
            return;
    }
}
