// The rest of the crawl's work list: emptying the queue, the orphan pass that marks what
// the home page reaches, re-queuing unreached pages, and the verification of one link
// that is not parsed (an external link, an FTP file or a local file).

#include "LinkGraph.h"

#include "AnchoredLinkWalk.h"
#include "Error.h"
#include "FetchErrorCodes.h"
#include "KeyTextSort.h"
#include "NodePointerSet.h"
#include "RuntimeScope.h"
#include "SiteManagerServices.h"
#include "Uri.h"
#include "UriFactory.h"
#include "VFile.h"
#include "VarloRunTime.h"

#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kVerifyCategory = crGeneral2;    // 0x4
constexpr std::uint32_t kFrameCategory = 0x40;
constexpr std::uint32_t kRequestCategory = crGeneral1;   // 0x1
constexpr std::uint32_t kRedirectCategory = crGeneral3;  // 0x20
constexpr int kRedirectLimit = 10;
constexpr int kFtpAttempts = 2;
constexpr std::int32_t kAuthorisationFlag = 0x40;
constexpr std::int32_t kForbiddenFlag = 0x80;

// The request methods tried in turn; -1 ends the walk.
constexpr int kRequestKinds[] = {CVFile::kHead, CVFile::kGet, CVFile::kPost, -1};

// The path of a local file's address: scheme and host taken off.
std::string local_path_of(const std::string& text)
{
    const std::size_t scheme = text.find("://");
    if (scheme == std::string::npos)
        return text;
    const std::size_t path = text.find('/', scheme + 3);
    return path == std::string::npos ? std::string() : text.substr(path);
}

// Closes the request of one attempt; the attempt's own error record keeps its outcome, so
// a failure to close is only traced.
void close_request(CVFile& file)
{
    CError closing;
    file.close(closing);
    if (!closing.is_ok())
        RuntimeTrace(kVerifyCategory, "verify_external: closing the request failed with code %d", closing.code_of());
}

}  // namespace

void CLinkGraph::clear_unknown_links()
{
    CDoorLock lock(unknown_links_door, __FILE_NAME__, __LINE__);
    queue_clear();
}

bool CLinkGraph::unknown_links_empty()
{
    CDoorLock lock(unknown_links_door, __FILE_NAME__, __LINE__);
    return m_UnknownLinks.GetCount() == 0;
}

CGraphNode* CLinkGraph::home_node() const
{
    if (!m_pSiteManager)
        return nullptr;
    const std::string homePage = m_pSiteManager->home_page_of();
    if (homePage.empty())
        return nullptr;
    const std::unique_ptr<CUri> uri = createURIObject(homePage, {}, !m_pSiteManager->case_sensitive());
    CGraphNode* home = nullptr;
    if (!uri || !find_node(uri->normalized(), home))
        return nullptr;
    return home;
}

void CLinkGraph::update_orphans()
{
    CRuntimeScope scope(crScoping, "CLinkGraph::update_orphans()");
    OrphanWalk walk(*this);
    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        CGraphNode* home = home_node();
        if (!home)
            return;
        ++m_nOrphanPass;
        walk.start(home, 1);
    }
    walk.run();
}

void CLinkGraph::UpdateNotOrphans(CGraphNode* start, std::uint32_t depth)
{
    OrphanWalk walk(*this);
    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        walk.start(start, depth);
    }
    walk.run();
}

std::int32_t CLinkGraph::settle_levels(const std::function<bool(const CGraphNode&)>& counted)
{
    CRuntimeScope scope(crScoping, "CLinkGraph::settle_levels()");
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* home = home_node();
    if (!home)
        return 0;
    // Breadth first, so a node is first entered from one of its nearest pages. The walk
    // runs when the graph is at its largest: rather than a set of the nodes entered (8 to 16
    // bytes a node), every level is first turned below zero (its complement) and a node is
    // entered when its level is set again; the nodes not reached get theirs back at the end.
    // A level below zero already (a site map of another writer may hold one) cannot be
    // told apart so: then the walk keeps the set, sized for the whole graph at once.
    UnsettledLevels unsettled(m_SymbolTable);
    NodePointerSet entered;
    if (!unsettled.marked())
        entered.reserve(m_SymbolTable.size());
    const auto enter = [&](CGraphNode* node) { return unsettled.marked() ? node->level < 0 : entered.insert(node); };
    std::deque<CGraphNode*> queue;
    std::int32_t deepest = 0;
    const auto reach = [&](CGraphNode* node, std::int32_t level, bool follow) {
        // A moved page and its target (and its target's, for a chain) are entered together.
        while (node && enter(node)) {
            node->level = level;
            if (counted(*node))
                deepest = std::max(deepest, level);
            if (follow)
                queue.push_back(node);
            CGraphNode* target = nullptr;
            if (node->status != CGraphNode::kAlias || !find_node(node->alias_target(), target))
                break;
            node = target;
        }
    };
    reach(home, 1, true);
    while (!queue.empty()) {
        CGraphNode* node = queue.front();
        queue.pop_front();
        const std::int32_t level = node->level;
        for (CGraphNode* target : node->outbound_links)
            reach(target, level + 1, true);
        // A page's anchored links mostly run in groups into one page, entered at the first.
        const CGraphNode* lastTarget = nullptr;
        WalkAnchoredLinks(node->out_anchors, [&](const CAnchoredLink& anchored) {
            if (anchored.m_pTargetPage != lastTarget) {
                lastTarget = anchored.m_pTargetPage;
                reach(anchored.m_pTargetPage, level + 1, true);
            }
            return true;
        });
        for (CGraphNode* frame : node->frames())
            reach(frame, level + 1, true);
        for (CGraphNode* contained : node->contained_links)
            reach(contained, level + 1, false);
    }
    return deepest;
}

CLinkGraph::UnsettledLevels::UnsettledLevels(const SymbolTable& table) : m_table(table)
{
    bool markable = true;
    m_table.for_each_unordered([&markable](const CGraphNode* node) { markable = markable && (!node || node->level >= 0); });
    if (!markable)
        return;
    m_table.for_each_unordered([](CGraphNode* node) {
        if (node)
            node->level = ~node->level;
    });
    m_bMarked = true;
}

CLinkGraph::UnsettledLevels::~UnsettledLevels()
{
    if (!m_bMarked)
        return;
    m_table.for_each_unordered([](CGraphNode* node) {
        if (node && node->level < 0)
            node->level = ~node->level;
    });
}

CLinkGraph::OrphanWalk::OrphanWalk(CLinkGraph& graph) : m_graph(graph)
{
    CDoorLock lock(m_graph.symbol_table_door, __FILE_NAME__, __LINE__);
    m_graph.m_OrphanWalks.push_back(this);
}

CLinkGraph::OrphanWalk::~OrphanWalk()
{
    CDoorLock lock(m_graph.symbol_table_door, __FILE_NAME__, __LINE__);
    std::erase(m_graph.m_OrphanWalks, this);
}

void CLinkGraph::OrphanWalk::start(CGraphNode* node, std::uint32_t depth)
{
    m_nPass = m_graph.m_nOrphanPass;
    if (node)
        reach(node, depth);
}

void CLinkGraph::OrphanWalk::reach(CGraphNode* node, std::uint32_t depth)
{
    node->orphan_stamp = m_nPass;
    if (depth < static_cast<std::uint32_t>(node->level))
        node->level = static_cast<std::int32_t>(depth);
    if (m_Pending.emplace(node, depth).second)
        m_Queue.push_back({node, depth});
}

void CLinkGraph::OrphanWalk::forget(const CGraphNode* node)
{
    m_Pending.erase(node);
}

void CLinkGraph::OrphanWalk::forget_all()
{
    m_Pending.clear();
}

void CLinkGraph::OrphanWalk::run()
{
    // Breadth first: every node is entered first from one of the nearest pages, so its
    // level is its shortest distance. The table is locked for a batch of nodes at a time,
    // so that crawl workers are not held up for the whole pass; a node that left the graph
    // meanwhile has left m_Pending too (release_node) and is skipped.
    constexpr std::size_t kBatch = 64;
    while (!m_Queue.empty()) {
        CDoorLock lock(m_graph.symbol_table_door, __FILE_NAME__, __LINE__);
        for (std::size_t n = 0; n < kBatch && !m_Queue.empty(); ++n) {
            const Entry entry = m_Queue.front();
            m_Queue.pop_front();
            const auto pending = m_Pending.find(entry.node);
            if (pending == m_Pending.end() || pending->second != entry.depth)
                continue;
            m_Pending.erase(pending);
            visit(entry.node, entry.depth + 1);
        }
    }
}

void CLinkGraph::OrphanWalk::visit(CGraphNode* node, std::uint32_t deeper)
{
    for (CGraphNode* target : node->outbound_links) {
        if (target->orphan_stamp < m_nPass)
            reach(target, deeper);
    }
    // Contained files (images, style sheets) count as reached but are not followed.
    for (CGraphNode* contained : node->contained_links) {
        if (contained->orphan_stamp >= m_nPass)
            continue;
        contained->orphan_stamp = m_nPass;
        if (deeper < static_cast<std::uint32_t>(contained->level))
            contained->level = static_cast<std::int32_t>(deeper);
    }
    for (CGraphNode* frame : node->frames()) {
        if (frame->element.m_pURI)
            RuntimeTrace(kFrameCategory, "UpdateNotOrphans frames: %s", frame->element.m_pURI->fullOriginal().c_str());
        if (frame->orphan_stamp < m_nPass)
            reach(frame, deeper);
    }
}

void CLinkGraph::queue_unverified_nodes()
{
    CRuntimeScope scope(crScoping, "CLinkGraph::queue_unverified_nodes()");
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    // The pages go on the queue in key order; they are few, so they are sorted rather than
    // the whole table.
    struct Candidate {
        std::string_view key;
        CGraphNode* node;
    };
    std::vector<Candidate> candidates;
    m_SymbolTable.for_each_keyed_unordered([&](CGraphNode* node, const auto& key) {
        if (node && node->is_orphan_candidate(m_nOrphanPass) &&
            (node->status == CGraphNode::kParsePage || node->status == CGraphNode::kWordDocument))
            candidates.push_back({key(), node});
    });
    SortByKeyText(candidates, [](const Candidate& candidate) { return candidate.key; });
    for (const Candidate& candidate : candidates) {
        candidate.node->forced = 1;
        push_unknown_link(candidate.node, true);
    }
}

void CLinkGraph::LockedStringMap_RemoveAll()
{
    CDoorLock lock(refreshed_externals_door, __FILE_NAME__, __LINE__);
    m_RefreshedExternals.clear();
}

int CLinkGraph::verify_external(CGraphNode* node, CError& error)
{
    CRuntimeScope scope(crScoping, "CLinkGraph::verify_external()");
    CElement& element = node->element;
    CUri* own = element.m_pURI.get();
    const std::string requestText = own ? own->fullOriginal() : std::string();
    RuntimeTrace(kVerifyCategory, "Verifying external: %s", requestText.c_str());

    CVFile file;
    if (own && own->kind == kUriKindHttp) {
        // A page with rules of its own is asked with GET: its rules are judged on the body.
        int kind = node->post_request ? 2 : has_own_page_rules(*node) ? 1 : 0;
        CUri* current = own;
        std::unique_ptr<CUri> redirect;  // the current URI once a redirect led away
        int redirects = 0;
        for (;;) {
            error.clear();
            std::unique_ptr<CUri> answer = file.verify_web_element(*current, error, kRequestKinds[kind], false);
            if (!answer) {
                bool answered = false;  // an answer no other method changes
                if (error.is_ok()) {
                    if (element.is_image_kind() && m_pSiteManager && m_pSiteManager->reads_image_data())
                        element.set_document_attributes(0, file.document_length(), 0, 0);
                    // A body that cannot be read leaves the rules unjudged, not the link broken.
                    CError content;
                    check_fetched_content(file, node, content);
                    if (content.is_error())
                        RuntimeWarning(kGROUP_ALL, "The page rules of %s could not be judged: %s", requestText.c_str(),
                                       content.message_of().c_str());
                } else {
                    switch (error.code_of()) {
                    case CError::SERVER_UNAUTHORIZED_ERROR:
                    case CError::PROXY_UNAUTHORIZED_ERROR:
                        // A page behind a login the scan was not given exists.
                        element.m_nFlags |= kAuthorisationFlag;
                        if (m_pSiteManager)
                            m_pSiteManager->warn_about_link(requestText, ProtectedLinkWarning(error));
                        error.clear();
                        break;
                    case CError::SERVER_FORBIDDEN_ERROR:
                        // Refused to everyone: a broken link, once GET is refused too (some
                        // servers refuse only HEAD).
                        element.m_nFlags |= kForbiddenFlag;
                        answered = kRequestKinds[kind] != CVFile::kHead;
                        ++kind;
                        break;
                    case CError::NAME_NOT_RESOLVED_ERROR:
                        answered = true;
                        break;
                    default:
                        ++kind;
                        break;
                    }
                }
                close_request(file);
                if (answered)
                    break;
            } else {
                node->set_alias_target(answer->fullOriginal());
                CGraphNode* known = nullptr;
                {
                    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
                    if (!find_node(answer->normalized(), known))
                        known = nullptr;
                }
                if (known && known->element.m_nLinkState == kLinkValid) {
                    error.clear();
                    node->set_alias_target(answer->normalized());
                    break;
                }
                redirect = std::move(answer);  // the previous redirect URI goes
                close_request(file);
                if (++redirects >= kRedirectLimit) {
                    RuntimeWarning(kRedirectCategory, "External link redirected 10 times or more:\n%s",
                                   requestText.c_str());
                    break;
                }
                // The redirect target is verified in turn, from HEAD again. The cleared
                // error must not end the loop here: that would count a redirect to any
                // unknown page as a valid link without asking for it.
                current = redirect.get();
                error.clear();
                kind = 0;
                continue;
            }
            if (error.is_ok() || kRequestKinds[kind] == -1)
                break;
        }
    } else if (requestText.starts_with("ftp")) {
        node->retry_count = 0;
        do {
            error.clear();
            file.open_anonymous_FTP(requestText, error);
            if (error.code_of() == CError::UNABLE_TO_LOGIN) {
                element.m_nFlags |= kAuthorisationFlag;
                error.clear();
            }
            close_request(file);
            ++node->retry_count;
        } while (!error.is_ok() && node->retry_count < kFtpAttempts);
    } else {
        file.verify_local_external(local_path_of(requestText), error);
    }

    node->status = CGraphNode::kDone;
    // Every failure keeps its reason, as those of the site's own links do.
    if (error.is_error() && m_pSiteManager)
        m_pSiteManager->record_fetch_failure(requestText, FailureReasonOf(error));
    if (error.code_of() != CError::NAME_NOT_RESOLVED_ERROR) {
        RuntimeTrace(kRequestCategory, "pre - HTTP return code = %d", node->request_data.GetStatusCode());
        node->request_data = file.request_data_of();
        RuntimeTrace(kRequestCategory, "post - HTTP return code = %d", node->request_data.GetStatusCode());
    }
    if (error.is_ok()) {
        if (element.m_nLinkState != kLinkValid) {
            if (element.m_nLinkState == kLinkBroken)
                fire_statistics(10);
            element.m_nLinkState = kLinkValid;
        }
    } else if (element.m_nLinkState != kLinkBroken) {
        element.m_nLinkState = kLinkBroken;
        fire_statistics(6);
    }
    error.clear();
    return file.close(error);
}
