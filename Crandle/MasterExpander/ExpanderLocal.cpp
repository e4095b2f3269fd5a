// The worker's handling of a node of a site scanned from local files.

#include "Expander.h"

#include "ExpanderSupport.h"
#include "FetchErrorCodes.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "Parse.h"
#include "RuntimeScope.h"
#include "SiteManager.h"
#include "UriFactory.h"
#include "UriUtils.h"
#include "VFile.h"
#include "VFileParseSource.h"
#include "VarloRunTime.h"

// A null node or a node without an address gives an empty path.
std::string expander::local_path_of(const CGraphNode* node)
{
    const CUri* uri = node == nullptr ? nullptr : node->element.uri();
    return uri == nullptr ? std::string() : local_path_of(*uri);
}

std::string expander::local_path_of(const CUri& uri)
{
    std::string text = uri.fullOriginal();
    const std::size_t scheme = text.find("://");
    if (scheme != std::string::npos) {
        const std::size_t path = text.find('/', scheme + 3);
        text = path == std::string::npos ? std::string() : text.substr(path);
    }
    percentDecode(text);
    return text;
}

// The node's status picks the work; a status without a case here, such as kDone, is left
// untouched. Check-only and page links end with m_error cleared, so a failed one does not keep
// takeNextLink from going on.
void CExpander::DoLocal()
{
    CRuntimeScope scope(crGeneral2, "CExpander::DoLocal");
    CGraphNode* node = current_link();
    if (node == nullptr || m_pSiteManager == nullptr)
        return;
    CSiteManager& site = *m_pSiteManager;
    CLinkGraph& graph = site.link_graph();
    const std::string path = expander::local_path_of(node);
    site.fire_event(EVENT_WORKER_STARTED, 0, static_cast<std::uint32_t>(site.m_nId));

    switch (node->status) {
    case CGraphNode::kCheckOnly: {
        graph.set_node_status(node, CGraphNode::kDone);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_pReader->reset();
        }
        RuntimeTrace(crGeneral2, "expander %d checking %s", m_nIndex, path.c_str());
        m_pReader->verify_local_external(path, m_error);
        if (m_error.is_ok()) {
            if (expander::is_probed_image_kind(node->element.m_nKind)) {
                // Image data and style sheet links are extras with an error record of their own:
                // when the file cannot be read for them, the link still becomes valid below.
                CError reading;
                m_pReader->open_file_for_parse(path, reading);
                if (reading.is_ok())
                    m_pReader->get_image_data(node->image_data_to_edit(), node->element.m_nKind, reading);
            } else if (node->element.m_nKind == kElementStyleSheet && node->element.m_bExternal == 0) {
                CError reading;
                m_pReader->open_file_for_parse(path, reading);
                if (reading.is_ok())
                    graph.parse_style_sheet_links(node, m_pReader->copy_of_buffer());
            }
            graph.set_link_state(node, kLinkValid);
            site.fire_event(EVENT_SITE_TOTAL_CHANGED, expander::finished_kind_code(node->element.m_nKind), 0);
        } else {
            // The reason must be taken from m_error here, before the record is cleared at the end
            // of the case.
            site.fetch_failures().record(expander::url_of(node), FailureReasonOf(m_error));
            graph.set_link_state(node, kLinkBroken);
            site.fire_event(EVENT_SITE_TOTAL_CHANGED, 6, 0);
        }
        CError closing;
        m_pReader->close(closing);
        m_error.clear();
        break;
    }
    case CGraphNode::kImageMap:
    case CGraphNode::kWordDocument: {
        const bool map = node->status == CGraphNode::kImageMap;
        // Marked done before the file is opened, so a status that check_web_error chooses for a
        // failure is not overwritten afterwards.
        graph.set_node_status(node, CGraphNode::kDone);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_pParser->Init();
            m_pParser->set_input_mode(map ? CParse::PARSE_MAP_FILE : CParse::PARSE_FILE_PATH);
        }
        m_pParser->initialize_file(path, m_error);
        if (m_error.is_ok()) {
            if (map)
                graph.parse_map_links(node, *m_pParser, m_error);
            else
                graph.parse_word_links(node, *m_pParser, m_error);
            // Both sums come from the reader, which the parser's source reads through, so they are
            // taken only after the parse.
            node->content_signature = {static_cast<std::uint32_t>(m_pReader->odd_offset_sum()),
                                       static_cast<std::uint32_t>(m_pReader->even_offset_sum())};
        } else {
            check_web_error(node, this, m_error);
        }
        break;
    }
    case CGraphNode::kParsePage: {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_pParser->Init();
        }
        if (node->element.m_bParse != 0) {
            // A server page of a local site: fetched through the site's web server.
            std::string url = site.local_root_of();
            const std::string relative = node->element.relative_path_of();
            if (!url.empty() && url.back() == '/' && relative.starts_with('/'))
                url.pop_back();
            url += relative;
            const std::unique_ptr<CUri> uri = createURIObject(url);
            if (!uri) {
                // No request is made; the error set here takes the same failure branch below as a
                // failed fetch.
                m_error.set(CError::INVALID_URL_ERROR, "CExpander", "DoLocal", url);
            } else {
                // The source gets a raw pointer, so uri must stay alive until the request in the
                // next statement is over.
                m_pSource->use_uri_for_next_request(uri.get());
                m_pParser->initialize_web_element(uri->fullOriginal(), m_error,
                                                  node->post_request ? CVFile::kPost : CVFile::kGet);
            }
        } else {
            m_pParser->initialize_file(path, m_error);
        }
        if (m_error.is_ok()) {
            graph.parse_outbound_links(node, *m_pParser, m_error);
            // The page can open well and still fail while it is read. The reader's error is then
            // handled as a fetch error and the node keeps its former signature.
            if (!take_reader_error(node)) {
                node->content_signature = {static_cast<std::uint32_t>(m_pReader->odd_offset_sum()),
                                           static_cast<std::uint32_t>(m_pReader->even_offset_sum())};
            }
            m_error.clear();
        } else {
            // Done is set first because check_web_error may choose another status, for a retry for
            // example; the other order would undo that choice.
            graph.set_node_status(node, CGraphNode::kDone);
            check_web_error(node, this, m_error);
            m_error.clear();
        }
        break;
    }
    default:
        break;
    }
}
