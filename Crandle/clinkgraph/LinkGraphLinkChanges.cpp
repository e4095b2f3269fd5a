// A link repaired in a page file, followed in the graph: the page's link moves to another
// node or to another anchor. No file is read or written here. Also the deployment-status
// text of one node.

#include "LinkGraph.h"

#include "AnchoredLink.h"
#include "Error.h"
#include "GraphNode.h"
#include "Uri.h"

namespace {

void report_missing(CError& error, std::string_view operation, std::string_view text)
{
    error.set(CError::KEY_NOT_FOUND, "CLinkGraph", operation, text);
}

// Takes every anchored link of page named anchor out of its target and deletes it.
void remove_anchored_links(CGraphNode& page, std::string_view anchor)
{
    for (auto it = page.out_anchors.begin(); it != page.out_anchors.end();) {
        if ((*it)->anchor_of() == anchor) {
            if ((*it)->m_pTargetPage)
                (*it)->m_pTargetPage->in_anchors.remove_first(it->get());
            it = page.out_anchors.erase(it);
        } else {
            ++it;
        }
    }
}

std::int32_t anchor_state(const CGraphNode* target, const std::string& anchor)
{
    return target && (!target->has_checked_anchors() || target->has_anchor(anchor)) ? CAnchoredLink::kValid
                                                                                     : CAnchoredLink::kBroken;
}

}  // namespace

void CLinkGraph::change_link(CGraphNode* page, std::string_view oldLink, std::string_view newLink, CError& error)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    if (!page) {
        report_missing(error, "change_link", oldLink);
        return;
    }
    const std::size_t oldHash = oldLink.find('#');
    if (oldHash == std::string_view::npos) {
        CGraphNode* from = nullptr;
        CGraphNode* to = nullptr;
        if (!find_node(oldLink, from)) {
            report_missing(error, "change_link", oldLink);
            return;
        }
        if (!find_node(newLink, to)) {
            report_missing(error, "change_link", newLink);
            return;
        }
        std::size_t moved = 0;
        for (CGraphNode::NodeList* list : page->target_lists_to_edit()) {
            while (list->replace_first(from, to)) {
                to->inbound_links.push_back(page);
                ++moved;
            }
        }
        // The old target lets go of the page once per entry; the last release may take it
        // out of the graph, so it is looked up again before each.
        for (std::size_t i = 0; i < moved && from != to; ++i) {
            CGraphNode* still = nullptr;
            if (!find_node(oldLink, still) || still != from)
                break;
            remove_inbound_link(from, page, false);
        }
        return;
    }

    const std::string oldAnchor(oldLink.substr(oldHash + 1));
    const std::size_t newHash = newLink.find('#');
    if (newHash == std::string_view::npos) {
        remove_anchored_links(*page, oldAnchor);
        CGraphNode* to = nullptr;
        if (!find_node(newLink, to)) {
            report_missing(error, "change_link", newLink);
            return;
        }
        page->outbound_links.push_back(to);
        to->inbound_links.push_back(page);
        return;
    }

    const std::string_view base = newLink.substr(0, newHash);
    const std::string newAnchor(newLink.substr(newHash + 1));
    if (oldLink.find(base) != std::string_view::npos) {
        // The link stays on its page and takes the new anchor name.
        for (const auto& link : page->out_anchors) {
            if (link->anchor_of() == oldAnchor) {
                link->set_label(newAnchor);
                link->set_state(anchor_state(link->m_pTargetPage, newAnchor));
            }
        }
        return;
    }
    CGraphNode* target = nullptr;
    if (!find_node(base, target) || !target->element.m_pURI) {
        report_missing(error, "change_link", newLink);
        return;
    }
    remove_anchored_links(*page, oldAnchor);
    auto link = make_anchored_link(target, page, newAnchor, *target->element.m_pURI);
    link->set_state(anchor_state(target, newAnchor));
    CAnchoredLink* filed = link.get();
    add_anchored_link(page, std::move(link));
    add_inbound_anchor(target, filed);
}

void CLinkGraph::set_deploy_status(std::string_view key, std::string_view status, CError& error)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(key, node)) {
        report_missing(error, "set_deploy_status", key);
        return;
    }
    if (!status.empty())
        node->element.set_rare_text(&CElement::RareTexts::deploy, status);
}
