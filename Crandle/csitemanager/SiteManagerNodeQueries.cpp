// Node values the site manager computes (download time, rule states, a node parsed again),
// the folder-hierarchy count, the stubs the engine calls and the queries it forwards to the
// link graph.

#include "SiteManager.h"

#include "AssertionNodeList.h"
#include "Element.h"
#include "Error.h"
#include "ExpanderSupport.h"
#include "Filter.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "NodeHierarchyUri.h"
#include "Parse.h"
#include "UriFactory.h"
#include "VFile.h"
#include "VFileParseSource.h"
#include "VarloRunTime.h"

#include <memory>

// Answers questions about single links, folders and rules, mostly by passing a link's key to
// m_pLinkGraph and returning what it says. A few methods do work of their own: they estimate a
// download time, pick out nodes whose rules failed, parse a node again for its links, or count
// folder children. Those that fetch bind m_fetchContext around the static CVFile calls, and the
// folder count holds the hierarchy's door. Results come back as return values or through reference
// parameters, and failures through CError where a method takes one.
std::string GetServerTypeString()
{
    return CVFile::server_type();
}

// Estimates how long a page takes with all it contains, from averages and not by fetching it. With
// a last request time of 200, an average request time of 0.4, three contained objects, an average
// read time of 0.02 and 51200 bytes, it gives 0.2 + 0.5 * 0.4 * 4 + 0.5 * 0.02 * 50 = 1.5.
float CSiteManager::actual_download_time_of(std::string_view key)
{
    const double size = total_size_of(key);
    CGraphNodePtrList contained;
    CError error;
    // Broken and external objects are filtered out, so they add no request to the estimate.
    contained_nodes_of(contained, key, error, CFilter(CFilter::kValidOnly, CFilter::kInternalOnly));
    const double objects = static_cast<double>(contained.GetCount());
    CFetchContext::Binding fetch(m_fetchContext);
    const double lastRequest = CVFile::last_request_time();
    // The 1 added to the objects stands for the page itself, so a page that contains nothing still
    // costs one request. The size is divided by 1024 because the average read time is applied per
    // kilobyte.
    return static_cast<float>(lastRequest * 0.001 + 0.5 * get_average_request_time() * (objects + 1) +
                              0.5 * get_average_read_time() * size / 1024.0);
}

// The result is a status and not a yes or no: compare it with CLinkGraph::kRuleFailed, as
// nodes_with_failed_assertions_of does, rather than testing it for nonzero.
int CSiteManager::has_failed_assertions(std::string_view key)
{
    return m_pLinkGraph->assertion_status_of(key);
}

// Gathers the nodes that have rules and keeps those whose status is kRuleFailed. The caller's list
// is emptied first, so earlier entries are lost, and it receives pointers to the graph's own
// nodes, not copies.
void CSiteManager::nodes_with_failed_assertions_of(CGraphNodePtrList& list)
{
    list.RemoveAll();
    CGraphNodePtrList withRules;
    m_pLinkGraph->nodes_with_assertions_of(withRules);
    for (CGraphNode* node : withRules) {
        if (node && has_failed_assertions(node->key_text()) == CLinkGraph::kRuleFailed)
            list.AddTail(node);
    }
}

// Reads a node's document again and files its outbound links in the graph. The element's kind
// picks the parser: a Word document gets the Word parser alone, an image map gets the map parser
// and then the general one, and other kinds get just the general one. A node without a URI is left
// alone and the error stays as it was.
void CSiteManager::parse_for_links(CGraphNode* node, CError& error)
{
    if (node == nullptr || node->element.uri() == nullptr)
        return;
    CLinkGraph& graph = *m_pLinkGraph;
    // The links found are filed, not queued for the crawl.
    graph.m_bQueueLinks = 0;
    // The document's file (a local site's addresses are file addresses).
    const std::string file = expander::local_path_of(node);
    const int kind = node->element.m_nKind;
    if (kind == kElementImageMap) {
        CParse parser(this);
        parser.set_input_mode(CParse::PARSE_MAP_FILE);
        parser.initialize_file(file, error);
        if (error.is_ok())
            graph.parse_map_links(node, parser, error);
    } else if (kind == kElementWord) {
        CParse parser(this);
        parser.set_input_mode(CParse::PARSE_FILE_PATH);
        parser.initialize_file(file, error);
        if (error.is_ok())
            graph.parse_word_links(node, parser, error);
    }
    // An image map comes through here as well, after its map links were read above.
    if (kind != kElementWord) {
        if (node->element.m_bParse != 0) {
            // A server page of a local site is read through the site's web server.
            std::string address = local_root_of();
            const std::string relative = node->element.relative_path_of();
            if (!address.empty() && address.back() == '/' && relative.starts_with('/'))
                address.pop_back();
            address += relative;
            if (const std::unique_ptr<CUri> uri = createURIObject(address)) {
                CFetchContext::Binding fetch(m_fetchContext);
                // The reader is declared before the parser because the parser's source is built on
                // it; locals are destroyed in reverse order, so the reader outlives the parser.
                CVFile reader;
                CParse parser(this, std::make_unique<CVFileParseSource>(reader));
                parser.initialize_web_element(uri->fullOriginal(), error, CVFile::kGet);
                if (error.is_ok())
                    graph.parse_outbound_links(node, parser, error);
            } else {
                // An address that makes no URI is reported with its text, so the caller can see
                // which one failed.
                error.set(CError::INVALID_URL_ERROR, "CSiteManager", "parse_for_links", address);
            }
        } else {
            CParse parser(this);
            parser.initialize_file(file, error);
            if (error.is_ok())
                graph.parse_outbound_links(node, parser, error);
        }
    }
    graph.m_bQueueLinks = 1;
}

// Counts the children of a branch named either by a path or by a URI. A URI takes precedence: the
// path is then passed as empty, and with no URI the parts are passed as null.
int CSiteManager::num_tree_branch_children(std::string_view path, const CUri* uri)
{
    CLinkGraph& graph = *m_pLinkGraph;
    HierarchyUri parts;
    // The URI is split before the door is taken, which keeps the lock to the count itself.
    if (uri)
        parts = hierarchy_uri_of(*uri);
    CDoorLock lock(graph.m_vhdoor, __FILE_NAME__, __LINE__);
    return graph.m_VirtualHierarchy.countChildren(uri ? std::string_view() : path, uri ? &parts : nullptr);
}

int CSiteManager::is_same_link(std::string_view, std::string_view)
{
    RuntimeFatal("Not up to par, no cookie support, ...");
    return 0;
}

// ---- Forwards to the link graph ----

std::int32_t CSiteManager::length_of(std::string_view key) const
{
    return m_pLinkGraph->length_of(key);
}

std::int32_t CSiteManager::request_time_of(std::string_view key) const
{
    return m_pLinkGraph->request_time_of(key);
}

std::int32_t CSiteManager::read_time_of(std::string_view key) const
{
    return m_pLinkGraph->read_time_of(key);
}

std::int32_t CSiteManager::date_created(std::string_view key) const
{
    return m_pLinkGraph->date_created(key);
}

std::int32_t CSiteManager::last_modified(std::string_view key) const
{
    return m_pLinkGraph->last_modified(key);
}

// The total is 64 bits wide because a folder can exceed the 2,147,483,647 bytes that a 32-bit
// length holds; the folder and file counts come back through the references.
std::int64_t CSiteManager::dir_size_of(std::string_view folder, std::int32_t& folders, std::int32_t& files) const
{
    return m_pLinkGraph->dir_size_of(folder, folders, files);
}

std::int32_t CSiteManager::attributes_of(std::string_view key) const
{
    return m_pLinkGraph->attributes_of(key);
}

bool CSiteManager::is_virtual_folder(std::string_view path) const
{
    return m_pLinkGraph->in_virtual_hierarchy(path);
}

bool CSiteManager::has_inbound_links(std::string_view key, CError& error, const CFilter& filter)
{
    return m_pLinkGraph->has_inbound_links(key, error, filter);
}

bool CSiteManager::has_outbound_links(std::string_view key, CError& error, const CFilter& filter)
{
    return m_pLinkGraph->has_outbound_links(key, error, filter);
}

bool CSiteManager::is_outbound_of(std::string_view keyA, std::string_view keyB)
{
    return m_pLinkGraph->is_outbound_of(keyA, keyB);
}

bool CSiteManager::is_outbound_of_uri(std::string_view keyA, std::string_view keyB)
{
    return m_pLinkGraph->is_outbound_of_target(keyA, keyB);
}

int CSiteManager::link_count_of(std::string_view key)
{
    return m_pLinkGraph->get_numberlinks(key);
}

// The counts are not reset here, so what the caller finds in them is up to the link graph's call.
void CSiteManager::count_outbound_links(CGraphNode* node, int& internalCount, int& externalCount)
{
    m_pLinkGraph->get_number_outbound_links(node, internalCount, externalCount);
}

bool CSiteManager::is_broken(std::string_view key)
{
    return m_pLinkGraph->is_broken(key);
}

bool CSiteManager::has_broken_links(std::string_view key)
{
    return m_pLinkGraph->has_broken_outbound_link(key);
}

// Asks about permanent moves alone, so a false result does not rule out a temporary redirect.
bool CSiteManager::has_moved(std::string_view key)
{
    return m_pLinkGraph->is_moved_permanently(key);
}

int CSiteManager::get_return_code(std::string_view key)
{
    return m_pLinkGraph->get_return_code(key);
}

int CSiteManager::get_unable_to_connect_reason(std::string_view key)
{
    return m_pLinkGraph->get_unable_to_connect_reason(key);
}

void CSiteManager::get_image_data(std::string_view key, CImageData& data)
{
    m_pLinkGraph->get_image_data(key, data);
}

int CSiteManager::element_property_of(std::string_view key)
{
    return m_pLinkGraph->node_property_of(key);
}

void CSiteManager::get_redirected_location(std::string_view key, std::string& location, CError& error)
{
    m_pLinkGraph->get_redirected_location(key, location, error);
}

void CSiteManager::get_place_holders(std::string_view key, std::vector<std::string>& keys, CError& error)
{
    m_pLinkGraph->get_place_holders(key, keys, error);
}

// The action is the graph's status for the node, passed on without translation.
int CSiteManager::required_action_of(std::string_view key)
{
    return m_pLinkGraph->status_of(key);
}

// This writes to the graph: the list given becomes the page rules of the key. The rules that
// belong to no single page are read with global_assertions_of.
void CSiteManager::initialize_page_rules(std::string_view key, CAssertionNodeList& rules)
{
    m_pLinkGraph->set_page_rules_of(key, rules);
}

bool CSiteManager::mark_for_deployment_by_status(std::string_view status)
{
    return m_pLinkGraph->mark_for_deployment_by_status(status);
}

bool CSiteManager::mark_for_deployment(std::string_view path, int mark, bool filesOnly)
{
    return m_pLinkGraph->mark_for_deployment(path, mark, filesOnly);
}

int CSiteManager::is_marked_for_deployment(std::string_view path)
{
    return m_pLinkGraph->is_marked_for_deployment(path);
}

void CSiteManager::global_assertions_of(CAssertionNodeList& rules)
{
    m_pLinkGraph->global_assertions_of(rules);
}

bool CSiteManager::set_local_calls_with_params(std::string_view key, const std::vector<CGraphNode*>& nodes,
                                               CError& error)
{
    return m_pLinkGraph->set_local_calls_with_params(key, nodes, error);
}

// The list is emptied before the call, so it holds the nodes of this key and none from an earlier
// query. Note that the graph's method takes the key first and the list second.
int CSiteManager::locals_calls_with_params_of(CGraphNodePtrList& list, std::string_view key, CError& error)
{
    list.RemoveAll();
    return m_pLinkGraph->locals_calls_with_params_of(key, list, error);
}
