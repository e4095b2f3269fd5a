#include "SiteMapDescription.h"

#include "AnchoredLink.h"
#include "AssertionNodeList.h"
#include "GraphNode.h"
#include "LinkGraph.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace scantest {

namespace {

std::string keyOf(const CGraphNode* node)
{
    return node ? node->key_text() : std::string("<null>");
}

std::string keys(const CGraphNode::NodeList& list)
{
    std::vector<std::string> out;
    for (const CGraphNode* node : list)
        out.push_back(keyOf(node));
    std::sort(out.begin(), out.end());
    std::string text;
    for (const auto& key : out)
        text += key + " ";
    return text;
}

std::string describeNode(const CGraphNode& node)
{
    std::ostringstream line;
    const CElement& element = node.element;
    line << node.key_text() << " status=" << int {node.status} << " state=" << int {element.m_nLinkState}
         << " kind=" << element.m_nKind << " level=" << node.level << " md5=" << node.md5key
         << " http=" << node.request_data.GetStatusCode() << " length=" << element.m_lLength
         << " title=" << element.m_sTitle << " alias=" << node.alias_target() << "\n  out: " << keys(node.outbound_links)
         << "\n  in: " << keys(node.inbound_links) << "\n  frames: " << keys(node.frames())
         << "\n  contained: " << keys(node.contained_links);
    std::vector<std::string> anchors;
    for (const auto& link : node.out_anchors)
        anchors.push_back(link->anchor_of() + "->" + keyOf(link->m_pTargetPage) + "/" +
                          std::to_string(link->state_of()));
    for (const CAnchoredLink* link : node.in_anchors)
        anchors.push_back("in " + link->anchor_of() + "<-" + keyOf(link->m_pSourcePage));
    std::sort(anchors.begin(), anchors.end());
    for (const auto& anchor : anchors)
        line << "\n  anchor " << anchor;
    for (const ImgAttr& alt : node.image_alt_texts)
        line << "\n  alt " << alt.text << "->" << keyOf(alt.image);
    std::vector<std::string> rules;
    for (const CExpressionElement* entry : node.page_rules()) {
        if (const CAssertionNode* rule = CAssertionNodeList::RuleOf(entry))
            rules.push_back(rule->m_sName + "/" + std::to_string(rule->m_nStatus));
    }
    std::sort(rules.begin(), rules.end());
    for (const auto& rule : rules)
        line << "\n  rule " << rule;
    return line.str();
}

}  // namespace

std::map<std::string, std::string> describeNodes(CSiteManager& manager)
{
    std::map<std::string, std::string> nodes;
    for (const auto& [key, node] : manager.link_graph().m_SymbolTable)
        nodes[std::string(key)] = describeNode(*node);
    return nodes;
}

std::string describe(CSiteManager& manager)
{
    std::string text;
    for (const auto& [key, line] : describeNodes(manager))
        text += line + "\n";
    CLinkGraph& graph = manager.link_graph();
    const CLinkGraph::Totals totals = graph.totals();
    std::ostringstream tail;
    tail << "totals " << totals.size << " " << totals.files << " " << totals.readTimeSum << " "
         << totals.requestTimeSum << " " << totals.timedDocuments << "\nfolders " << graph.m_VirtualHierarchy.size()
         << "\nqueue";
    std::vector<std::string> queue;
    for (CGraphNode* node : graph.m_UnknownLinks)
        queue.push_back(keyOf(node));
    std::sort(queue.begin(), queue.end());
    for (const auto& key : queue)
        tail << " " << key;
    tail << "\nsite " << manager.site_root_of() << " " << manager.site_string_of() << " " << manager.home_page_of()
         << " levels " << manager.level_limit() << "/" << manager.current_level_of() << " files "
         << manager.files_done_of() << " status " << manager.scan_status();
    return text + tail.str() + "\n";
}

std::vector<std::string> nodeDifferences(CSiteManager& expected, CSiteManager& actual)
{
    const auto wanted = describeNodes(expected);
    const auto found = describeNodes(actual);
    std::set<std::string> keys;
    for (const auto& [key, line] : wanted)
        keys.insert(key);
    for (const auto& [key, line] : found)
        keys.insert(key);
    std::vector<std::string> differences;
    for (const std::string& key : keys) {
        const auto a = wanted.find(key);
        const auto b = found.find(key);
        if (a == wanted.end())
            differences.push_back("only in the second map: " + b->second);
        else if (b == found.end())
            differences.push_back("only in the first map: " + a->second);
        else if (a->second != b->second)
            differences.push_back("first:  " + a->second + "\nsecond: " + b->second);
    }
    return differences;
}

}  // namespace scantest
