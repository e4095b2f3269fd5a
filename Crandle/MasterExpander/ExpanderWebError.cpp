// The mapping of a failed fetch to the node's link state, status and retry.

#include "Expander.h"

#include "FetchErrorCodes.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "RuntimeScope.h"
#include "SiteManager.h"
#include "Uri.h"
#include "VarloRunTime.h"

#include "ExpanderSupport.h"

namespace {

// Tries of one link in all: the first and two retries.
constexpr std::int32_t kRetriesBeforeBroken = 2;

// The status a link that is tried again gets, so that the next fetch handles it as before.
std::int32_t retry_status_of(const CElement& element, bool internetSite)
{
    if (element.is_parseable(internetSite))
        return CGraphNode::kParsePage;
    switch (element.m_nKind) {
    case 18: return CGraphNode::kImageMap;
    case 39: return CGraphNode::kWordDocument;
    default: return CGraphNode::kCheckOnly;
    }
}

// A link that needs credentials the scan was not given exists: it is valid, flagged, filed,
// and named among the warnings with its reason.
void accept_protected_link(CGraphNode* node, CSiteManager* siteManager, CError& err, std::int32_t flag)
{
    node->element.m_nFlags |= flag;
    node->element.set_link_state(kLinkValid);
    if (siteManager)
        siteManager->fetch_failures().warn(expander::url_of(node), ProtectedLinkWarning(err));
    err.clear();
    if (siteManager) {
        siteManager->insertVHElement(nullptr, node->element.uri());
        siteManager->fire_event(EVENT_SITE_TOTAL_CHANGED, 0, 0);
    }
}

void mark_broken(CGraphNode* node, CSiteManager* siteManager)
{
    node->element.set_link_state(kLinkBroken);
    if (siteManager)
        siteManager->fire_event(EVENT_SITE_TOTAL_CHANGED, 6, 0);
}

}  // namespace

void CExpander::check_web_error(CGraphNode* node, CExpander* worker, CError& err)
{
    CRuntimeScope scope(crGeneral2, "CExpander::check_web_error");
    const std::string name = err.name_of();
    RuntimeTrace(crGeneral2, "check_web_error %s", name.c_str());
    if (node == nullptr)
        return;
    CSiteManager* siteManager = worker ? worker->siteManager() : nullptr;
    CLinkGraph* graph = siteManager ? &siteManager->link_graph() : nullptr;
    const std::string url = expander::url_of(node);

    // A fetch cut short because the scan stops is no outcome of the link: it stays as it was
    // (the same as a page fetched while the stop flag is set).
    if (err.code_of() == CError::REMOTE_CONNECTION_CANCELLED &&
        ((siteManager && siteManager->m_bStopping.load() != 0) || (worker && worker->m_bInterrupted.load()))) {
        RuntimeTrace(crGeneral2, "check_web_error: fetch of %s stopped", url.c_str());
        return;
    }

    if (siteManager)
        siteManager->fetch_failures().record(url, FailureReasonOf(err));

    // A node that was never queued through the counting path starts at -1: it still gets
    // its three tries.
    if (node->retry_count < 0)
        node->retry_count = 0;
    if (node->retry_count >= kRetriesBeforeBroken) {
        if (err.code_of() == CError::READ_TIMED_OUT && graph)
            graph->clear_links_of(node);
        RuntimeTrace(crGeneral2, "check_web_error() 3 tries on Link %s ", url.c_str());
        mark_broken(node, siteManager);
        return;
    }

    switch (err.code_of()) {
    case CError::INTERNET_CANNOT_CONNECT:
        // The master counts the worker's connection as dropped; the node stays as it is.
        break;
    case CError::READ_TIMED_OUT:
        if (graph)
            graph->clear_links_of(node);
        [[fallthrough]];
    case CError::GENERAL_INTERNET_ERROR:
    case CError::INTERNET_RESET_CONNECTION:
    case CError::REQUEST_TIMED_OUT: {
        ++node->retry_count;
        if (siteManager)
            siteManager->fetch_failures().count_retry();
        node->element.set_link_state(kLinkNotVerified);
        const std::int32_t retry =
            retry_status_of(node->element, siteManager && siteManager->m_nSiteKind == CSiteManager::kInternetSite);
        if (graph) {
            graph->set_node_status(node, retry);
            graph->push_unknown_link(node, false);
        } else {
            node->status = retry;
        }
        break;
    }
    case CError::SERVER_UNAUTHORIZED_ERROR:
        // Credentials the server refused make a broken link; a page that asks for a password
        // the scan does not have exists, and the report says why it was not read.
        if (FailureReasonOf(err) == kPasswordRefused) {
            mark_broken(node, siteManager);
            break;
        }
        accept_protected_link(node, siteManager, err, kPageFlagAuthorisation);
        break;
    case CError::PROXY_UNAUTHORIZED_ERROR:
        accept_protected_link(node, siteManager, err, kPageFlagAuthorisation);
        break;
    case CError::SERVER_FORBIDDEN_ERROR:
        // The server refuses the page to everyone: a broken link, "[403] forbidden".
        node->element.m_nFlags |= kPageFlagAuthorisation | kPageFlagForbidden;
        mark_broken(node, siteManager);
        break;
    default:
        RuntimeWarning(crGeneral2, "check_web_error() default handling\nLink: %s\nError: %s", url.c_str(),
                       name.c_str());
        mark_broken(node, siteManager);
        break;
    }
}
