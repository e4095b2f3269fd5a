/*
 * Builds small link graphs for tests, either link by link or from a list of named pages. URLs
 * become elements classified against the site double, and elements become nodes that are found
 * again by their normalised key. The linking helpers record a link at both ends, so that either
 * page leads to the other.
 */
#include "GraphFixture.h"

#include "AnchoredLink.h"
#include "Error.h"
#include "Parse.h"
#include "Uri.h"

GraphFixture::GraphFixture() : m_graph(std::make_unique<CLinkGraph>())
{
    // The graph keeps only a pointer; m_site is declared before m_graph and so outlives it.
    m_graph->m_pSiteManager = &m_site;
}

CElement GraphFixture::elementOf(const std::string& url)
{
    return CElement(url.c_str(), nullptr, &m_site, 0);
}

std::string GraphFixture::keyOf(const std::string& url)
{
    const CElement element = elementOf(url);
    // An element without a URI gives an empty key.
    return element.m_pURI ? element.m_pURI->normalized() : std::string();
}

CGraphNode* GraphFixture::insert(const std::string& url, bool replace)
{
    CError error;
    CGraphNode* node = m_graph->insert(elementOf(url), error, replace);
    EXPECT_NE(node, nullptr) << url;
    EXPECT_TRUE(error.is_ok()) << url << " " << error.name_of();
    return node;
}

void GraphFixture::link(CGraphNode* source, CGraphNode* target)
{
    m_graph->add_outbound_link(source, target);
    m_graph->add_inbound_link(source, target);
}

CGraphNode* GraphFixture::filed(const std::string& url)
{
    CGraphNode* node = nullptr;
    m_graph->find_node(keyOf(url), node);
    return node;
}

CGraphNode* GraphFixture::sitePage(const std::string& name)
{
    const std::string url = std::string(kSite) + name;
    // Looking first gives a page named in several links one node, and an existing node keeps its
    // link state.
    CGraphNode* found = filed(url);
    if (!found) {
        found = insert(url);
        found->element.m_nLinkState = kLinkValid;
    }
    return found;
}

void GraphFixture::buildSite(const std::vector<SiteLink>& links)
{
    for (const SiteLink& l : links) {
        CGraphNode* source = sitePage(l.source);
        CGraphNode* target = sitePage(l.target);
        switch (l.kind) {
        case LinkKind::outbound:
            link(source, target);
            break;
        case LinkKind::contained:
            m_graph->add_contained_link(source, target, "");
            m_graph->add_inbound_link(source, target);
            break;
        case LinkKind::frame:
            m_graph->add_frame_link(source, target);
            m_graph->add_inbound_link(source, target);
            break;
        }
    }
}

CAnchoredLink* GraphFixture::hangAnchor(CGraphNode* page, CGraphNode* target, const std::string& label)
{
    auto link = std::make_unique<CAnchoredLink>();
    link->m_pSourcePage = page;
    link->m_pTargetPage = target;
    link->set_label(label);
    // Taken before the move below, which leaves link null; page's list then owns the anchor.
    CAnchoredLink* raw = link.get();
    m_graph->add_inbound_anchor(target, raw);
    m_graph->add_anchored_link(page, std::move(link));
    return raw;
}

CGraphNode* GraphFixture::pageToParse(const std::string& path)
{
    CGraphNode* node = insert(std::string(kSite) + path);
    node->status = CGraphNode::kParsePage;
    node->level = 1;
    return node;
}

void GraphFixture::parseLinks(CGraphNode* node, const std::string& html)
{
    // Copied first, because the parser is given a pointer into m_html and not into the caller's
    // string.
    m_html = html;
    CParse parser;
    parser.initialize_input_buffer(m_html.c_str());
    CError error;
    m_graph->parse_outbound_links(node, parser, error);
}
