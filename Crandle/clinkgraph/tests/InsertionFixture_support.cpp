/*
 * Supplies the steps insertion tests are built from: a page put into a chosen state, one link
 * filed on it, and the queue emptied to show which nodes wait.
 */
#include "InsertionFixture.h"

CGraphNode* InsertionFixture::pageAt(const std::string& name, std::int32_t level)
{
    CGraphNode* page = filed(url(name));
    if (!page)
        page = insert(url(name));
    // Set on a page already filed too, so a second call can move it to another level.
    page->element.m_nLinkState = kLinkValid;
    page->level = level;
    return page;
}

void InsertionFixture::raw(CGraphNode* page, const std::string& link, std::int32_t type, const std::string& text)
{
    m_graph->process_raw_link(link, TLinkToken {type, text}, "", page->element.path_text_of(), page);
}

std::vector<CGraphNode*> InsertionFixture::drainQueue()
{
    std::vector<CGraphNode*> nodes;
    while (CGraphNode* node = m_graph->pop_unknown_link())
        nodes.push_back(node);
    return nodes;
}
