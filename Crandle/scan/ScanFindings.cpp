#include "ScanFindings.h"

#include "AnchoredLink.h"
#include "AnchoredLinkWalk.h"
#include "Element.h"
#include "ElementKinds.h"
#include "FetchErrorCodes.h"
#include "Filter.h"
#include "GraphDoor.h"
#include "GraphNode.h"
#include "KeyTextSort.h"
#include "LinkGraph.h"
#include "SiteManager.h"
#include "TextMatch.h"
#include "Uri.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <map>
#include <system_error>
#include <thread>
#include <tuple>

namespace {

using Address = ScanFindings::Address;

Address urlOf(const CGraphNode& node)
{
    const CUri* uri = node.element.uri();
    return uri ? Address(uri->fullOriginal()) : Address();
}

// Sorts a list of addresses and drops repeats. A walk of the graph mostly gives them in
// order already (the node keys are the addresses), which one look tells.
void sortUnique(std::vector<Address>& list)
{
    if (!std::is_sorted(list.begin(), list.end()))
        SortByKeyText(list, [](Address address) { return address; });
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

template <typename T>
void sortUnique(std::vector<T>& list)
{
    std::sort(list.begin(), list.end(), [](const T& a, const T& b) {
        if constexpr (std::is_same_v<T, std::string>)
            return a < b;
        else if constexpr (std::is_same_v<T, ScanFindings::BrokenLink>)
            return std::tie(a.url, a.status, a.reason, a.sources, a.anchors) <
                   std::tie(b.url, b.status, b.reason, b.sources, b.anchors);
        else
            return a.from != b.from ? a.from < b.from : a.to < b.to;
    });
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Why a link that no fetch failed on is broken: what the link itself is.
std::string reasonWithoutFetch(const CElement& element, bool internetSite)
{
    const CUri* uri = element.uri();
    if (!uri)
        return "invalid address";
    if (uri->kind == kUriKindOther)
        return MisspeltSchemeReason(uri->fullOriginal());
    if (uri->validity == 0)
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

// A text of the site (an address, a file name, a reason), shown as ShownText has it.
struct Shown {
    std::string_view text;
};

void append(std::string& out, std::string_view text) { out.append(text); }

void append(std::string& out, Shown shown) { AppendShownText(out, shown.text); }

}  // namespace

std::string StatusAndReasonText(int status, const std::string& reason)
{
    if (status <= 0)
        return reason;
    return "[" + std::to_string(status) + "]" + (reason.empty() ? "" : " " + reason);
}

namespace {

// What one part of the node table holds; the parts are joined into the findings.
struct FindingsPart {
    ScanFindings findings;
    std::string_view startKey;  // the key of findings.unreachableStart, when there is one
    // Anchored links that reach a missing page through a redirect, by that page.
    std::map<const CGraphNode*, std::vector<std::string>> anchorsBehindRedirects;
    std::exception_ptr failure;
};

// The nodes that make one more thread of the walk worth its start.
constexpr std::size_t kNodesPerFindingsThread = 512;

// Reads the findings of one node into a part. Only reads the graph, so that threads can
// share the walk.
class FindingsWalk {
public:
    FindingsWalk(CLinkGraph& graph, const CFetchFailures& failures, bool internetSite)
        : m_graph(graph), m_failures(failures), m_internetSite(internetSite)
    {
    }

    template <class KeyOf>
    void collect(FindingsPart& part, CGraphNode& node, const KeyOf& key) const
    {
        ScanFindings& findings = part.findings;
        CElement& element = node.element;
        if (m_graph.is_orphan(node, m_everything))
            findings.orphans.push_back(urlOf(node));
        if (!element.uri())
            return;
        const Address url = urlOf(node);
        if (node.status == CGraphNode::kAlias) {
            CGraphNode* target = nullptr;
            std::string to = m_graph.find_node(node.alias_target(), target) && target ? std::string(urlOf(*target))
                                                                                     : node.alias_target().str();
            findings.redirects.push_back({url, std::move(to)});
            return;
        }
        if (element.m_bRobotsExcluded) {
            findings.excluded.push_back(url);
            return;
        }
        if (element.m_bExternal)
            findings.externals.push_back(url);
        if (element.m_nLinkState == kLinkBroken) {
            const int status = node.request_data.GetStatusCode();
            std::string reason = m_failures.reason_of(std::string(url));
            // A loaded site map keeps the status but not the scan's failure record.
            if (reason.empty())
                reason = status > 0 ? FailureReasonOfStatus(status) : reasonWithoutFetch(element, m_internetSite);
            ScanFindings::BrokenLink broken {url, status, reason, {}, {}};
            for (CGraphNode* source : node.inbound_links)
                broken.sources.push_back(urlOf(*source));
            for (CAnchoredLink* anchored : node.in_anchors) {
                if (anchored->m_pSourcePage)
                    broken.anchors.push_back(std::string(urlOf(*anchored->m_pSourcePage)) + " -> #" +
                                             anchored->anchor_of());
            }
            sortUnique(broken.sources);
            sortUnique(broken.anchors);
            noteStart(part, key, node, url, StatusAndReasonText(status, reason));
            findings.brokenLinks.push_back(std::move(broken));
        } else if (element.m_nLinkState == kLinkValid) {
            if (auto* list = validListOf(findings, node))
                list->push_back(url);
        } else {
            ++findings.notChecked;
            if (element.m_pURI->kind == kUriKindOther)
                findings.otherSchemes.push_back(url);
            const std::string reason = m_failures.reason_of(std::string(url));
            noteStart(part, key, node, url, reason.empty() ? "it was never fetched" : reason);
        }
        // A page's anchored links mostly run in groups into one page, looked at once.
        const CGraphNode* lastLinked = nullptr;
        const CGraphNode* missing = nullptr;
        WalkAnchoredLinks(node.out_anchors, [&](const CAnchoredLink& anchored) {
            if (anchored.m_pTargetPage != lastLinked || !lastLinked) {
                lastLinked = anchored.m_pTargetPage;
                missing = m_graph.broken_page_behind(anchored);
            }
            // An anchor into a page that is itself broken is reported with that page, and so
            // is one into a page that redirects to a missing one.
            if (missing) {
                if (missing != anchored.m_pTargetPage)
                    part.anchorsBehindRedirects[missing].push_back(std::string(url) + " -> #" + anchored.anchor_of());
                return true;
            }
            if (anchored.state_of() != CAnchoredLink::kBroken)
                return true;
            // Named by the page the fragment was looked for on, past any redirect.
            const CGraphNode* shown = anchored.m_pTargetPage ? m_graph.landing_page_of(anchored.m_pTargetPage) : nullptr;
            if (!shown)
                shown = anchored.m_pTargetPage;
            std::string link = shown ? std::string(urlOf(*shown)) : anchored.target_url();
            link += '#';
            link += anchored.anchor_of();
            findings.brokenAnchors.push_back({url, std::move(link)});
            return true;
        });
    }

    // The start page is the node of level 1 inside the site; of two (a moved start page and
    // its target), the one first by key.
    template <class KeyOf>
    static void noteStart(FindingsPart& part, const KeyOf& keyOf, const CGraphNode& node, Address url,
                          const std::string& reason)
    {
        if (node.level != 1 || node.element.m_bExternal)
            return;
        const std::string_view key = keyOf();
        if (part.findings.unreachableStart.empty() || key < part.startKey) {
            part.startKey = key;
            part.findings.unreachableStart = std::string(url);
            part.findings.unreachableReason = reason;
        }
    }

private:
    // The list of valid internal pages or of other valid files a node belongs in, if either.
    static std::vector<Address>* validListOf(ScanFindings& findings, const CGraphNode& node)
    {
        const CElement& element = node.element;
        if (!element.uri() || node.status == CGraphNode::kAlias || element.m_bRobotsExcluded ||
            element.m_nLinkState != kLinkValid)
            return nullptr;
        // A mailto address is a valid link, not a file of the site.
        if (element.m_bExternal || element.m_nKind == kElementMailto)
            return nullptr;
        return element.is_page_kind() ? &findings.pages : &findings.files;
    }

    CLinkGraph& m_graph;
    const CFetchFailures& m_failures;
    const bool m_internetSite;
    const CFilter m_everything;
};

template <class T>
void appendAll(std::vector<T>& to, std::vector<FindingsPart>& parts, std::vector<T> ScanFindings::*list)
{
    std::size_t total = to.size();
    for (FindingsPart& part : parts)
        total += (part.findings.*list).size();
    to.reserve(total);
    for (FindingsPart& part : parts) {
        std::vector<T>& from = part.findings.*list;
        std::move(from.begin(), from.end(), std::back_inserter(to));
        std::vector<T>().swap(from);
    }
}

}  // namespace

ScanFindings CollectScanFindings(CSiteManager& manager)
{
    ScanFindings findings;
    const bool internetSite = manager.site_kind() == CSiteManager::kInternetSite;
    CLinkGraph& graph = manager.link_graph();
    const CFetchFailures& failures = manager.fetch_failures();
    CDoorLock lock(graph.symbol_table_door, __FILE__, __LINE__);
    findings.orphansKnown = !internetSite;
    // The walk takes the nodes in no order (every list is sorted below), which spares a sort
    // of the whole table. Its loads of nodes and links miss the cache nearly every time;
    // threads that each walk a part of the table overlap them. The helpers take no lock:
    // this thread holds the table's, and nothing else changes the graph meanwhile.
    const FindingsWalk walk(graph, failures, internetSite);
    const std::size_t threads = std::clamp<std::size_t>(graph.m_SymbolTable.size() / kNodesPerFindingsThread, 1,
                                                        std::max(1U, std::thread::hardware_concurrency()));
    std::vector<FindingsPart> parts(threads);
    // Most nodes are pages: each part's list of them gets its room at once, so that growing
    // it leaves no blocks behind.
    for (FindingsPart& part : parts)
        part.findings.pages.reserve(graph.m_SymbolTable.size() / threads + 64);
    const auto walkPart = [&](std::size_t at) {
        try {
            graph.m_SymbolTable.for_each_keyed_unordered_in_part(at, threads, [&](CGraphNode* node, const auto& key) {
                if (node)
                    walk.collect(parts[at], *node, key);
            });
        } catch (...) {
            parts[at].failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t at = 1; at < threads; ++at) {
            try {
                helpers.emplace_back(walkPart, at);
            } catch (const std::system_error&) {
                // This thread walks the parts no helper took.
                walkPart(at);
            }
        }
        walkPart(0);
    }
    for (FindingsPart& part : parts) {
        if (part.failure)
            std::rethrow_exception(part.failure);
    }
    using F = ScanFindings;
    for (auto list : {&F::pages, &F::files, &F::orphans, &F::excluded, &F::externals, &F::otherSchemes})
        appendAll(findings.*list, parts, list);
    appendAll(findings.brokenLinks, parts, &F::brokenLinks);
    appendAll(findings.brokenAnchors, parts, &F::brokenAnchors);
    appendAll(findings.redirects, parts, &F::redirects);
    std::string_view startKey;
    std::map<const CGraphNode*, std::vector<std::string>> anchorsBehindRedirects;
    for (FindingsPart& part : parts) {
        findings.notChecked += part.findings.notChecked;
        if (!part.findings.unreachableStart.empty() && (findings.unreachableStart.empty() || part.startKey < startKey)) {
            startKey = part.startKey;
            findings.unreachableStart = std::move(part.findings.unreachableStart);
            findings.unreachableReason = std::move(part.findings.unreachableReason);
        }
        for (auto& [missing, anchors] : part.anchorsBehindRedirects) {
            std::vector<std::string>& into = anchorsBehindRedirects[missing];
            std::move(anchors.begin(), anchors.end(), std::back_inserter(into));
        }
    }

    for (auto& [missing, anchors] : anchorsBehindRedirects) {
        const std::string missingUrl(urlOf(*missing));
        for (ScanFindings::BrokenLink& broken : findings.brokenLinks) {
            if (broken.url != missingUrl)
                continue;
            broken.anchors.insert(broken.anchors.end(), anchors.begin(), anchors.end());
            sortUnique(broken.anchors);
        }
    }
    sortUnique(findings.pages);
    sortUnique(findings.files);
    sortUnique(findings.brokenLinks);
    // Every link to a missing anchor the graph holds is one row, as the report generator
    // counts them.
    std::stable_sort(findings.brokenAnchors.begin(), findings.brokenAnchors.end(),
                     [](const ScanFindings::BrokenAnchor& a, const ScanFindings::BrokenAnchor& b) {
                         return a.source != b.source ? a.source < b.source : a.link < b.link;
                     });
    sortUnique(findings.orphans);
    sortUnique(findings.redirects);
    sortUnique(findings.excluded);
    sortUnique(findings.externals);
    sortUnique(findings.otherSchemes);
    findings.warnings = failures.warnings();
    // An orphan is listed as an orphan only, not also among the pages and files.
    const auto withoutOrphans = [&](std::vector<Address>& list) {
        if (findings.orphans.empty())
            return;
        std::erase_if(list, [&](Address url) {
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
    // The report goes out in pieces of about 64 KiB: few writes, and no copy of a large
    // site's whole report held beside its findings.
    constexpr std::size_t kPiece = 64 * 1024;
    std::string text;
    text.reserve(kPiece + 4096);
    const auto write = [&] {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
    };
    // Appends every piece in turn.
    const auto put = [&](const auto&... pieces) {
        (append(text, pieces), ...);
        if (text.size() >= kPiece)
            write();
    };

    put("Scan of ", Shown {startPage}, ": ", Shown {outcome}, "\n");
    const bool listed = findings.listsMissing.empty();
    if (!listed)
        put("(lists not shown: ", findings.listsMissing, ")\n");
    // A section's title with its count.
    const auto title = [&](const char* name, std::size_t size) {
        put("\n", name, " (", listed ? std::to_string(size) : std::string("not listed"), ")\n");
    };
    const auto section = [&](const char* name, const std::vector<Address>& list) {
        title(name, list.size());
        for (Address url : list)
            put("  ", Shown {url}, "\n");
    };
    const auto total = [&](std::size_t size, long known) {
        return listed ? std::to_string(size) : known >= 0 ? std::to_string(known) : std::string("not known");
    };

    title("Broken links", findings.brokenLinks.size());
    for (const ScanFindings::BrokenLink& broken : findings.brokenLinks) {
        const std::string why = StatusAndReasonText(broken.status, broken.reason);
        put("  ", Shown {broken.url});
        if (!why.empty())
            put("  ", Shown {why});
        put("\n");
        for (Address source : broken.sources)
            put("      linked from ", Shown {source}, "\n");
        for (const std::string& anchor : broken.anchors)
            put("      anchor link from ", Shown {anchor}, "\n");
    }

    // Says what it counts: the links to missing anchors, as the HTML report counts them.
    put("\nBroken anchors (", listed ? std::to_string(findings.brokenAnchors.size()) + " links" : std::string("not listed"),
        ")\n");
    for (const ScanFindings::BrokenAnchor& anchor : findings.brokenAnchors)
        put("  ", Shown {anchor.link}, "\n      linked from ", Shown {anchor.source}, "\n");

    if (findings.orphansKnown)
        section("Orphans", findings.orphans);
    else
        put("\nOrphans (not known)\n",
            "  a scan over HTTP sees only what links reach; scan the site's folder to find orphans\n");

    title("Redirects", findings.redirects.size());
    for (const ScanFindings::Redirect& redirect : findings.redirects)
        put("  ", Shown {redirect.from}, " -> ", Shown {redirect.to}, "\n");

    section("Excluded by robots.txt", findings.excluded);

    // Shown only where a site has such links.
    if (!findings.otherSchemes.empty())
        section("Not checked, a scheme this scan does not follow", findings.otherSchemes);

    if (!findings.warnings.empty() || !listed) {
        title("Warnings", findings.warnings.size());
        for (const auto& [url, warning] : findings.warnings)
            put("  ", Shown {url}, "  ", Shown {warning}, "\n");
    }

    put("\nTotals\n");
    put("  pages:           ", total(findings.pages.size(), -1), "\n");
    put("  files:           ", total(findings.files.size(), -1), "\n");
    put("  broken links:    ", total(findings.brokenLinks.size(), findings.counts.brokenLinks), "\n");
    put("  broken anchors:  ", total(findings.brokenAnchors.size(), -1), listed ? " links\n" : "\n");
    put("  orphans:         ",
        findings.orphansKnown ? total(findings.orphans.size(), -1) : std::string("not known"), "\n");
    put("  redirects:       ", total(findings.redirects.size(), -1), "\n");
    put("  excluded:        ", total(findings.excluded.size(), -1), "\n");
    put("  external links:  ", total(findings.externals.size(), findings.counts.externals), "\n");
    put("  not checked:     ", std::to_string(findings.notChecked), "\n");

    section("Pages", findings.pages);
    section("Files", findings.files);
    write();
}
