// The problem and rule reports of CReportBuilder (types 23 to 31, 39 to 44).

#include "ReportBuilder.h"

#include "ReportFieldValues.h"
#include "ReportTexts.h"

#include "AssertionNode.h"
#include "ElementKinds.h"
#include "FetchErrorCodes.h"
#include "Filter.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "RuntimeScope.h"
#include "SiteManager.h"
#include "StartupParms.h"
#include "TransferTime.h"
#include "UriFactory.h"
#include "VarloRunTime.h"
#include "WebServiceAssertion.h"
#include "WebServicePage.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_set>

using reportfields::ReportText;

namespace {

// The nodes shown as permanently moved: a node that answered 301 itself, and the page an
// address moved to when the alias left at the old address keeps the 301 (the page was
// reached through another link first). Which of the two a crawl gives depends on which
// worker came first; the report is the same either way.
std::unordered_set<const CGraphNode*> MovedNodesOf(CSiteManager& manager)
{
    CGraphNodePtrList list;
    // The filter is as wide as it can be, since the set is used for membership tests alone. Each
    // caller narrows the result through the nodes it walks, and takes its row order from that
    // walk, because an unordered set has none to offer.
    manager.moved_nodes_of(list, CFilter(CFilter::kAnyState, CFilter::kAnyPlace));
    return {list.begin(), list.end()};
}

constexpr std::uint32_t kReportTrace = 0x1;
const char* const kWebServiceRuleType = ".NET Assertion";

std::string FormatNumber(const std::string& format, long value)
{
    // The format must take exactly one long. Output beyond 255 characters is cut, as snprintf
    // keeps the last place for the terminator.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format.c_str(), value);
    return buffer;
}

bool IsPageKind(int kind)
{
    // The last test is a range over the element kinds, so a kind numbered between
    // kElementNotesDatabase and kElementNotesAgent counts as a page too.
    return kind == kElementHtml || kind == kElementQuery || kind == kElementBookmark || kind == 27 ||
           (kind >= kElementNotesDatabase && kind <= kElementNotesAgent);
}

// The web-service rules of the site that belong to the node's page, in list order.
std::vector<const CWebServiceAssertion*> WebServiceRulesOf(CSiteManager& manager, CGraphNode& node)
{
    const WebServiceAssertionList& rules = manager.link_graph().web_service_assertions();
    // Spares a site without such rules the making of a WebServicePage for every node asked about.
    if (rules.empty())
        return {};
    return WebServicePage(node.element, manager.site_root_of()).RulesOf(rules);
}

}  // namespace

ReportRow CReportBuilder::copyOf(CGraphNode* node, int problem, std::string defectInfo)
{
    // Rows made here carry texts of their own, and callers go on to fill more of them through
    // row.texts. Problems that need no text use a plain ReportRow instead.
    ReportRow row(node, problem);
    row.own_texts().defectInfo = std::move(defectInfo);
    return row;
}

bool CReportBuilder::keepRuleRow(ReportRow row)
{
    // The mark is set only when a further row is turned away, so a report that ends exactly at the
    // limit does not count as truncated. Callers must stop on false, since each later row would be
    // refused as well.
    if (m_rows.size() >= kRuleRowLimit) {
        m_truncated = true;
        return false;
    }
    keep(std::move(row));
    return true;
}

std::string CReportBuilder::ruleNameWithCompound(const std::string& name) const
{
    // The first compound expression that uses the rule wins, even if others use it too: rule "A"
    // used by compound "C" becomes "A (C)".
    for (const CCompoundExpression& compound : m_manager.link_graph().compound_expressions())
        if (compound.UsesRule(name))
            return name + " (" + compound.GetName() + ")";
    return name;
}

// One row per problem of every node: each broken link, broken anchor and failed rule of a
// page, and the page itself once for each of its other problems.
void CReportBuilder::doAllProblems()
{
    CLinkGraph& graph = m_manager.link_graph();
    // Looked up once for the whole report, as the loop below only needs to test each node against
    // it.
    const std::unordered_set<const CGraphNode*> moved = MovedNodesOf(m_manager);
    for (CGraphNode* node : gather(CFilter())) {
        const CElement& element = node->element;
        const std::string key = node->key_text();
        std::vector<const CWebServiceAssertion*> serviceRules;
        // A set of bits: the tests below record what is wrong with the node, and the loop at the
        // end turns each bit into rows. The display switches act here, so a kind that is switched
        // off never sets its bit.
        int problems = 0;
        if (m_params.m_bDisplayAssertions) {
            if (element.m_nKind == kElementWebService)
                serviceRules = WebServiceRulesOf(m_manager, *node);
            // Having service rules at all is enough to set the bit, even if every one of them
            // passed. The row loops below check each outcome, so a passed rule still gives no row.
            if (!serviceRules.empty() || m_manager.has_failed_assertions(key) == CLinkGraph::kRuleFailed)
                problems |= kProblemFailedRule;
        }
        std::vector<std::string> brokenLinks;
        std::vector<std::string> brokenAnchors;
        if (m_params.m_bDisplayPagesWithBroken) {
            if (graph.broken_links_of(node, brokenLinks))
                problems |= kProblemBrokenLink;
            if (graph.broken_anchors_of(node, brokenAnchors))
                problems |= kProblemPageBrokenAnchor;
        }
        if (m_params.m_bDisplayOrphans && m_manager.IsAnOrphan(*node))
            problems |= kProblemOrphan;
        if (m_params.m_bDisplayViruses && !element.rare_texts().virus_name.empty())
            problems |= kProblemVirus;
        // The kind is tested before the size is asked for. A negative total size counts as zero
        // bytes, and a page that takes exactly the threshold is not slow, as the comparison is
        // strict.
        if (m_params.m_bDisplaySlowPages && IsPageKind(element.m_nKind) &&
            SecondsAt28k(std::max<std::int32_t>(0, m_manager.total_size_of(key))) > m_params.m_nSlowThreshold)
            problems |= kProblemSlow;
        // This and the next test concern the node's own state, whereas kProblemBrokenLink concerns
        // the links on it. One missing page can therefore give a row for itself and another for
        // each page that links to it.
        if (m_params.m_bDisplayBrokenInternal && element.m_bExternal == 0 && element.m_nLinkState == kLinkBroken)
            problems |= kProblemInternalNotFound;
        if (m_params.m_bDisplayBrokenExternal && element.m_bExternal != 0 && element.m_nLinkState == kLinkBroken)
            problems |= kProblemExternalNotFound;
        if (m_params.m_bDisplayMovedPages && moved.contains(node))
            problems |= kProblemMoved;

        // Doubling the flag visits one bit at a time, so a node's rows come in ascending order of
        // problem value. kProblemPageBrokenAnchor is the last value visited: a problem with a
        // higher bit would be recorded above but never become a row.
        for (int flag = 1; flag <= kProblemPageBrokenAnchor; flag <<= 1) {
            if (!(problems & flag))
                continue;
            if (flag == kProblemBrokenLink) {
                // Each flag comes up once per node, so the texts can be moved out of the vector.
                for (std::string& link : brokenLinks)
                    keep(copyOf(node, flag, std::move(link)));
            } else if (flag == kProblemPageBrokenAnchor) {
                for (std::string& anchor : brokenAnchors)
                    keep(copyOf(node, flag, std::move(anchor)));
            } else if (flag == kProblemFailedRule) {
                for (const CWebServiceAssertion* rule : serviceRules) {
                    if (rule->m_nOutcome != CWebServiceAssertion::kFailed)
                        continue;
                    ReportRow row = copyOf(node, flag, rule->m_sName);
                    row.texts->ruleType = kWebServiceRuleType;
                    row.texts->ruleValue = rule->m_sResponse;
                    keep(std::move(row));
                }
                for (const CExpressionElement* item : node->page_rules()) {
                    const CAssertionNode* rule = CAssertionNodeList::RuleOf(item);
                    if (!rule || rule->m_nStatus != CAssertionNode::kFailed)
                        continue;
                    ReportRow row = copyOf(node, flag, ruleNameWithCompound(rule->m_sName));
                    row.texts->ruleType = CReportFieldValues::RuleTypeText(rule->m_nFlags) +
                                          (rule->m_nFailures != 0 ? ReportText(8086) : std::string());
                    row.texts->ruleValue = rule->m_sTarget;
                    keep(std::move(row));
                }
            } else {
                keep(ReportRow(node, flag));
            }
        }
    }
}

void CReportBuilder::doPagesWithBrokenLinks()
{
    CLinkGraph& graph = m_manager.link_graph();
    for (CGraphNode* node : gather(CFilter())) {
        // One vector is handed to both calls, so that links and anchors are counted together. This
        // relies on broken_anchors_of adding to what is already there.
        std::vector<std::string> texts;
        graph.broken_links_of(node, texts);
        graph.broken_anchors_of(node, texts);
        if (texts.empty())
            continue;
        // A single problem is shown by its own text, several by their number alone: with two links
        // and one anchor, the value 3 goes into the format. The row is marked kProblemBrokenLink
        // even when only anchors are broken.
        keep(copyOf(node, kProblemBrokenLink,
                    texts.size() == 1 ? texts.front() : FormatNumber(ReportText(8057), static_cast<long>(texts.size()))));
    }
}

void CReportBuilder::doLinksNotFound()
{
    CRuntimeScope scope(kReportTrace, "CCrandle::DoLinksNotFound()");
    CLinkGraph& graph = m_manager.link_graph();
    for (CGraphNode* node : gather(CFilter())) {
        const std::string url = node->element.path_text_of();
        RuntimeTrace(kReportTrace, "Node: %s", url.c_str());
        // This row is about the node itself. The anchors further down are looked at whatever the
        // node's state is, so one node can give both sorts of rows.
        if (node->element.m_nLinkState == kLinkBroken) {
            const int code = node->request_data.GetStatusCode();
            // Without a status, the scan's record says why the link failed (a host that
            // cannot be resolved, a refused connection); a loaded map knows only the outcome.
            const CUri* uri = node->element.uri();
            std::string reason = code != 0 || !uri ? std::string() : m_manager.fetch_failures().reason_of(uri->fullOriginal());
            // Tried only when the scan's record gave no reason, and only for addresses whose
            // scheme was not recognised as one of the usual kinds.
            if (reason.empty() && uri && uri->kind == kUriKindOther)
                reason = MisspeltSchemeReason(uri->fullOriginal());
            // The most definite cause is shown: a status code such as 404 first, then the reason
            // found above, and last a text made from the request's outcome.
            keep(copyOf(node, node->element.m_bExternal != 0 ? kProblemExternalNotFound : kProblemInternalNotFound,
                        code != 0          ? FormatNumber(ReportText(8083), code)
                        : !reason.empty() ? reason
                                          : CReportFieldValues::ConnectFailureText(node->request_data.GetOutcome())));
        }
        std::vector<std::string> anchors;
        if (!graph.broken_anchors_of(node, anchors))
            continue;
        RuntimeTrace(kReportTrace, "Node Has broken anchors: %d", static_cast<int>(anchors.size()));
        const bool lowerCase = node->element.uri() && node->element.uri()->lowerCase;
        for (const std::string& anchor : anchors) {
            // The anchor texts are addresses with a fragment and are parsed again to get their
            // path and key. The page's own lowerCase setting is passed on so that the keys follow
            // the same case rule. An address that cannot be parsed loses only its own row.
            const std::unique_ptr<CUri> uri = createURIObject(anchor, {}, lowerCase);
            if (!uri) {
                RuntimeTrace(kReportTrace,
                             "CCrandle::DoLinksNotFound - CUri creation failed for %s. Report will skip this link.",
                             url.c_str());
                continue;
            }
            // The row hangs on the page's node but shows the anchor's address: url, path and key
            // are filled from the anchor, and the page's address becomes the defect text.
            ReportRow row = copyOf(node, kProblemBrokenAnchor, url);
            row.texts->ownAddress = true;
            row.texts->url = anchor;
            row.texts->path = CReportFieldValues::AddressWithFragment(*uri);
            row.texts->key = uri->normalized();
            keep(std::move(row));
        }
    }
}

void CReportBuilder::doBrokenLinksDetails()
{
    CLinkGraph& graph = m_manager.link_graph();
    for (CGraphNode* node : gather(CFilter())) {
        // One row per link, a repeat on the page included, in ascending byte order.
        const auto addCounted = [&](std::vector<std::string> texts, int problem) {
            std::sort(texts.begin(), texts.end());
            for (std::string& text : texts)
                keep(copyOf(node, problem, std::move(text)));
        };
        std::vector<std::string> links;
        graph.broken_links_of(node, links);
        addCounted(links, kProblemBrokenLink);
        std::vector<std::string> anchors;
        graph.broken_anchors_of(node, anchors);
        addCounted(anchors, kProblemPageBrokenAnchor);
    }
}

void CReportBuilder::doFailedRules()
{
    const std::vector<CGraphNode*> nodes = gather(CFilter());
    // The graph's order: ascending by key.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        CGraphNode* node = *it;
        if (node->element.m_nKind == kElementWebService) {
            for (const CWebServiceAssertion* rule : WebServiceRulesOf(m_manager, *node)) {
                if (rule->m_nOutcome != CWebServiceAssertion::kFailed)
                    continue;
                ReportRow row = copyOf(node, kProblemFailedRule, rule->m_sName);
                row.texts->ruleType = kWebServiceRuleType;
                row.texts->ruleValue = rule->m_sExpected;
                // A refused row ends the entire report, not just this node, so what is kept is an
                // unbroken run from the start.
                if (!keepRuleRow(std::move(row)))
                    return;
            }
        }
        for (const CExpressionElement* item : node->page_rules()) {
            const CAssertionNode* rule = CAssertionNodeList::RuleOf(item);
            if (!rule || rule->m_nStatus != CAssertionNode::kFailed)
                continue;
            ReportRow row = copyOf(node, kProblemFailedRule, ruleNameWithCompound(rule->m_sName));
            row.texts->ruleType = CReportFieldValues::RuleTypeText(rule->m_nFlags) +
                                  (rule->m_nFailures != 0 ? ReportText(8086) : std::string());
            row.texts->ruleValue = rule->m_sTarget;
            if (!keepRuleRow(std::move(row)))
                return;
        }
    }
}

void CReportBuilder::doRules()
{
    const std::vector<CGraphNode*> nodes = gather(CFilter());
    // Walked backwards for the same ascending key order as in doFailedRules.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        CGraphNode* node = *it;
        for (const CExpressionElement* item : node->page_rules()) {
            const CAssertionNode* rule = CAssertionNodeList::RuleOf(item);
            if (!rule)
                continue;
            // A status that is neither failed nor unevaluated counts as no problem. The service
            // rules below lean the other way: an outcome that is neither passed nor failed counts
            // as not evaluated.
            const int problem = rule->m_nStatus == CAssertionNode::kFailed         ? kProblemFailedRule
                                : rule->m_nStatus == CAssertionNode::kNotEvaluated ? kProblemRuleNotEvaluated
                                                                                   : kProblemNone;
            const std::string type = CReportFieldValues::RuleTypeText(rule->m_nFlags);
            // The defect text is the rule's type here, not its name as in doFailedRules.
            ReportRow row = copyOf(node, problem, type);
            row.texts->ruleType = type;
            row.texts->ruleValue = rule->m_sTarget;
            if (!keepRuleRow(std::move(row)))
                return;
        }
        // Asked for every node, without a test of its kind, and after the page rules. If the row
        // limit is reached among the page rules, the node's service rules are not listed.
        for (const CWebServiceAssertion* rule : WebServiceRulesOf(m_manager, *node)) {
            const int problem = rule->m_nOutcome == CWebServiceAssertion::kPassed   ? kProblemNone
                                : rule->m_nOutcome == CWebServiceAssertion::kFailed ? kProblemFailedRule
                                                                                    : kProblemRuleNotEvaluated;
            ReportRow row = copyOf(node, problem, rule->m_sExpected);
            row.texts->ruleType = kWebServiceRuleType;
            row.texts->ruleValue = rule->m_sExpected;
            if (!keepRuleRow(std::move(row)))
                return;
        }
    }
}

void CReportBuilder::doMovedPages()
{
    const std::unordered_set<const CGraphNode*> moved = MovedNodesOf(m_manager);
    // The moved set holds nodes of any state and place; this walk limits the report to internal
    // pages that are not broken and settles the order of the rows.
    for (CGraphNode* node : gather(CFilter(CFilter::kValidOrNotVerified, CFilter::kInternalOnly)))
        if (moved.contains(node))
            keep(ReportRow(node, kProblemMoved));
}

void CReportBuilder::doSlowPages()
{
    CGraphNodePtrList list;
    // The manager's list holds candidates only. The time is worked out again below, and a page is
    // kept if it takes longer than the threshold: with a threshold of 20, one of exactly 20
    // seconds is left out.
    m_manager.possible_slow_nodes_of(list, CFilter(CFilter::kValidOrNotVerified, CFilter::kInternalOnly));
    for (CGraphNode* node : list) {
        const std::int32_t size = m_manager.total_size_of(node->key_text());
        if (SecondsAt28k(std::max<std::int32_t>(0, size)) > m_params.m_nSlowThreshold)
            keep(ReportRow(node, kProblemSlow));
    }
}

void CReportBuilder::doOrphans()
{
    CGraphNodePtrList list;
    // The manager picks the orphans and the order of the rows; the display switch that
    // doAllProblems checks for orphans plays no part here.
    m_manager.orphan_nodes_not_ignored_of(list, SiteFilesFilter());
    for (CGraphNode* node : list)
        keep(ReportRow(node, kProblemOrphan));
}
