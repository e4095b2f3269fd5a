#pragma once

// A link graph of the fixture site whose pages are fed links the way the page parsers hand
// them over: a page of the site at a given level, and its raw links with their tokens.

#include "GraphFixture.h"

#include "LinkToken.h"

#include <string>
#include <vector>

class InsertionFixture : public GraphFixture {
protected:
    // The absolute address of a name below the site.
    static std::string url(const std::string& name) { return std::string(kSite) + name; }

    // The valid page of name at level, filed first when new.
    CGraphNode* pageAt(const std::string& name, std::int32_t level);
    // One raw link of page, resolved against the page's address.
    void raw(CGraphNode* page, const std::string& link, std::int32_t type, const std::string& text = "");
    // Every node in the queue of links to verify, taken out in order.
    std::vector<CGraphNode*> drainQueue();
};
