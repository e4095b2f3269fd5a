/*
 * Fills the link graph of a caller's site manager in two passes. The first inserts the nodes and
 * keeps their pointers in index order, pages before images; the second picks link targets from
 * that list by arithmetic on the index. Nothing is random, so equal counts give the same links.
 */
#pragma once

// The site graph the map benchmarks build: count nodes, 95 % pages of
// "http://bench.example/" with six links, two images and an anchored link every tenth page,
// titles, lengths, levels and status 200; 5 % images.

#include "AnchoredLink.h"
#include "Element.h"
#include "ElementKinds.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "SiteManager.h"
#include "UriFactory.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

inline void BuildBenchSiteGraph(CSiteManager& manager, std::size_t count)
{
    CLinkGraph& graph = manager.link_graph();
    std::vector<CGraphNode*> nodes;
    nodes.reserve(count);
    // At least one image, so that the modulo by images below never divides by zero. A count of 100
    // gives 5 images: nodes 0 to 94 are pages, 95 to 99 images.
    const std::size_t images = std::max<std::size_t>(1, count / 20);
    for (std::size_t i = 0; i < count; ++i) {
        const bool image = i >= count - images;
        const std::string url = image ? "http://bench.example/images/i" + std::to_string(i) + ".gif"
                                      : "http://bench.example/f" + std::to_string(i % 97) + "/page" +
                                            std::to_string(i) + ".html";
        const std::unique_ptr<CUri> uri = createURIObject(url);
        CElement element(*uri, &manager);
        CError error;
        CGraphNode* node = graph.insert(element, error, false);
        node->element.set_link_state(kLinkValid);
        node->element.set_kind(image ? kElementGif : kElementHtml);
        node->element.m_lLength = static_cast<std::int32_t>(1000 + i % 5000);
        node->element.m_sTitle = image ? "" : "Page " + std::to_string(i);
        node->request_data.SetStatusCode(200);
        node->level = static_cast<std::int32_t>(1 + i % 9);
        nodes.push_back(node);
    }
    const std::size_t pages = count - images;
    // Links wait for this second pass because a page may point to one with a higher index.
    for (std::size_t i = 0; i < pages; ++i) {
        CGraphNode* page = nodes[i];
        for (std::size_t k = 1; k <= 6; ++k) {
            // With 95 pages, page 0 links to 36, 72, 13, 49, 85 and 26.
            CGraphNode* target = nodes[(i * 7 + k * 131) % pages];
            graph.add_outbound_link(page, target);
            graph.add_inbound_link(page, target);
        }
        for (std::size_t k = 0; k < 2; ++k) {
            // With 95 pages and 5 images, page 4 takes nodes 99 and 95.
            CGraphNode* image = nodes[pages + (i + k) % images];
            graph.add_contained_link(page, image, "picture");
            graph.add_inbound_link(page, image);
        }
        if (i % 10 == 0) {
            CGraphNode* target = nodes[(i + 1) % pages];
            auto link = std::make_unique<CAnchoredLink>();
            link->set_label("section");
            link->m_pSourcePage = page;
            link->m_pTargetPage = target;
            // Taken before the move empties link; the target page is given this same object.
            CAnchoredLink* raw = link.get();
            graph.add_anchored_link(page, std::move(link));
            graph.add_inbound_anchor(target, raw);
        }
    }
}
