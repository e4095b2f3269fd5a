// The engine object's questions about single pages and nodes of the site map (ISite1Manager):
// thin shells that convert the arguments, ask the site manager or its link graph and convert
// the answer. Keys and URLs are passed on as given; the graph follows alias nodes itself.

#include "Crandle.h"
#include "SiteQuerySupport.h"

#include "AssertionNodeList.h"
#include "Element.h"
#include "Error.h"
#include "Filter.h"
#include "GraphNode.h"
#include "ImageData.h"
#include "LinkGraph.h"
#include "RuntimeScope.h"
#include "SiteManager.h"
#include "StringArray.h"
#include "VarloRunTime.h"

namespace {

// The same bit the site-map file operations trace under as kEngineTrace, so showing or hiding that
// category covers these queries as well.
constexpr std::uint32_t kQueryTrace = 0x2;

// The graph's node that a node stream names by its key: a node read from a stream is a
// detached copy whose links are not the graph's. Null when the stream names no node of the
// graph; readable is false when the stream does not hold a node.
CGraphNode* GraphNodeOf(CSiteManager& manager, IStream* stream, bool& readable)
{
    // The copy serves only to carry the key out of the stream and ends with this function, so the
    // result never points at it. The pointer returned is into the manager's own graph: a caller
    // keeps its shared_ptr to the manager until it is done with the node.
    CGraphNode copy(&manager);
    readable = querystreams::Read(copy, stream);
    if (!readable)
        return nullptr;
    // node_of demands this second output; the null pointer already tells whether the key was
    // found, so it goes no further.
    int found = 0;
    return manager.link_graph().node_of(copy.key_text(), found);
}

using LinkTest = bool (CSiteManager::*)(std::string_view, CError&, const CFilter&);

// Whether the page has links of one direction (test) that the filter of the stream lets
// through; a null stream lets every node through.
HRESULT AskLinks(const std::shared_ptr<CSiteManager>& manager, LinkTest test, const char* name,
                 const std::string& url, IStream* filterStream, int& hasLinks)
{
    // One body serves both directions, with the member pointer choosing the test. The callable
    // returns an HRESULT, unlike those of the plainer queries below, because the filter stream can
    // turn out to be unreadable.
    return AskSiteManager(manager, [&](CSiteManager& asked) {
        CFilter filter;
        // The filter has to be complete before the test runs, since the test judges links by it.
        // On an unreadable stream hasLinks keeps the value the caller passed in.
        if (!querystreams::Read(filter, filterStream))
            return E_INVALIDARG;
        CError error;
        // The yes or no becomes 1 or 0 for the client. What the test puts into error is not handed
        // on; the client gets the flag alone.
        hasLinks = (asked.*test)(url, error, filter) ? 1 : 0;
        RuntimeTrace(kQueryTrace, "%s  %s %d\n", name, url.c_str(), hasLinks);
        return S_OK;
    });
}

}  // namespace

// Answers with two streams: the element and the outcome of the lookup. Both are written whatever
// element_of reported, so a caller has to read the status stream to learn how the lookup went; the
// HRESULT tells only of a missing manager or a failed write.
HRESULT CCrandle::GetElementOf(const std::string& fileName, ComPtr<IStream>& element, ComPtr<IStream>& status)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::GetElementOf");
    // The manager is fetched once and held for the whole query. A load that replaces the map
    // meanwhile waits for this hold to end: with the loader's own pointer and this one the use
    // count is 2, and the loader sleeps in steps of 1 ms until it is back to 1. A query must
    // therefore not store the pointer or block for long, or the load stands still.
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    RuntimeTrace(kQueryTrace, "GetElementOf %s\n", fileName.c_str());
    CElement copy(manager.get());
    CError error;
    manager->element_of(fileName, copy, error);
    if (FAILED(querystreams::Write(copy, element)))
        return E_FAIL;
    return querystreams::Write(error, status);
}

// Differs from has_inbound_links only in the member pointer and the name it gives to AskLinks; a
// change to filter handling belongs there, so that both directions stay alike.
HRESULT CCrandle::has_outbound_links(const std::string& url, IStream* filterStream, int& hasLinks)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::has_outbound_links");
    return AskLinks(siteManager(), &CSiteManager::has_outbound_links, "has_outbound_links", url, filterStream, hasLinks);
}

HRESULT CCrandle::has_inbound_links(const std::string& url, IStream* filterStream, int& hasLinks)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::has_inbound_links");
    return AskLinks(siteManager(), &CSiteManager::has_inbound_links, "has_inbound_links", url, filterStream, hasLinks);
}

// Neither the URL nor the input stream is looked at. With a site map the call succeeds and leaves
// nodes null, so a caller has to test the pointer and not just the HRESULT.
HRESULT CCrandle::InboundNodesOf(const std::string&, IStream*, ComPtr<IStream>& nodes)
{
    if (!siteManager())
        return E_FAIL;
    // The inbound list is had through NodesOf; this one answers no stream.
    nodes.Reset();
    return S_OK;
}

// The type code picks which count is asked for, and 202 and 203 give the same one. An unknown
// code, such as 204, leaves count as the caller passed it, so callers should set it beforehand.
HRESULT CCrandle::get_numberlinks(int type, const std::string& url, std::int32_t& count)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::get_numberlinks");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        switch (type) {
        case 200:
            count = manager.link_count_of(url);
            break;
        case 201:
            count = manager.internal_link_count_of(url);
            break;
        case 202:
        case 203:
            count = manager.external_link_count_of(url);
            break;
        default:
            break;
        }
    });
}

// The two failures differ on purpose for the caller: E_FAIL says there is no site map at all,
// E_NOTIMPL that there is one but this question has no answer here. The output is not touched in
// either case.
HRESULT CCrandle::GetPageProperties(int, const std::string&, int&)
{
    return siteManager() ? E_NOTIMPL : E_FAIL;
}

// Only codes 800 and 801 use both url and page; 503 and 802 ignore page. The first three yield 0
// or 1, while 802 passes on the manager's own number, so condition must not be read as a flag
// there. An unknown code leaves it unchanged.
HRESULT CCrandle::elementProperty(int prop, const std::string& url, const std::string& page, int& condition)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::elementProperty");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        switch (prop) {
        case 503:
            condition = manager.has_moved(url) ? 1 : 0;
            break;
        case 800:
            condition = manager.is_outbound_of(url, page) ? 1 : 0;
            break;
        case 801:
            condition = manager.is_outbound_of_uri(url, page) ? 1 : 0;
            break;
        case 802:
            condition = manager.element_property_of(url);
            break;
        default:
            break;
        }
    });
}

HRESULT CCrandle::get_total_size(const std::string& url, std::int32_t& size)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::get_total_size");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        size = manager.total_size_of(url);
    });
}

// The manager's value is passed on as it is, not reduced to 0 or 1 as in IsValid below.
HRESULT CCrandle::is_marked_for_deployment(const std::string& file, int& flag)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::is_marked_for_deployment");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        flag = manager.is_marked_for_deployment(file);
    });
}

HRESULT CCrandle::IsValid(const std::string& url, int& result)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::IsValid");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        result = manager.link_graph().IsValid(url) ? 1 : 0;
    });
}

// A URL the graph does not hold is no failure: the call returns S_OK with exists at 0 and
// nodeStream as it was. Callers check exists before they touch the stream.
HRESULT CCrandle::node_of(const std::string& url, int& exists, ComPtr<IStream>& nodeStream)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::node_of");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    // The graph belongs to the manager, so this reference and the node found through it are good
    // only while the local shared_ptr above lives.
    CLinkGraph& graph = manager->link_graph();
    int found = 0;
    CGraphNode* node = graph.node_of(url, found);
    exists = node ? 1 : 0;
    if (!node)
        return S_OK;
    // The crawl may be changing the node: it is archived while no one else holds the graph.
    CDoorLock lock(graph.symbol_table_door, __FILE_NAME__, __LINE__);
    // The return value is computed before the locals are destroyed, so the whole write happens
    // while the lock object still exists. Moving the write out of its scope would archive the node
    // unguarded.
    return querystreams::Write(*node, nodeStream);
}

HRESULT CCrandle::is_same_link(const std::string& sourceUrl, const std::string& url, int& flag)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::is_same_link");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        flag = manager.is_same_link(sourceUrl, url);
    });
}

// Takes no node out of the graph: the key is ignored and the answer is E_NOTIMPL with a map,
// E_FAIL without one.
HRESULT CCrandle::remove_node(const std::string&)
{
    return siteManager() ? E_NOTIMPL : E_FAIL;
}

HRESULT CCrandle::is_netdata_ref(const std::string& shortUrl, const std::string& fullUrl, int& flag)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::is_netdata_ref");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        flag = manager.link_graph().is_netdata_ref(shortUrl, fullUrl) ? 1 : 0;
    });
}

// There are three outcomes to tell apart. An unreadable stream gives E_INVALIDARG and no status; a
// readable node whose key the graph lacks gives a status of KEY_NOT_FOUND; otherwise the status
// holds what the parse reported. In the last two the HRESULT is merely that of writing the status.
HRESULT CCrandle::parse_for_links(IStream* nodeStream, ComPtr<IStream>& status)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::parse_for_links");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    bool readable = false;
    CGraphNode* node = GraphNodeOf(*manager, nodeStream, readable);
    // This test has to come before the one on node: a null node by itself could mean a bad stream
    // or an unknown key, and only readable separates the two.
    if (!readable)
        return E_INVALIDARG;
    CError error;
    // Links are filed from the graph's own node; a node the graph does not hold has none.
    if (node)
        manager->parse_for_links(node, error);
    else
        error.set(CError::KEY_NOT_FOUND, "CCrandle", "parse_for_links", "");
    return querystreams::Write(error, status);
}

// The element is rebuilt from the stream against the current manager and then offered to the
// graph. The outcome of the insertion travels in the status stream, so a successful HRESULT does
// not by itself mean the element was filed.
HRESULT CCrandle::insert_element(IStream* elementStream, ComPtr<IStream>& status)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::insert_element");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    CElement element(manager.get());
    if (!querystreams::Read(element, elementStream))
        return E_INVALIDARG;
    CError error;
    manager->link_graph().insert(element, error, true);
    return querystreams::Write(error, status);
}

HRESULT CCrandle::GetFileAttribs(int type, const std::string& file, std::int32_t& value)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::GetFileAttribs");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        // Only codes 1005 to 1007 use these two. They start at zero so that a folder for which
        // dir_size_of sets nothing is answered with 0 and not with an indeterminate value.
        std::int32_t folders = 0;
        std::int32_t files = 0;
        switch (type) {
        case 1000:
            value = manager.length_of(file);
            break;
        case 1001:
            value = manager.date_created(file);
            break;
        case 1002:
            value = manager.last_modified(file);
            break;
        case 1003:
            value = manager.attributes_of(file);
            break;
        case 1004:
            value = manager.is_virtual_folder(file) ? 1 : 0;
            break;
        case 1005:
            // One measurement yields three answers: the size as the return value, the folder and
            // file counts through the references. Codes 1005, 1006 and 1007 each pick one of them,
            // so a client that wants all three has the folder measured three times.
            value = static_cast<std::int32_t>(manager.dir_size_of(file, folders, files));
            break;
        case 1006:
            manager.dir_size_of(file, folders, files);
            value = folders;
            break;
        case 1007:
            manager.dir_size_of(file, folders, files);
            value = files;
            break;
        default:
            break;
        }
    });
}

// Code 2000 asks for the rules of one page, 2001 for the global ones, where url plays no part.
// With another code the list stays empty but is still written, so the caller receives a stream in
// that case too.
HRESULT CCrandle::GetAssertions(int type, const std::string& url, ComPtr<IStream>& rulesStream)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::GetAssertions");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    CAssertionNodeList rules;
    if (type == 2000)
        manager->link_graph().assertions_of(url, rules);
    else if (type == 2001)
        manager->global_assertions_of(rules);
    return querystreams::Write(rules, rulesStream);
}

HRESULT CCrandle::copy_node(IStream* sourceStream, IStream* targetStream)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::copy_node");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    CElement source(manager.get());
    CElement target(manager.get());
    // Both elements must be read before the graph is asked to do anything. The test stops at the
    // first failure: when the source is unreadable, the target stream is not read at all.
    if (!querystreams::Read(source, sourceStream) || !querystreams::Read(target, targetStream))
        return E_INVALIDARG;
    manager->link_graph().copy_node(source, target);
    return S_OK;
}

// A node the graph does not hold counts as having no broken links: any becomes 0 and an empty list
// is written. Only an unreadable node stream is answered with E_INVALIDARG.
HRESULT CCrandle::has_broken_links(IStream* nodeStream, ComPtr<IStream>& links, int& any)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::has_broken_links");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    bool readable = false;
    CGraphNode* node = GraphNodeOf(*manager, nodeStream, readable);
    if (!readable)
        return E_INVALIDARG;
    CStringArray broken;
    // The condition groups as (node && broken_links_of(...)) ? 1 : 0, so a null node is never
    // passed to the graph. The same call fills the list that is written next, which is why it has
    // to come first.
    any = node && manager->link_graph().broken_links_of(node, broken.m_texts) ? 1 : 0;
    return querystreams::Write(broken, links);
}

HRESULT CCrandle::get_number_outbound_links(IStream* nodeStream, std::int32_t& internalCount,
                                            std::int32_t& externalCount)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::get_number_outbound_links");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    bool readable = false;
    CGraphNode* node = GraphNodeOf(*manager, nodeStream, readable);
    if (!readable)
        return E_INVALIDARG;
    // Counting goes into locals that start at zero, so a node missing from the graph gives 0 and 0
    // with S_OK. The caller's two values are set only after the stream has proved readable.
    int internalLinks = 0;
    int externalLinks = 0;
    if (node)
        manager->count_outbound_links(node, internalLinks, externalLinks);
    internalCount = internalLinks;
    externalCount = externalLinks;
    return S_OK;
}

HRESULT CCrandle::CheckLinkStatus(const std::string& path, int& status)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::CheckLinkStatus");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        status = manager.CheckLinkStatus(path);
    });
}

HRESULT CCrandle::required_action_of(const std::string& url, int& action)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::required_action_of");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        action = manager.required_action_of(url);
    });
}

HRESULT CCrandle::get_redirected_location(const std::string& url, std::string& location)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::get_redirected_location");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        // The manager's call requires an error object, but this interface has no status stream to
        // return it in; the client sees only the location.
        CError dropped;
        manager.get_redirected_location(url, location, dropped);
    });
}

// Like the other E_NOTIMPL answers here, it reads none of its arguments and changes nothing in the
// map.
HRESULT CCrandle::rename_node(const std::string&, IStream*, const std::string&)
{
    return siteManager() ? E_NOTIMPL : E_FAIL;
}

HRESULT CCrandle::get_place_holders(const std::string& source, ComPtr<IStream>& texts, ComPtr<IStream>& status)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::get_place_holders");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    CStringArray keys;
    CError error;
    manager->get_place_holders(source, keys.m_texts, error);
    // The texts go out first, and if that write fails the status stream is left unwritten. Callers
    // look at the HRESULT before opening either stream.
    if (FAILED(querystreams::Write(keys, texts)))
        return E_FAIL;
    return querystreams::Write(error, status);
}

HRESULT CCrandle::get_return_code(const std::string& url, std::uint32_t& code)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::get_return_code");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    // The conversion to unsigned keeps the bit pattern, not the sign: a -1 from the manager would
    // reach the client as 4294967295.
    code = static_cast<std::uint32_t>(manager->get_return_code(url));
    return S_OK;
}

HRESULT CCrandle::get_unable_to_connect_reason(const std::string& url, std::uint32_t& code)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::get_unable_to_connect_reason");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        code = static_cast<std::uint32_t>(manager.get_unable_to_connect_reason(url));
    });
}

HRESULT CCrandle::is_external(const std::string& url, int& flag)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::is_external");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        flag = manager.link_graph().is_external(url) ? 1 : 0;
    });
}

HRESULT CCrandle::get_actual_download_time(const std::string& url, float& seconds)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::get_actual_download_time");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        seconds = manager.actual_download_time_of(url);
    });
}

HRESULT CCrandle::PageHasVirus(const std::string& url, std::string& virusName, int& condition)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::PageHasVirus");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        // The name is collected in a local so that the caller's string is set in one place below.
        // When the answer is 0, virusName is emptied, whatever it held before and whatever the
        // check may have put into name.
        std::string name;
        condition = manager.PageHasVirus(url, name) ? 1 : 0;
        virusName = condition ? name : std::string();
    });
}

// The image data is written whether or not the manager filled anything in, so the HRESULT speaks
// of the write alone.
HRESULT CCrandle::get_image_data(const std::string& url, ComPtr<IStream>& image)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::get_image_data");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    CImageData data;
    manager->get_image_data(url, data);
    return querystreams::Write(data, image);
}

// The counterpart of parse_for_links for a caller that has a URL and no node stream. It treats an
// unknown URL differently: exists is 0, the call returns S_OK and status is not written, where
// parse_for_links would write KEY_NOT_FOUND.
HRESULT CCrandle::FindNodeOfandParse(const std::string& url, int& exists, ComPtr<IStream>& status)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::FindNodeOfandParse");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    int found = 0;
    CGraphNode* node = manager->link_graph().node_of(url, found);
    exists = node ? 1 : 0;
    if (!node)
        return S_OK;
    CError error;
    manager->parse_for_links(node, error);
    return querystreams::Write(error, status);
}

HRESULT CCrandle::IsAnOrphan(IStream* nodeStream, int& answer)
{
    CRuntimeScope scope(kQueryTrace, "CCrandle::IsAnOrphan");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    // The copy must outlive the lookup here, unlike in GraphNodeOf, because it may itself be the
    // node that is judged. That is why this method does the reading on its own.
    CGraphNode copy(manager.get());
    if (!querystreams::Read(copy, nodeStream))
        return E_INVALIDARG;
    // The graph's node carries the stamp of the last orphan pass; a node the graph does not
    // hold is judged on what the stream gave.
    int found = 0;
    const CGraphNode* node = manager->link_graph().node_of(copy.key_text(), found);
    // Both branches name existing objects of one class, so the expression picks one of them
    // without making a further copy.
    answer = manager->IsAnOrphan(node ? *node : copy);
    return S_OK;
}

// Neither output is touched, so the caller must not expect a relative path or a status from it.
HRESULT CCrandle::ConvertToSiteRelative(const std::string&, std::string&, ComPtr<IStream>&)
{
    return siteManager() ? E_NOTIMPL : E_FAIL;
}
