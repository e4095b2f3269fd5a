// The worker's handling of a node fetched from its server, and the dispatch of one link.

#include "Expander.h"

#include "ExpanderSupport.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "Parse.h"
#include "RuntimeScope.h"
#include "SiteManager.h"
#include "UriFactory.h"
#include "VFile.h"
#include "VFileParseSource.h"
#include "VarloRunTime.h"

#include <cctype>
#include <string_view>
#include <utility>

namespace {

// Kinds that are only checked with HEAD.
bool is_head_kind(std::int32_t kind)
{
    switch (kind) {
    case 6: case 7: case 8: case 11: case 12: case 13: case 24: return true;
    default: return false;
    }
}

constexpr std::int32_t kFlashKind = 43;

// The kind an answer's Content-Type gives a document that is not HTML: a style sheet is
// read as one; fonts, images and every other type are files, not pages.
std::int32_t kind_of_content_type(std::string_view type)
{
    std::string name(type.substr(0, type.find(';')));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    constexpr std::pair<std::string_view, std::int32_t> kKinds[] = {
        {"text/css", kElementStyleSheet}, {"text/plain", kElementText},        {"image/gif", kElementGif},
        {"image/jpeg", kElementJpeg},     {"image/png", kElementPng},          {"application/pdf", kElementPdf},
        {"text/javascript", kElementScript}, {"application/javascript", kElementScript},
    };
    for (const auto& [known, kind] : kKinds) {
        if (name == known)
            return kind;
    }
    return kElementUnknown;
}

}  // namespace

void CExpander::processCurrentLink()
{
    CGraphNode* node = current_link();
    if (node == nullptr || m_pSiteManager == nullptr || m_bInterrupted.load())
        return;
    // A fetched link's first message goes with those of its fetch's start.
    gatherProgress(kProgressLinkTaken, expander::url_of(node));
    if (node->element.m_bExternal != 0) {
        if (node->element.remote() != 0) {
            DoRemote();
        } else {
            progress(kProgressVerifyingExternal, expander::url_of(node));
            m_pSiteManager->link_graph().verify_external(node, m_error);
        }
    } else if (m_pSiteManager->m_nSiteKind == CSiteManager::kInternetSite) {
        DoRemote();
    } else {
        sendGathered();
        DoLocal();
    }
    sendGathered();
}

int CExpander::request_kind_of(const CGraphNode* node) const
{
    const std::int32_t kind = node->element.m_nKind;
    if (expander::is_probed_image_kind(kind))
        return m_pSiteManager->reads_image_data() ? CVFile::kGet : CVFile::kHead;
    if (kind == kFlashKind)
        return CVFile::kGet;
    if (node->post_request != 0)
        return CVFile::kPost;
    return is_head_kind(kind) ? CVFile::kHead : CVFile::kGet;
}

void CExpander::DoRemote()
{
    CRuntimeScope scope(crGeneral2, "CExpander::DoRemote");
    CGraphNode* node = current_link();
    if (node == nullptr || m_pSiteManager == nullptr || node->status == CGraphNode::kDone)
        return;
    CSiteManager& site = *m_pSiteManager;
    CLinkGraph& graph = site.link_graph();
    std::string url = expander::url_of(node);

    site.set_current_file(url);
    gatherEvent(EVENT_WORKER_STARTED, 0, static_cast<std::uint32_t>(site.m_nId));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pParser->Init();
        if (node->status == CGraphNode::kWordDocument)
            m_pParser->set_input_mode(CParse::PARSE_FILE_PATH);
        else if (node->status == CGraphNode::kFlashMovie)
            m_pParser->set_input_mode(CParse::PARSE_MEMORY);
    }
    progress(kProgressFetching, url);
    RuntimeTrace(crGeneral2, "expander %d initializing %s", m_nIndex, url.c_str());

    const int requestKind = request_kind_of(node);
    m_pSource->use_uri_for_next_request(node->element.uri());
    const std::string answered = m_pParser->initialize_web_element(url, m_error, requestKind);

    if (m_error.is_error()) {
        check_web_error(node, this, m_error);
        node->request_data = m_pParser->document_request_httprequestdata();
    } else {
        const bool html =
            node->status != CGraphNode::kDone && m_pParser->document_content_type().starts_with("text/html");
        const bool redirected = answered != url ? !answered.empty() : !node->alias_target().empty();
        // A page parsed at once gets its digest in the first hold of the graph's lock that its
        // parse takes anyway.
        bool digestPending = html && !redirected;
        // The parse of the page ends by setting its link state valid: finish_link then need
        // not take the graph's lock again to do so.
        bool markedValid = false;
        if (!digestPending)
            graph.set_body_digest(node, m_pReader->body_digest());
        if (node->status != CGraphNode::kDone) {
            // An address with a query, or without a known extension, could not tell what it
            // names ("theme.css?v=2", "font.woff?v=4"): the answer's type does.
            if (!html && (node->element.m_nKind == kElementQuery || node->element.m_nKind == kElementUnknown))
                node->element.set_kind(kind_of_content_type(m_pParser->document_content_type()));
            if (html) {
                if (node->element.m_nKind == kElementUnknown) {
                    node->element.set_kind(kElementHtml);
                    graph.set_node_status(node, CGraphNode::kParsePage);
                }
                if (answered != url)
                    node->set_alias_target(answered);
                if (redirected) {
                    CGraphNode* next = deal_with_redirection(node, m_error, false);
                    if (next == nullptr) {
                        m_error.set(CError::GENERAL_ERROR, "UNKNOWN", "UNKNOWN", "UNKNOWN");
                        return;
                    }
                    if (m_bRedirectTargetHeld) {
                        // The moved page stays as the alias; the target is not this worker's.
                        progress(kProgressComplete, std::move(url));
                        return;
                    }
                    node = next;
                    url = expander::url_of(node);
                    // The body read belongs to the target this worker now parses: it gets its
                    // digest as if it had been fetched directly.
                    graph.set_body_digest(node, m_pReader->body_digest());
                    if (!node->alias_target().empty() && !follow_redirect(node, requestKind))
                        return;
                } else {
                    progress(kProgressParsing, url);
                    digestPending = false;
                    markedValid = graph.parse_outbound_links(node, *m_pParser, m_error, &m_pReader->body_digest());
                    // A refresh or similar on the page redirects it.
                    if (!node->alias_target().empty()) {
                        markedValid = false;
                        if (!follow_redirect(node, requestKind))
                            return;
                    }
                }
            } else if (node->status == CGraphNode::kFlashMovie) {
                graph.parse_flash_links(node, *m_pParser, m_error);
            } else if (node->status == CGraphNode::kWordDocument) {
                graph.parse_word_links(node, *m_pParser, m_error);
            } else if (expander::is_probed_image_kind(node->element.m_nKind) && site.reads_image_data()) {
                read_image_data(node);
            } else if (node->element.m_nKind == kElementStyleSheet && node->element.m_bExternal == 0) {
                // The body of a non-HTML document is loaded only on demand.
                if (!m_pReader->is_buffered())
                    m_pReader->load_file_data_into_buffer(0);
                graph.parse_style_sheet_links(node, m_pReader->copy_of_buffer());
            }
        }
        // Another worker finished the page meanwhile: it is not parsed here.
        if (digestPending)
            graph.set_body_digest(node, m_pReader->body_digest());
        finish_link(node, markedValid);
    }
    progress(kProgressComplete, std::move(url));
}

bool CExpander::follow_redirect(CGraphNode* node, int requestKind)
{
    if (redirect_finds_same_document(node, requestKind))
        return true;
    if (deal_with_redirection(node, m_error, true) == nullptr)
        m_error.set(CError::GENERAL_ERROR, "UNKNOWN", "UNKNOWN", "UNKNOWN");
    return false;
}

bool CExpander::take_reader_error(CGraphNode* node)
{
    CError readerError;
    m_pReader->get_last_error(readerError);
    if (readerError.is_ok())
        return false;
    m_error = readerError;
    check_web_error(node, this, m_error);
    node->request_data = m_pParser->document_request_httprequestdata();
    return true;
}

void CExpander::finish_link(CGraphNode* node, bool markedValid)
{
    if (m_error.is_error() || take_reader_error(node))
        return;
    // A page fetched while the scan stops counts as not processed.
    if (m_pSiteManager->m_bStopping.load() != 0)
        return;
    if (!markedValid)
        m_pSiteManager->link_graph().set_link_state(node, kLinkValid);
    if (node->element.m_bExternal == 0)
        finish_remote_page(node);
}

void CExpander::read_image_data(CGraphNode* node)
{
    CError probing;
    m_pParser->get_image_data(node->image_data_to_edit(), node->element.m_nKind, probing);
    if (probing.is_error())
        RuntimeTrace(crGeneral2, "expander %d: no image data for %s (%s)", m_nIndex,
                     expander::url_of(node).c_str(), probing.name_of().c_str());
}

bool CExpander::redirect_finds_same_document(CGraphNode* node, int requestKind)
{
    if (expander::is_probed_image_kind(node->element.m_nKind) || m_bInterrupted.load())
        return false;
    const std::unique_ptr<CUri> target = createURIObject(node->alias_target().str());
    if (!target)
        return false;
    CVFile fresh;
    CError checking;
    {
        // The check's request ends with the worker's when the worker is told to stop.
        std::lock_guard<std::mutex> guard(m_checkLock);
        m_pCheckReader = &fresh;
    }
    const std::unique_ptr<CUri> answered = fresh.open_web_element(*target, checking, requestKind);
    {
        std::lock_guard<std::mutex> guard(m_checkLock);
        m_pCheckReader = nullptr;
    }
    CError closing;
    fresh.close(closing);
    if (checking.is_error() || fresh.body_digest().empty() || fresh.body_digest() != node->md5key)
        return false;
    m_pSiteManager->link_graph().set_node_status(node, CGraphNode::kDone);
    node->element.set_link_state(kLinkBroken);
    return true;
}

void CExpander::finish_remote_page(CGraphNode* node)
{
    CSiteManager& site = *m_pSiteManager;
    site.insertVHElement(nullptr, node->element.uri());
    site.record_document_stats(*m_pParser, node);
    node->content_signature = {static_cast<std::uint32_t>(m_pReader->odd_offset_sum()),
                               static_cast<std::uint32_t>(m_pReader->even_offset_sum())};
    node->request_data = m_pParser->document_request_httprequestdata();
    if (m_pReader->cut_at() >= 0)
        site.fetch_failures().warn(expander::url_of(node), "larger than the read limit; read up to byte " +
                                                               std::to_string(m_pReader->cut_at()) + " only");
    if (node->status != CGraphNode::kDone) {
        site.link_graph().set_node_status(node, CGraphNode::kDone);
        // Sent with the page's last progress state.
        gatherEvent(EVENT_SITE_TOTAL_CHANGED, expander::finished_kind_code(node->element.m_nKind), 0);
    }
}
