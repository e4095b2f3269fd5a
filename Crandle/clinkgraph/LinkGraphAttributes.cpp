// The link graph's smaller services: document attributes of a node by path, folder sizes,
// the site totals, the statistics tally of a node's category, and the re-queueing of nodes
// still to verify or external.

#include "LinkGraph.h"

#include "RuntimeScope.h"
#include "SiteManagerServices.h"
#include "Uri.h"
#include "VarloRunTime.h"

#include <unordered_set>
#include <vector>

namespace {

// The category of the virus-name warning.
constexpr std::uint32_t kVirusCategory = crGeneral3;  // 0x20

// The length goes to printf-style "%.*s", whose precision argument must be an int. A string_view
// need not end in a null byte, so its text is printed with its length.
int textLength(std::string_view text)
{
    return static_cast<int>(text.size());
}

}  // namespace

// Accepts a hierarchy path or a node key. A path whose hierarchy item has a URL gives that URL; an
// empty path, an unknown one or an item without a URL comes back unchanged, so a key can be passed
// straight through.
std::string CLinkGraph::key_of_path(std::string_view path) const
{
    VirtualItemInfo info;
    if (!path.empty() && m_VirtualHierarchy.findItem(path, nullptr, info) && !info.url.empty())
        return info.url;
    return std::string(path);
}

namespace {

// The element of the node of path, or null after reporting "<operation>() failed to find".
template <typename Report>
const CElement* element_at(const CLinkGraph& graph, std::string_view path, const char* operation, Report report)
{
    CGraphNode* node = nullptr;
    // The result points into the node itself, so it may be used only while that node stays in the
    // graph.
    if (graph.find_node(graph.key_of_path(path), node) && node)
        return &node->element;
    report(operation, path);
    return nullptr;
}

void report_missing(const char* operation, std::string_view path)
{
    RuntimeError("%s() failed to find: %.*s", operation, textLength(path), path.data());
}

}  // namespace

// Like the other numeric getters below, returns 0 for a missing node too; only the reported error
// tells that from a stored 0.
std::int32_t CLinkGraph::length_of(std::string_view path) const
{
    const CElement* element = element_at(*this, path, "length_of", report_missing);
    return element ? element->m_lLength : 0;
}

std::int32_t CLinkGraph::date_created(std::string_view path) const
{
    const CElement* element = element_at(*this, path, "date_created", report_missing);
    return element ? element->m_lCreated : 0;
}

std::int32_t CLinkGraph::last_modified(std::string_view path) const
{
    const CElement* element = element_at(*this, path, "last_modified", report_missing);
    return element ? element->m_lLastModified : 0;
}

std::int32_t CLinkGraph::request_time_of(std::string_view path) const
{
    const CElement* element = element_at(*this, path, "request_time_of", report_missing);
    return element ? element->m_nRequestTime : 0;
}

std::int32_t CLinkGraph::read_time_of(std::string_view path) const
{
    const CElement* element = element_at(*this, path, "read_time_of", report_missing);
    return element ? element->m_nReadTime : 0;
}

std::int32_t CLinkGraph::attributes_of(std::string_view path) const
{
    const CElement* element = element_at(*this, path, "attributes_of", report_missing);
    return element ? element->m_nAttributes : 0;
}

std::string CLinkGraph::virus_name_of(std::string_view path) const
{
    // A miss is only a warning here, in the virus category, where the other getters report an
    // error. The name is read from the element's remote text.
    const CElement* element =
        element_at(*this, path, "virus_name_of", [](const char* operation, std::string_view missing) {
            RuntimeWarning(kVirusCategory, "%s() failed to find: %.*s", operation, textLength(missing),
                           missing.data());
        });
    return element ? element->rare_texts().remote_text.str() : std::string();
}

// The sum is 64-bit: the 32-bit lengths of a large site overflow a 32-bit sum.
std::int64_t CLinkGraph::dir_size_of(std::string_view folder, std::int32_t& folders, std::int32_t& files) const
{
    // The two counts are added to and never reset, so the caller sets their start values. The
    // folder asked about is not counted itself. Files of 100 and 50 bytes beside a subfolder with
    // one file of 25 bytes return 175 and add 1 folder and 3 files.
    if (folder.empty())
        return 0;
    const std::string folderKey = m_VirtualHierarchy.getKey(folder, nullptr);
    CVirtualHierarchy::ChildIterator child;
    CVirtualHierarchy::ChildIterator end;
    if (!m_VirtualHierarchy.childRange(folderKey, child, end))
        return 0;
    std::int64_t size = 0;
    for (; child != end; ++child) {
        const CVirtualHierarchyItem& item = **child;
        // A URL marks a document, and the walk does not go below it; an item without one is taken
        // as a folder.
        if (!item.url().empty()) {
            CGraphNode* node = nullptr;
            if (find_node(item.url(), node) && node) {
                ++files;
                size += node->element.m_lLength;
            } else {
                // A document without a node is reported and left out of both the file count and
                // the size.
                RuntimeError("dir_size_of() failed to find: %s", item.url().c_str());
            }
        } else {
            ++folders;
            // Only the size is added up here: the recursive call has already added its folders and
            // files through the references.
            size += dir_size_of(item.key(), folders, files);
        }
    }
    return size;
}

bool CLinkGraph::in_virtual_hierarchy(std::string_view path) const
{
    return !path.empty() && m_VirtualHierarchy.hasItem(path, nullptr);
}

void CLinkGraph::add_totals(double bytes, std::int32_t documents, std::int32_t readTime, std::int32_t requestTime,
                            std::int32_t timedDocuments)
{
    // All five sums change in one hold of the door, so totals() cannot return some of them from
    // before a page and some from after it.
    CDoorLock lock(m_totalsDoor, __FILE_NAME__, __LINE__);
    m_Totals.size += bytes;
    m_Totals.files += documents;
    m_Totals.readTimeSum += readTime;
    m_Totals.requestTimeSum += requestTime;
    m_Totals.timedDocuments += timedDocuments;
}

CLinkGraph::Totals CLinkGraph::totals()
{
    CDoorLock lock(m_totalsDoor, __FILE_NAME__, __LINE__);
    // The copy is made before the lock is let go.
    return m_Totals;
}

// Reports a node entering (up) or leaving the tally. The codes follow from the element's present
// state, so a node must be announced as leaving before its link state, kind or external mark
// changes.
void CLinkGraph::announce_node_tally(CGraphNode* node, bool up)
{
    const CElement& element = node->element;
    const bool broken = element.m_nLinkState == kLinkBroken;
    const bool external = element.m_bExternal != 0;
    if (broken)
        fire_statistics(up ? 6 : 10);
    if (external)
        fire_statistics(up ? 7 : 14);
    // Broken and external are independent: a node that is both fires 6 and 7 on the way up, and
    // its kind is not tallied. A node not yet verified fires nothing.
    if (broken || external || element.m_nLinkState != kLinkValid)
        return;

    switch (element.m_nKind) {
    case kElementGif:
        fire_statistics(up ? 4 : 12);
        break;
    case kElementJpeg:
        fire_statistics(up ? 3 : 13);
        break;
    case kElementMailto:
        fire_statistics(up ? 5 : 15);
        break;
    // These kinds fire no event in either direction, unlike unlisted kinds, which fall to the
    // default.
    case kElementGopher:
    case 20:
    case kElementNews:
    case kElementTelnet:
        break;
    case kElementHtml:
    case kElementBookmark: {
        const auto flags = static_cast<std::uint32_t>(element.m_nFlags);
        if (up) {
            // Code 2 is fired only for a page without a query, and before the page's own event:
            // "a.html" fires 2 and then 0, "a.html?x=1" only 0.
            if (!element.m_pURI || element.m_pURI->query().empty())
                fire_statistics(2);
            fire_statistics(0, flags);
        } else {
            fire_statistics(11, flags);
        }
        break;
    }
    default:
        fire_statistics(up ? 8 : 16);
        break;
    }
}

void CLinkGraph::dump_unverified_links()
{
    // Asked first, so that the walk over the whole table and the text are spared when nobody would
    // receive the warning.
    if (!RuntimeWouldReport(rlWarning, kGROUP_ALL))
        return;
    std::string text = "Dump of all unverified links:\n";
    for (const auto& [key, node] : m_SymbolTable) {
        if (!node || node->element.m_nLinkState != kLinkNotVerified)
            continue;
        std::string url;
        node->element.URL_of(url);
        const CUri* uri = node->element.uri();
        text += url;
        text += " (";
        text += uri ? uri->text_of(0) : std::string();
        text += ")\n";
    }
    // The text goes in as an argument, not as the format: addresses often hold percent signs, as
    // in "%20", which would be read as directives.
    RuntimeWarning(kGROUP_ALL, "%s", text.c_str());
}

// Gives the queued nodes with work left, each once and in queue order. It takes no lock itself:
// its callers hold "unknown_links_door".
std::vector<CGraphNode*> CLinkGraph::queued_nodes_to_do()
{
    std::vector<CGraphNode*> nodes;
    std::unordered_set<const CGraphNode*> seen;
    for (CGraphNode* node : m_UnknownLinks) {
        // Unverified nodes are left out because both callers find those in the symbol table. The
        // insertion into the set comes last, so only nodes that pass the other tests are
        // remembered.
        if (node->element.m_nLinkState == kLinkNotVerified || node->status == CGraphNode::kDone ||
            node->status == CGraphNode::kAlias || !seen.insert(node).second)
            continue;
        nodes.push_back(node);
    }
    return nodes;
}

bool CLinkGraph::PushUnVerifiedNodesOntoUnknownLinksList()
{
    int pushed = 0;
    bool queued = false;
    {
        // The table's door is taken before the queue's, here and in queue_external_nodes(); the
        // opposite order elsewhere could deadlock.
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        {
            // A node a link queued and no worker has done yet keeps its place: the link
            // claimed it once and no later link queues it again. Its link state need not
            // show that work is left (a folder's files are valid from the folder walk on,
            // before they are parsed).
            CDoorLock queueLock(unknown_links_door, __FILE_NAME__, __LINE__);
            // The nodes are copied out first, since the next call empties the list they are read
            // from.
            const std::vector<CGraphNode*> kept = queued_nodes_to_do();
            queue_clear();
            for (CGraphNode* node : kept)
                m_QueueIndex.push_back(m_UnknownLinks, node);
        }
        m_bQueueLinks = 1;
        for (const auto& [key, node] : m_SymbolTable) {
            if (node && node->element.m_nLinkState == kLinkNotVerified) {
                push_unknown_link(node.get(), true);
                ++pushed;
            }
        }
        // Kept nodes count as well, so the result can be true although the trace below says that 0
        // links were pushed.
        queued = unknown_link_count() != 0;
    }
    RuntimeTrace(crG22, "CLinkGraph::PushUnVerifiedNodesOntoUnknownLinksList() - pushed %d unverified links", pushed);
    return queued;
}

void CLinkGraph::count_unverified(std::int32_t& count)
{
    count = 0;
    for (const auto& [key, node] : m_SymbolTable) {
        if (node && node->element.m_nLinkState == kLinkNotVerified)
            ++count;
    }
    CDoorLock queueLock(unknown_links_door, __FILE_NAME__, __LINE__);
    // The two groups do not overlap, so no node counts twice. With 5 unverified nodes, 3 of them
    // queued, and 2 valid pages queued but not done, the count is 5 + 2 = 7.
    count += static_cast<std::int32_t>(queued_nodes_to_do().size());
}

std::size_t CLinkGraph::queue_external_nodes()
{
    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        {
            CDoorLock queueLock(unknown_links_door, __FILE_NAME__, __LINE__);
            // Everything queued is dropped, including unfinished nodes that
            // PushUnVerifiedNodesOntoUnknownLinksList() would keep.
            queue_clear();
        }
        m_bQueueLinks = 1;
        for (const auto& [key, node] : m_SymbolTable) {
            if (node && node->element.m_bExternal) {
                // An earlier verdict, valid or broken, is given up, so the external link is
                // checked anew.
                node->element.m_nLinkState = kLinkNotVerified;
                push_unknown_link(node.get(), true);
            }
        }
    }
    return unknown_link_count();
}
