#include "ScanFindings.h"

#include "AnchoredLink.h"
#include "Element.h"
#include "ElementKinds.h"
#include "Filter.h"
#include "GraphDoor.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "SiteManager.h"
#include "Uri.h"

#include <algorithm>

namespace {

std::string urlOf(CGraphNode& node)
{
    const CUri* uri = node.element.uri();
    return uri ? uri->fullOriginal : std::string();
}

template <typename T>
void sortUnique(std::vector<T>& list)
{
    std::sort(list.begin(), list.end(), [](const T& a, const T& b) {
        if constexpr (std::is_same_v<T, std::string>)
            return a < b;
        else if constexpr (std::is_same_v<T, ScanFindings::BrokenLink>)
            return a.url < b.url;
        else if constexpr (std::is_same_v<T, ScanFindings::BrokenAnchor>)
            return a.source != b.source ? a.source < b.source : a.link < b.link;
        else
            return a.from != b.from ? a.from < b.from : a.to < b.to;
    });
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

}  // namespace

ScanFindings CollectScanFindings(CSiteManager& manager)
{
    ScanFindings findings;
    CLinkGraph& graph = manager.link_graph();
    CDoorLock lock(graph.symbol_table_door, __FILE__, __LINE__);
    for (const auto& [key, owned] : graph.m_SymbolTable) {
        CGraphNode& node = *owned;
        CElement& element = node.element;
        if (!element.uri())
            continue;
        const std::string url = urlOf(node);
        if (node.status == CGraphNode::kAlias) {
            CGraphNode* target = nullptr;
            const std::string to = graph.find_node(node.alias_target, target) && target ? urlOf(*target)
                                                                                         : node.alias_target;
            findings.redirects.push_back({url, to});
            continue;
        }
        if (element.m_bRobotsExcluded) {
            findings.excluded.push_back(url);
            continue;
        }
        if (element.m_bExternal)
            findings.externals.push_back(url);
        if (element.m_nLinkState == kLinkBroken) {
            ScanFindings::BrokenLink broken {url, node.request_data.GetStatusCode(), {}};
            for (CGraphNode* source : node.inbound_links)
                broken.sources.push_back(urlOf(*source));
            sortUnique(broken.sources);
            findings.brokenLinks.push_back(std::move(broken));
        } else if (element.m_nLinkState == kLinkValid) {
            if (!element.m_bExternal)
                (element.is_page_kind() ? findings.pages : findings.files).push_back(url);
        } else {
            ++findings.notChecked;
            if (node.level == 1 && !element.m_bExternal)
                findings.unfetchedStart = url;
        }
        for (const auto& anchored : node.out_anchors) {
            if (anchored->state_of() == CAnchoredLink::kBroken) {
                const std::string target =
                    anchored->m_pTargetPage ? urlOf(*anchored->m_pTargetPage) : anchored->m_sTargetUrl;
                findings.brokenAnchors.push_back({url, target + "#" + anchored->anchor_of()});
            }
        }
    }
    CGraphNodePtrList orphans;
    graph.orphan_nodes_of(orphans, CFilter());
    for (CGraphNode* node : orphans)
        findings.orphans.push_back(urlOf(*node));

    sortUnique(findings.pages);
    sortUnique(findings.files);
    sortUnique(findings.brokenLinks);
    sortUnique(findings.brokenAnchors);
    sortUnique(findings.orphans);
    sortUnique(findings.redirects);
    sortUnique(findings.excluded);
    sortUnique(findings.externals);
    return findings;
}

void PrintScanReport(std::ostream& out, const ScanFindings& findings, const std::string& startPage,
                     const std::string& outcome)
{
    out << "Scan of " << startPage << ": " << outcome << "\n";
    const auto section = [&out](const char* title, const std::vector<std::string>& list) {
        out << "\n" << title << " (" << list.size() << ")\n";
        for (const std::string& url : list)
            out << "  " << url << "\n";
    };
    section("Pages", findings.pages);
    section("Files", findings.files);

    out << "\nBroken links (" << findings.brokenLinks.size() << ")\n";
    for (const ScanFindings::BrokenLink& broken : findings.brokenLinks) {
        out << "  " << broken.url;
        if (broken.status > 0)
            out << "  [" << broken.status << "]";
        out << "\n";
        for (const std::string& source : broken.sources)
            out << "      linked from " << source << "\n";
    }

    out << "\nBroken anchors (" << findings.brokenAnchors.size() << ")\n";
    for (const ScanFindings::BrokenAnchor& anchor : findings.brokenAnchors)
        out << "  " << anchor.link << "\n      linked from " << anchor.source << "\n";

    section("Orphans", findings.orphans);

    out << "\nRedirects (" << findings.redirects.size() << ")\n";
    for (const ScanFindings::Redirect& redirect : findings.redirects)
        out << "  " << redirect.from << " -> " << redirect.to << "\n";

    section("Excluded by robots.txt", findings.excluded);

    out << "\nTotals\n"
        << "  pages:           " << findings.pages.size() << "\n"
        << "  files:           " << findings.files.size() << "\n"
        << "  broken links:    " << findings.brokenLinks.size() << "\n"
        << "  broken anchors:  " << findings.brokenAnchors.size() << "\n"
        << "  orphans:         " << findings.orphans.size() << "\n"
        << "  redirects:       " << findings.redirects.size() << "\n"
        << "  excluded:        " << findings.excluded.size() << "\n"
        << "  external links:  " << findings.externals.size() << "\n"
        << "  not checked:     " << findings.notChecked << "\n";
}
