#include "ScanFindings.h"

#include "AnchoredLink.h"
#include "Element.h"
#include "ElementKinds.h"
#include "FetchErrorCodes.h"
#include "Filter.h"
#include "GraphDoor.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "SiteManager.h"
#include "TextMatch.h"
#include "Uri.h"

#include <algorithm>

namespace {

std::string urlOf(CGraphNode& node)
{
    const CUri* uri = node.element.uri();
    return uri ? uri->fullOriginal() : std::string();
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

// Why a link that no fetch failed on is broken: what the link itself is.
std::string reasonWithoutFetch(const CElement& element, bool internetSite)
{
    const CUri* uri = element.uri();
    if (!uri || uri->validity == 0)
        return "invalid address";
    if (uri->kind == kUriKindFile && internetSite)
        return "a file:// link on a web site";
    if (uri->fullOriginal().find(' ') != std::string::npos)
        return "the address holds a space";
    if (uri->kind != kUriKindHttp && uri->kind != kUriKindFile && uri->kind != kUriKindFtp)
        return "unsupported address scheme";
    // A local file that was not there reads as it did in the scan.
    return uri->kind == kUriKindFile ? "file not found" : "not found";
}

}  // namespace

std::string StatusAndReasonText(int status, const std::string& reason)
{
    if (status <= 0)
        return reason;
    return "[" + std::to_string(status) + "]" + (reason.empty() ? "" : " " + reason);
}

ScanFindings CollectScanFindings(CSiteManager& manager)
{
    ScanFindings findings;
    const bool internetSite = manager.site_kind() == CSiteManager::kInternetSite;
    CLinkGraph& graph = manager.link_graph();
    const CFetchFailures& failures = manager.fetch_failures();
    CDoorLock lock(graph.symbol_table_door, __FILE__, __LINE__);
    findings.orphansKnown = !internetSite;
    // The start page is the node of level 1 inside the site.
    const auto noteStart = [&](CGraphNode& node, const std::string& url, const std::string& reason) {
        if (node.level == 1 && !node.element.m_bExternal && findings.unreachableStart.empty()) {
            findings.unreachableStart = url;
            findings.unreachableReason = reason;
        }
    };
    // The list of valid internal pages or of other valid files a node belongs in, if either.
    const auto validListOf = [&findings](CGraphNode& node) -> std::vector<std::string>* {
        const CElement& element = node.element;
        if (!element.uri() || node.status == CGraphNode::kAlias || element.m_bRobotsExcluded ||
            element.m_nLinkState != kLinkValid)
            return nullptr;
        // A mailto address is a valid link, not a file of the site.
        if (element.m_bExternal || element.m_nKind == kElementMailto)
            return nullptr;
        return element.is_page_kind() ? &findings.pages : &findings.files;
    };
    // The two long lists get their room at once: growing them step by step would hold
    // the old and the new array together, at the scan's memory peak.
    std::size_t pageCount = 0;
    std::size_t fileCount = 0;
    for (const auto& entry : graph.m_SymbolTable) {
        if (const auto* list = validListOf(*entry.second))
            ++(list == &findings.pages ? pageCount : fileCount);
    }
    findings.pages.reserve(pageCount);
    findings.files.reserve(fileCount);
    for (const auto& [key, owned] : graph.m_SymbolTable) {
        CGraphNode& node = *owned;
        CElement& element = node.element;
        if (!element.uri())
            continue;
        const std::string url = urlOf(node);
        if (node.status == CGraphNode::kAlias) {
            CGraphNode* target = nullptr;
            const std::string to = graph.find_node(node.alias_target, target) && target ? urlOf(*target)
                                                                                         : node.alias_target.str();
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
            const int status = node.request_data.GetStatusCode();
            std::string reason = failures.reason_of(url);
            // A loaded site map keeps the status but not the scan's failure record.
            if (reason.empty())
                reason = status > 0 ? FailureReasonOfStatus(status) : reasonWithoutFetch(element, internetSite);
            ScanFindings::BrokenLink broken {url, status, reason, {}, {}};
            for (CGraphNode* source : node.inbound_links)
                broken.sources.push_back(urlOf(*source));
            for (CAnchoredLink* anchored : node.in_anchors) {
                if (anchored->m_pSourcePage)
                    broken.anchors.push_back(urlOf(*anchored->m_pSourcePage) + " -> #" + anchored->anchor_of());
            }
            sortUnique(broken.sources);
            sortUnique(broken.anchors);
            noteStart(node, url, StatusAndReasonText(status, reason));
            findings.brokenLinks.push_back(std::move(broken));
        } else if (element.m_nLinkState == kLinkValid) {
            if (auto* list = validListOf(node))
                list->push_back(url);
        } else {
            ++findings.notChecked;
            const std::string reason = failures.reason_of(url);
            noteStart(node, url, reason.empty() ? "it was never fetched" : reason);
        }
        for (const auto& anchored : node.out_anchors) {
            if (anchored->state_of() != CAnchoredLink::kBroken)
                continue;
            // An anchor into a page that is itself broken is reported with that page.
            if (anchored->m_pTargetPage && anchored->m_pTargetPage->element.m_nLinkState == kLinkBroken)
                continue;
            const std::string target =
                anchored->m_pTargetPage ? urlOf(*anchored->m_pTargetPage) : anchored->target_url();
            findings.brokenAnchors.push_back({url, target + "#" + anchored->anchor_of()});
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
    findings.warnings = failures.warnings();
    // An orphan is listed as an orphan only, not also among the pages and files.
    const auto withoutOrphans = [&](std::vector<std::string>& list) {
        std::erase_if(list, [&](const std::string& url) {
            return std::binary_search(findings.orphans.begin(), findings.orphans.end(), url);
        });
    };
    withoutOrphans(findings.pages);
    withoutOrphans(findings.files);
    return findings;
}

void PrintScanReport(std::ostream& out, const ScanFindings& findings, const std::string& startPage,
                     const std::string& outcome)
{
    out << "Scan of " << startPage << ": " << outcome << "\n";
    const bool listed = findings.listsMissing.empty();
    if (!listed)
        out << "(lists not shown: " << findings.listsMissing << ")\n";
    // A section's title with its count.
    const auto title = [&](const char* name, std::size_t size) {
        out << "\n" << name << " (" << (listed ? std::to_string(size) : "not listed") << ")\n";
    };
    const auto section = [&](const char* name, const std::vector<std::string>& list) {
        title(name, list.size());
        for (const std::string& url : list)
            out << "  " << url << "\n";
    };
    const auto total = [&](std::size_t size, long known) {
        return listed ? std::to_string(size) : known >= 0 ? std::to_string(known) : std::string("not known");
    };

    title("Broken links", findings.brokenLinks.size());
    for (const ScanFindings::BrokenLink& broken : findings.brokenLinks) {
        const std::string why = StatusAndReasonText(broken.status, broken.reason);
        out << "  " << broken.url << (why.empty() ? "" : "  " + why) << "\n";
        for (const std::string& source : broken.sources)
            out << "      linked from " << source << "\n";
        for (const std::string& anchor : broken.anchors)
            out << "      anchor link from " << anchor << "\n";
    }

    title("Broken anchors", findings.brokenAnchors.size());
    for (const ScanFindings::BrokenAnchor& anchor : findings.brokenAnchors)
        out << "  " << anchor.link << "\n      linked from " << anchor.source << "\n";

    if (findings.orphansKnown)
        section("Orphans", findings.orphans);
    else
        out << "\nOrphans (not known)\n"
            << "  a scan over HTTP sees only what links reach; scan the site's folder to find orphans\n";

    title("Redirects", findings.redirects.size());
    for (const ScanFindings::Redirect& redirect : findings.redirects)
        out << "  " << redirect.from << " -> " << redirect.to << "\n";

    section("Excluded by robots.txt", findings.excluded);

    if (!findings.warnings.empty() || !listed) {
        title("Warnings", findings.warnings.size());
        for (const auto& [url, text] : findings.warnings)
            out << "  " << url << "  " << text << "\n";
    }

    out << "\nTotals\n"
        << "  pages:           " << total(findings.pages.size(), -1) << "\n"
        << "  files:           " << total(findings.files.size(), -1) << "\n"
        << "  broken links:    " << total(findings.brokenLinks.size(), findings.counts.brokenLinks) << "\n"
        << "  broken anchors:  " << total(findings.brokenAnchors.size(), -1) << "\n"
        << "  orphans:         "
        << (findings.orphansKnown ? total(findings.orphans.size(), -1) : std::string("not known")) << "\n"
        << "  redirects:       " << total(findings.redirects.size(), -1) << "\n"
        << "  excluded:        " << total(findings.excluded.size(), -1) << "\n"
        << "  external links:  " << total(findings.externals.size(), findings.counts.externals) << "\n"
        << "  not checked:     " << findings.notChecked << "\n";

    section("Pages", findings.pages);
    section("Files", findings.files);
}
