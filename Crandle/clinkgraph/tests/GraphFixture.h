#pragma once

// A link graph of the site http://127.0.0.1/site/ bound to a site-manager double, in a
// private settings store (the graph's locks read their debug switches from it).

#include <gtest/gtest.h>

#include "LinkGraph.h"
#include "SiteManagerDouble.h"
#include "TestEnvironment.h"

#include <memory>
#include <string>
#include <vector>

class GraphFixture : public ::testing::Test {
protected:
    static constexpr const char* kSite = "http://127.0.0.1/site/";

    GraphFixture();

    // The element of an absolute URL, classified for the site.
    CElement elementOf(const std::string& url);
    // The key of an absolute URL.
    std::string keyOf(const std::string& url);
    // Inserts the element of url; fails the test when no node comes back.
    CGraphNode* insert(const std::string& url, bool replace = false);
    // An outbound link from source to target, with the inbound entry at the other end.
    void link(CGraphNode* source, CGraphNode* target);
    // An anchored link from page to target asking for label, hung on both.
    CAnchoredLink* hangAnchor(CGraphNode* page, CGraphNode* target, const std::string& label);
    // The node filed under the key of url, no alias followed; null when none.
    CGraphNode* filed(const std::string& url);
    // The page at path of the site, inserted and made ready to have its links parsed.
    CGraphNode* pageToParse(const std::string& path);
    // Runs the graph's link extraction over html as the body of node.
    void parseLinks(CGraphNode* node, const std::string& html);

    // A site described as a list of links between named pages of the site.
    enum class LinkKind { outbound, contained, frame };
    struct SiteLink {
        const char* source;
        const char* target;
        LinkKind kind;
    };
    // The valid page of the site with this name, inserted when the graph lacks it.
    CGraphNode* sitePage(const std::string& name);
    // Valid pages of the site linked as listed, in list order, each link with the inbound
    // entry at the other end.
    void buildSite(const std::vector<SiteLink>& links);

    testsupport::IsolatedEnvironment m_environment;
    SiteManagerDouble m_site {kSite};
    std::unique_ptr<CLinkGraph> m_graph;
    std::string m_html;  // the body parseLinks hands the parser, alive while its links are filed
};
