// What the crawl asks of the scan while it runs, and the site values computed here: the
// current file, links left, document statistics, folder-hierarchy inserts, total page
// sizes and the average times.

#include "SiteManager.h"

#include "Element.h"
#include "Filter.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "MasterExpander.h"
#include "NodeHierarchyUri.h"
#include "Parse.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"
#include "VarloRunTime.h"
#include "WebServiceRuleTexts.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace {

// Answers what is asked of a scan by combining the link graph's figures with a few values the
// manager keeps. Document statistics go from the parser into a node and the graph's totals, and
// the average times are later computed from those totals. The size of a page is a recursive sum
// over its frames, contained objects and style sheets. Page rules get a key made from the start
// address before the graph files them. The current file and the averages have a lock each, and
// readers receive copies.
constexpr std::uint32_t kQueryTrace = crGeneral3;

}  // namespace

void CSiteManager::current_file_of(std::string& text) const
{
    std::lock_guard lock(m_currentFileLock);
    text = m_sCurrentFile;
}

void CSiteManager::set_current_file(const std::string& text)
{
    std::lock_guard lock(m_currentFileLock);
    m_sCurrentFile = text;
}

int CSiteManager::busy_expander_count() const { return m_pMasterExpander->busyExpanderCount(); }

int CSiteManager::links_left_of() const
{
    // Pages being worked on count as left too: 3 busy expanders and 10 unknown links give 13.
    return busy_expander_count() + static_cast<int>(m_pLinkGraph->unknown_link_count());
}

void CSiteManager::record_document_stats(const CParse& parser, CGraphNode* node)
{
    if (!node)
        return;
    std::int32_t length = parser.document_length_of();
    // A document length of 0 is replaced by the length read, and the same value goes to the node
    // and to the totals.
    if (length == 0)
        length = parser.document_length_read();
    const std::int32_t readTime = parser.document_read_time_of();
    const std::int32_t requestTime = parser.document_request_time_of();
    // The two calls take the times in opposite order: the element gets the request time before the
    // read time, the totals the read time first. withdraw_from_totals later subtracts what the
    // node holds, so both must be given the same figures.
    node->element.set_document_attributes(parser.document_last_modified(), length, requestTime, readTime);
    m_pLinkGraph->add_totals(length, 1, readTime, requestTime, 1);
}

std::uint8_t CSiteManager::insertVHElement(const char* folder, const CUri* uri)
{
    RuntimeTraceDetail(kQueryTrace, "CSiteManager::insertVHElement virtualDirectory.addItem %s %s ",
                       folder ? folder : "pFileUri = NULL", uri ? uri->fullOriginal().c_str() : "szDirectory = NULL");
    // The item's key, name and url are built before the hierarchy is locked: every worker
    // files its pages in it.
    const std::optional<HierarchyUri> parts = uri ? std::optional<HierarchyUri>(hierarchy_uri_of(*uri)) : std::nullopt;
    PreparedHierarchyItem item =
        m_pLinkGraph->m_VirtualHierarchy.prepareItem(folder ? folder : "", parts ? &*parts : nullptr);
    CDoorLock lock(m_pLinkGraph->m_vhdoor, __FILE__, __LINE__);
    return m_pLinkGraph->m_VirtualHierarchy.addPrepared(std::move(item)) ? 1 : 0;
}

// Starts with an empty list of counted pages; the overload below hands that list down its
// recursion.
std::int32_t CSiteManager::total_size_of(std::string_view key)
{
    std::vector<const CGraphNode*> counted;
    return total_size_of(key, counted);
}

// Returns -1 when the key has no node, 0 when the page is already in counted, else the sum of
// lengths. A page of 1000 bytes with one contained image of 500 gives 1500, however often the
// image comes up.
std::int32_t CSiteManager::total_size_of(std::string_view key, std::vector<const CGraphNode*>& counted)
{
    int found = 0;
    CGraphNode* node = m_pLinkGraph->node_of(key, found);
    if (!node)
        return -1;
    const auto countOnce = [&counted](const CGraphNode* n) {
        if (std::find(counted.begin(), counted.end(), n) != counted.end())
            return false;
        counted.push_back(n);
        return true;
    };
    // Pages that frame each other are summed once each: a page already counted adds
    // nothing more when a frame leads back to it.
    if (!countOnce(node))
        return 0;
    std::int32_t total = node->element.m_lLength;

    CError error;
    const CFilter internal(0, CFilter::kInternalOnly);
    const CFilter anywhere(0, CFilter::kAnyPlace);
    CGraphNodePtrList frames;
    m_pLinkGraph->frame_nodes_of(key, frames, internal, error);
    const auto addContained = [&](const CFilter& filter) {
        CGraphNodePtrList contained;
        m_pLinkGraph->contained_nodes_of(key, contained, filter, error);
        for (CGraphNode* object : contained) {
            if (countOnce(object))
                total += object->element.m_lLength;
        }
    };
    // A page without frames is its own length, its contained objects wherever they lie, and the
    // style sheets among its outbound links.
    if (frames.IsEmpty()) {
        addContained(anywhere);
        CGraphNodePtrList outbound;
        m_pLinkGraph->outbound_nodes_of(key, outbound, anywhere, error);
        for (CGraphNode* target : outbound) {
            // The kind is tested first, so that a linked page which is no style sheet does not
            // enter counted and can still be summed as a frame.
            if (target->element.m_nKind == kElementStyleSheet && countOnce(target))
                total += target->element.m_lLength;
        }
        return total;
    }
    for (CGraphNode* frame : frames) {
        // A page found among its own frames gets its internal contained objects added here, as the
        // recursion would return 0 for a page already counted.
        if (frame == node) {
            addContained(internal);
            break;
        }
        const std::string frameKey = frame->key_text();
        const std::int32_t frameSize = total_size_of(frameKey, counted);
        // The -1 of a frame without a node must not lower the total.
        if (frameSize > 0)
            total += frameSize;
    }
    return total;
}

// Read time is per kilobyte: a sum of 4500 gives 4 whole seconds, and with 8192 bytes, or 8
// kilobytes, the average is 0.5.
void CSiteManager::compute_average_times()
{
    const CLinkGraph::Totals totals = m_pLinkGraph->totals();
    const std::int32_t readSeconds = totals.readTimeSum / 1000;
    const double kilobytes = totals.size / 1024.0;
    std::lock_guard lock(m_averagesLock);
    // Both are reset first, so that an early return does not leave the averages of an earlier
    // computation.
    m_fAvgReadTime = 0;
    m_fAvgRequestTime = 0;
    if (readSeconds == 0)
        return;
    // A site without bytes or without timed requests has no average of that kind.
    if (kilobytes > 0)
        m_fAvgReadTime = static_cast<float>(readSeconds / kilobytes);
    if (totals.timedDocuments > 0)
        m_fAvgRequestTime =
            static_cast<float>(totals.requestTimeSum / 1000) / static_cast<float>(totals.timedDocuments);
}

float CSiteManager::get_average_read_time() const
{
    std::lock_guard lock(m_averagesLock);
    return m_fAvgReadTime;
}

float CSiteManager::get_average_request_time() const
{
    std::lock_guard lock(m_averagesLock);
    return m_fAvgRequestTime;
}

double CSiteManager::GetTotalSiteSize() { return m_pLinkGraph->totals().size; }

void CSiteManager::ValidateAnchorLinks() { m_pLinkGraph->ValidateAnchorLinks(static_cast<std::uint32_t>(m_nLevelLimit)); }

bool CSiteManager::GenerateAssertionKey(std::string& path, std::string& key) const
{
    // A folder site's start address stays a "file:" address, so that the key is made as the
    // keys of its nodes are.
    const std::string base =
        m_pParamsXml ? m_pParamsXml->start_URI : (m_pParams ? m_pParams->m_sStartURI : std::string());
    // Without its leading separator the path is resolved relative to the start address and not
    // from the root of the server.
    if (!path.empty() && (path.front() == '/' || path.front() == '\\'))
        path.erase(0, 1);
    if (path.empty() || path.back() == '/' || path.back() == '\\')
        path += '*';
    std::string resolved;
    if ((uriUtils::resolveRelativePath(base, path, resolved, {}) & (kResolveFailed | kResolveNoScheme)) != 0) {
        RuntimeError("CSiteManager::GenerateAssertionKey() - Unable to create assertion key");
        return false;
    }
    // Case is handled by the site's own setting, as the key has to match the node keys as text.
    key = normalizeUriText(resolved, !case_sensitive());
    return !key.empty();
}

// Returns null once the graph has taken the rule; a rule without a key is handed back, and the
// caller still owns it.
std::unique_ptr<CAssertionNode> CSiteManager::add_page_rule(std::string path, std::unique_ptr<CAssertionNode> rule)
{
    std::string key;
    if (!GenerateAssertionKey(path, key))
        return rule;
    m_pLinkGraph->add_single_page_assertion(key, std::move(rule));
    return nullptr;
}

void CSiteManager::prepare_page_rules(CParsedPageRules parsed)
{
    CAssertionNodeList siteWide(false);
    for (std::unique_ptr<CAssertionNode>& rule : parsed.m_Rules) {
        if ((rule->m_nFlags & CAssertionNode::kSiteWide) != 0) {
            siteWide.AddTail(rule.release());
            continue;
        }
        // The page is copied first, because the rule it belongs to is moved away in the same call.
        const std::string page = rule->m_sPage;
        if (std::unique_ptr<CAssertionNode> unfiled = add_page_rule(page, std::move(rule)))
            m_pLinkGraph->keep_unplaced_rule(std::move(unfiled));
    }
    m_pLinkGraph->set_global_assertions(siteWide);
    for (CCompoundExpression& compound : parsed.m_Compounds)
        add_compound_page_rule(std::move(compound));
}

void CSiteManager::add_compound_page_rule(CCompoundExpression rule) { m_pLinkGraph->insert_compound_expression(rule); }

void CSiteManager::evaluate_compound_rules() { m_pLinkGraph->evaluate_compound_expressions(); }

void CSiteManager::evaluate_web_service_rules()
{
    // The calls go out with the scan's own fetch settings, whichever thread asks.
    CFetchContext::Binding fetch(m_fetchContext);
    m_pLinkGraph->evaluate_web_service_assertions();
}

void CSiteManager::prepare_web_service_rules(std::string_view text)
{
    m_pLinkGraph->set_web_service_assertions(ParseWebServiceRuleText(text).m_Rules);
}
