/*
 * Gathers the problems of a scanned site from the manager's graph into one item list per kind,
 * then renders the lists as plain text. The settings are fixed at construction and steer both
 * steps: Collect skips the kinds that are switched off, and Text prints the ones that are on and
 * not empty. Collect has to run before Text unless the connection failed, because Text reads
 * nothing but the lists, and empty lists give the "no problems" result. The items hold copies of
 * the addresses, so Text needs no access to the graph.
 */
#include "ProblemReport.h"

#include "AnchoredLink.h"
#include "AssertionNode.h"
#include "AssertionNodeList.h"
#include "Element.h"
#include "Filter.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "PageRuleTypeText.h"
#include "SiteManager.h"
#include "StartupParms.h"
#include "Uri.h"
#include "UrlText.h"
#include "framework/StringTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

namespace {

constexpr unsigned kBrokenLinkLine = 8000;
constexpr unsigned kBrokenInternalTitle = 8001;
constexpr unsigned kPassWord = 8004;
constexpr unsigned kFailureWord = 8005;
constexpr unsigned kWarningWord = 8006;
constexpr unsigned kNoProblemsMessage = 8007;
constexpr unsigned kProblemsMessage = 8008;
constexpr unsigned kCompletedAt = 8009;
constexpr unsigned kFailedToStartAt = 8010;
constexpr unsigned kNoConnectionMessage = 8011;
constexpr unsigned kBrokenExternalTitle = 8012;
constexpr unsigned kOrphansTitle = 8013;
constexpr unsigned kMovedTitle = 8014;
constexpr unsigned kFailedRulesTitle = 8016;
constexpr unsigned kSlowTitle = 8017;
constexpr unsigned kSlowLine = 8018;
constexpr unsigned kGlobalRule = 8072;

// The rows passed to formatted() must keep their conversions in step with the arguments given
// there: two strings for kBrokenLinkLine, one int for kSlowTitle, a string and an int for
// kSlowLine. The arguments go through snprintf from a run-time format, so the compiler cannot
// check them.
const platform::framework::StringRow kStrings[] = {
    {kBrokenLinkLine, "\t%s -- refers to %s\r\n"},
    {kBrokenInternalTitle, "Pages with Broken Internal Links\r\n"},
    {kPassWord, "Pass"},
    {kFailureWord, "Failure"},
    {kWarningWord, "Warning"},
    {kNoProblemsMessage, "No problems were detected."},
    {kProblemsMessage, "The following problems were detected:"},
    {kCompletedAt, "Completed at"},
    {kFailedToStartAt, "Failed to start at"},
    {kNoConnectionMessage, "Could not connect to the server."},
    {kBrokenExternalTitle, "Pages with Broken External Links\r\n"},
    {kOrphansTitle, "Orphan Files\r\n"},
    {kMovedTitle, "Permanently Moved Pages\r\n"},
    {kFailedRulesTitle, "Failed Vettics\r\n"},
    {kSlowTitle, "Slow Downloading Pages (threshold %d seconds)\r\n"},
    {kSlowLine, "\t%s - %d sec. to download\r\n"},
    {kGlobalRule, "  GLOBAL"}};
const bool g_stringsRegistered = platform::framework::RegisterStrings(kStrings);

// Frames and the other kinds that stand inside a page are no orphans of their own.
constexpr std::int32_t kFrameLikeKinds[] = {9, 17, 20, 21, 22};

std::string stringOf(unsigned id)
{
    std::string text;
    platform::framework::LoadStringResource(id, text);
    return text;
}

// The string of id used as a format with the arguments.
template <class... Args>
std::string formatted(unsigned id, Args... args)
{
    const std::string format = stringOf(id);
    // The first pass only measures, so that addresses of any length fit. An empty format or a
    // formatting error gives an empty string.
    const int length = std::snprintf(nullptr, 0, format.c_str(), args...);
    if (length <= 0)
        return {};
    // One character more than the text, for the terminator the second pass writes; the resize
    // below drops it again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), args...);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The node's full address as the site wrote it, without the fragment of the link that
// first named it.
std::string urlOf(const CGraphNode& node)
{
    const CUri* uri = node.element.uri();
    if (!uri)
        return {};
    // Cutting at the first "#" makes "/a.htm#x" and "/a.htm" the same page in the lists, which the
    // duplicate check in PairList depends on.
    std::string url = uri->fullOriginal();
    if (const std::size_t fragment = url.find('#'); fragment != std::string::npos)
        url.resize(fragment);
    return url;
}

// Appends (page, detail) unless the list holds that pair already.
class PairList {
public:
    explicit PairList(std::vector<CProblemReport::Item>& items) : m_items(items) {}
    void add(std::string page, std::string detail)
    {
        // The set takes copies of both strings here, so they can still be moved into the item
        // afterwards. Swapping the two steps would record emptied strings as seen.
        if (m_seen.emplace(page, detail).second)
            m_items.push_back({std::move(page), std::move(detail), 0});
    }

private:
    std::vector<CProblemReport::Item>& m_items;
    std::set<std::pair<std::string, std::string>> m_seen;
};

}  // namespace

CProblemReport::Settings CProblemReport::Settings::Of(const CStartupParms& params)
{
    Settings settings;
    settings.brokenInternal = params.m_bDisplayBrokenInternal != 0;
    settings.brokenExternal = params.m_bDisplayBrokenExternal != 0;
    settings.orphans = params.m_bDisplayOrphans != 0;
    settings.movedPages = params.m_bDisplayMovedPages != 0;
    settings.slowPages = params.m_bDisplaySlowPages != 0;
    settings.failedRules = params.m_bDisplayAssertions != 0;
    settings.slowThreshold = params.m_nSlowThreshold;
    return settings;
}

void CProblemReport::Collect(CSiteManager& manager)
{
    (void)g_stringsRegistered;
    collectBrokenLinks(manager);
    if (m_settings.movedPages) {
        m_movedPages.clear();
        CGraphNodePtrList moved;
        manager.moved_nodes_of(moved, g_AllNodesFilter);
        for (CGraphNode* node : moved)
            m_movedPages.push_back({urlOf(*node), {}, 0});
    }
    if (m_settings.orphans) {
        m_orphans.clear();
        // Broken files are kept out of the orphans by the state half of this filter, and pages of
        // other sites by the place half.
        CFilter filter(CFilter::kValidOrNotVerified, CFilter::kInternalOnly);
        for (const std::int32_t kind : kFrameLikeKinds)
            filter.exclude_kind(kind);
        CGraphNodePtrList orphans;
        manager.orphan_nodes_not_ignored_of(orphans, filter);
        for (CGraphNode* node : orphans)
            m_orphans.push_back({urlOf(*node), {}, 0});
    }
    collectSlowPages(manager);
    collectFailedRules(manager);
    // The graph's order depends on the crawl's: the lists go by address, so that two
    // reports of the same site read alike.
    const auto byAddress = [](const Item& a, const Item& b) {
        return a.url != b.url ? a.url < b.url : a.detail < b.detail;
    };
    // The slow pages are left out on purpose of order: collectSlowPages has already sorted them by
    // time, and sorting them here would undo that.
    for (std::vector<Item>* list : {&m_brokenInternal, &m_brokenExternal, &m_orphans, &m_movedPages, &m_failedRules})
        std::stable_sort(list->begin(), list->end(), byAddress);
}

void CProblemReport::collectBrokenLinks(CSiteManager& manager)
{
    // Both lists are emptied before the switches are looked at, and again filled from nothing, so
    // a repeated Collect does not add to the earlier result.
    m_brokenInternal.clear();
    m_brokenExternal.clear();
    if (!m_settings.brokenInternal && !m_settings.brokenExternal)
        return;
    // Both loops below share these two objects, so a pair is listed once across the whole call. A
    // page that links three times to the same missing page gives one line.
    PairList internal(m_brokenInternal);
    PairList external(m_brokenExternal);
    CGraphNodePtrList broken;
    manager.all_nodes_of(broken, CFilter(CFilter::kBrokenOnly, CFilter::kAnyPlace), false);
    for (CGraphNode* node : broken) {
        // The broken target decides the list, not the page that links to it: an internal page with
        // a dead link to another site goes under the external title.
        const bool isExternal = node->element.m_bExternal != 0;
        if (isExternal ? !m_settings.brokenExternal : !m_settings.brokenInternal)
            continue;
        const std::string target = urlOf(*node);
        CGraphNodePtrList sources;
        // The items name the pages to be mended, so each broken node is turned into its inbound
        // pages. A broken node that no page links to adds nothing here.
        manager.inbound_nodes_of(sources, node->key_text(), g_AllNodesFilter);
        for (CGraphNode* source : sources)
            (isExternal ? external : internal).add(urlOf(*source), target);
    }
    // A link to a name its page lacks is broken too: listed with the page it points into,
    // "page#name", as the HTML reports count it among the broken links.
    CGraphNodePtrList pages;
    manager.all_nodes_of(pages, CFilter(CFilter::kValidOnly, CFilter::kInternalOnly), false);
    for (CGraphNode* page : pages) {
        for (const auto& link : page->out_anchors) {
            if (link->state_of() != CAnchoredLink::kBroken)
                continue;
            // A link without a target page counts as internal, since there is no element to tell
            // its place.
            const bool isExternal = link->m_pTargetPage && link->m_pTargetPage->element.m_bExternal != 0;
            if (isExternal ? !m_settings.brokenExternal : !m_settings.brokenInternal)
                continue;
            // urlOf has removed any fragment from the target, so the name is added exactly once: a
            // link to the missing name "top" in "/b.htm" is listed as "/b.htm#top". Without a
            // target page the address held by the link stands in.
            const std::string target = link->m_pTargetPage ? urlOf(*link->m_pTargetPage) : link->target_address();
            (isExternal ? external : internal).add(urlOf(*page), target + "#" + link->anchor_of());
        }
    }
}

void CProblemReport::collectSlowPages(CSiteManager& manager)
{
    if (!m_settings.slowPages)
        return;
    m_slowPages.clear();
    manager.compute_average_times();
    CGraphNodePtrList pages;
    manager.all_nodes_of(pages, CFilter(CFilter::kValidOnly, CFilter::kInternalOnly), false);
    for (CGraphNode* node : pages) {
        double seconds = 0;
        // The kind is tested first, so is_slow_page is asked about page kinds only. It hands the
        // download time back through seconds, which the sort below and the report line both use.
        if (node->element.is_page_kind() && manager.is_slow_page(node->key_text(), m_settings.slowThreshold, seconds))
            m_slowPages.push_back({urlOf(*node), {}, seconds});
    }
    // Slowest first; pages of equal time keep the graph's order.
    std::stable_sort(m_slowPages.begin(), m_slowPages.end(),
                     [](const Item& a, const Item& b) { return a.seconds > b.seconds; });
}

void CProblemReport::collectFailedRules(CSiteManager& manager)
{
    if (!m_settings.failedRules)
        return;
    m_failedRules.clear();
    CGraphNodePtrList nodes;
    manager.nodes_with_assertions_of(nodes);
    for (CGraphNode* node : nodes) {
        const std::string page = urlOf(*node);
        // Each failed rule gives an item of its own, so a page with two failed rules appears
        // twice. Unlike the broken links, these items are not checked for duplicates.
        for (CExpressionElement* element : node->page_rules()) {
            const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
            if (!rule || rule->m_nStatus != CAssertionNode::kFailed)
                continue;
            std::string description = PageRuleTypeText(rule->m_nFlags) + " \"" + rule->m_sTarget + "\"";
            // A nonzero m_nFailures serves here as the mark of a global rule; its value is not
            // printed.
            if (rule->m_nFailures != 0)
                description += stringOf(kGlobalRule);
            m_failedRules.push_back({page, std::move(description), 0});
        }
    }
}

std::string CProblemReport::Text(const std::string& siteRoot, bool connectFailed, const std::string& now,
                                 int& code) const
{
    std::string sections;
    if (!connectFailed) {
        // Writes a title and its lines only when there is something to list. The code further down
        // relies on this: a title written for an empty list would turn a "no problems" report into
        // one with problems.
        const auto section = [&](bool on, const std::vector<Item>& items, const std::string& title, auto line) {
            if (!on || items.empty())
                return;
            sections += "\r\n" + title;
            for (const Item& item : items)
                sections += line(item);
        };
        const auto brokenLine = [](const Item& item) {
            return formatted(kBrokenLinkLine, item.url.c_str(), item.detail.c_str());
        };
        const auto pageLine = [](const Item& item) { return "\t" + item.url + "\r\n"; };
        section(m_settings.brokenInternal, m_brokenInternal, stringOf(kBrokenInternalTitle), brokenLine);
        section(m_settings.brokenExternal, m_brokenExternal, stringOf(kBrokenExternalTitle), brokenLine);
        // Orphans are known only where the scan sees every file: not on an http site.
        section(m_settings.orphans && !StartsWithNoCase(siteRoot, "http"), m_orphans, stringOf(kOrphansTitle),
                pageLine);
        section(m_settings.movedPages, m_movedPages, stringOf(kMovedTitle), pageLine);
        section(m_settings.failedRules, m_failedRules, stringOf(kFailedRulesTitle),
                [](const Item& item) { return "\t" + item.url + " -- " + item.detail + "\r\n"; });
        section(m_settings.slowPages, m_slowPages, formatted(kSlowTitle, m_settings.slowThreshold),
                [](const Item& item) {
                    // Rounded up, so a page of 20.4 seconds reads 21. Cutting the fraction off
                    // would show 20, the same as a threshold of 20 in the title.
                    return formatted(kSlowLine, item.url.c_str(), static_cast<int>(std::ceil(item.seconds)));
                });
    }
    // The result follows from what was written, not from what was collected. If orphans are the
    // only finding and the site root is an http address, their section is held back and the code
    // is kNoProblems.
    code = connectFailed ? kUnreachable : sections.empty() ? kNoProblems : kProblems;
    const unsigned phrase = code == kUnreachable ? kFailedToStartAt : kCompletedAt;
    const unsigned word = code == kUnreachable ? kFailureWord : code == kNoProblems ? kPassWord : kWarningWord;
    const unsigned message =
        code == kUnreachable ? kNoConnectionMessage : code == kNoProblems ? kNoProblemsMessage : kProblemsMessage;
    // The header is put together last because its wording depends on the code, yet it goes before
    // the sections. When the connection failed, sections is still empty and the header is the
    // entire report.
    std::string text = "Scan Status: " + stringOf(phrase) + " " + now + "\r\n";
    text += "     Result: " + stringOf(word) + "\r\n";
    text += "             " + stringOf(message) + "\r\n";
    return text + sections;
}
