// The site map as one XML document, for other tools to read: the scan parameters, every
// node with its attributes, links and anchored links, and the failed page rules. It is
// written only; nothing reads it back.

#include "SiteManager.h"

#include "AssertionNode.h"
#include "LinkGraph.h"
#include "RuntimeScope.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "Uri.h"
#include "VarloRunTime.h"
#include "XTag.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// An XML parser decodes the document's bytes by this declaration, so it has to agree with the
// encoding of the texts put into the tree.
constexpr const char* kHeader = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

// The identity the document gives each node: its place in key order, from 1.
using NodeIds = std::unordered_map<const CGraphNode*, std::int64_t>;

// Gives 0 for a null pointer and for a page that is not in the map. Real numbers start at 1, so 0
// can't be mistaken for a node.
std::int64_t idOf(const NodeIds& ids, const CGraphNode* node)
{
    const auto found = ids.find(node);
    return found == ids.end() ? 0 : found->second;
}

// The node is dereferenced unchecked, so callers drop null entries first. It is named by key and
// md5key, the same pair addNode puts on GraphNodeElement, which lets a reader match the reference
// to its node. An index of 0 or less leaves the index attribute out.
void addNodeRef(CXTag& tree, const char* parent, const CGraphNode* node, int index)
{
    XTagAttributes attributes;
    if (index > 0)
        attributes.emplace_back("index", number(index));
    attributes.emplace_back("key", node->key_text());
    attributes.emplace_back("md5key", node->md5key);
    tree.insertElementAt("GraphNodeRef", "", parent, true, attributes);
}

// A page's own lists come in the order of its document; the lists of what links to it in the
// order the workers happened to file them, so those are written in key order: one site, one
// document.
enum class ListOrder { kAsFiled, kByKey };

void addNodeList(CXTag& tree, const char* listName, const CGraphNode::NodeList& list,
                 ListOrder order = ListOrder::kAsFiled)
{
    // Inserted before the entries are looked at, so an empty list still appears as an empty
    // element.
    tree.insertElementAt(listName, "", "LinkGraphElement", true);
    std::vector<const CGraphNode*> targets;
    // Nulls are dropped before numbering, which keeps the indexes free of gaps: page A, null, page
    // B come out as 1 and 2. Sorting this local vector also leaves the node's own list in its
    // order.
    for (const CGraphNode* target : list) {
        if (target)
            targets.push_back(target);
    }
    if (order == ListOrder::kByKey) {
        std::stable_sort(targets.begin(), targets.end(),
                         [](const CGraphNode* a, const CGraphNode* b) { return a->key_text() < b->key_text(); });
    }
    int index = 0;
    for (const CGraphNode* target : targets)
        addNodeRef(tree, listName, target, ++index);
}

// Links may be any container whose entries dereference to a CAnchoredLink. Unlike addNodeList, the
// pages at both ends are written as numbers from ids, not as key references.
template <class Links>
void addAnchors(CXTag& tree, const char* listName, const Links& links, const NodeIds& ids,
                ListOrder order = ListOrder::kAsFiled)
{
    tree.insertElementAt(listName, "", "LinkGraphElement", true);
    std::vector<const CAnchoredLink*> sorted;
    for (const auto& entry : links) {
        if (const CAnchoredLink* link = &*entry)
            sorted.push_back(link);
    }
    // Links from pages 3, 1, 3 come out as 1, 3, 3, and the stable sort keeps the two from page 3
    // in their filed order. A link whose source page has no number counts as 0 and comes first.
    if (order == ListOrder::kByKey) {
        // By the linking page's place in key order; one page's links keep their document order.
        std::stable_sort(sorted.begin(), sorted.end(), [&](const CAnchoredLink* a, const CAnchoredLink* b) {
            return idOf(ids, a->m_pSourcePage) < idOf(ids, b->m_pSourcePage);
        });
    }
    int index = 0;
    for (const CAnchoredLink* link : sorted) {
        // Parents are given by element name alone, so each link's five fields are inserted right
        // after its own AnchorElement, before the next one is opened.
        tree.insertElementAt("AnchorElement", "", listName, true, {{"index", number(++index)}});
        tree.insertElementAt("Label", link->anchor_of(), "AnchorElement", true);
        tree.insertElementAt("Url", link->target_url(), "AnchorElement", true);
        tree.insertElementAt("State", number(link->state_of()), "AnchorElement", true);
        // A target that is not in the map is written as 0; the Url element still tells where the
        // link leads.
        tree.insertElementAt("TargetPage", number(idOf(ids, link->m_pTargetPage)), "AnchorElement", true);
        tree.insertElementAt("SourcePage", number(idOf(ids, link->m_pSourcePage)), "AnchorElement", true);
    }
}

// The page's absolute address without a fragment. The text its first link wrote (relative,
// with that link's fragment, or the absolute address a redirect named) depends on which link
// reached the page first.
std::string addressOf(const CElement& element)
{
    // An element without a parsed address gives an empty text, so Url is written but empty.
    return element.uri() ? element.uri()->fullOriginal() : std::string();
}

// Writes one node as a LinkGraphElement, with its fields, metadata, images and link lists below
// it. The caller must finish one node before starting the next, since the children find their
// parent by name. The index passed in runs over the same table in the same order as ids, so it is
// the number that TargetPage and SourcePage use for this node.
void addNode(CXTag& tree, CGraphNode& node, int index, const NodeIds& ids)
{
    CElement& element = node.element;
    tree.insertElementAt("LinkGraphElement", "", "Network", true, {{"index", number(index)}});
    tree.insertElementAt("GraphNodeElement", "", "LinkGraphElement", true,
                         {{"key", node.key_text()}, {"md5key", node.md5key}, {"size", number(element.m_lLength)}});
    // The order here is the order in which the fields are inserted. Empty texts are not skipped,
    // so each node carries the full set. Location is 1 for an external page and 0 for one inside
    // the site.
    const std::pair<const char*, std::string> fields[] = {
        {"HTTPReturn", number(node.request_data.GetStatusCode())},
        {"HTTPFailReason", number(node.request_data.GetOutcome())},
        {"Status", number(element.m_nLinkState)},
        {"Location", number(element.m_bExternal ? 1 : 0)},
        {"Kind", number(element.m_nKind)},
        {"Url", addressOf(element)},
        {"File", element.path_text_of()},
        {"Author", element.rare_texts().author},
        {"Generator", element.rare_texts().generator},
        {"Background", element.rare_texts().background},
        {"Title", element.m_sTitle},
        {"Deploy", element.rare_texts().deploy},
        {"Group", element.rare_texts().group},
        {"Keywords", element.rare_texts().keywords},
        {"Date", element.rare_texts().date},
        {"AltText", element.rare_texts().alt_text},
    };
    for (const auto& [name, text] : fields)
        tree.insertElementAt(name, text, "GraphNodeElement", true);

    tree.insertElementAt("MetaData", "", "LinkGraphElement", true);
    int metaIndex = 0;
    for (const auto tag : element.m_MetaData) {
        tree.insertElementAt("MetaTag", "", "MetaData", true,
                             {{"index", number(++metaIndex)}, {"name", std::string(tag.name)}, {"Value", std::string(tag.content)}});
    }

    tree.insertElementAt("ImageList", "", "LinkGraphElement", true);
    RuntimeTraceDetail(crSerialization, "image iterator='%p', end()='%p'",
                       static_cast<const void*>(&node.image_alt_texts),
                       static_cast<const void*>(&node.image_alt_texts + 1));
    int imageIndex = 0;
    for (const ImgAttr& entry : node.image_alt_texts) {
        // An entry without an image node is passed over before the count goes up, so the image
        // indexes have no gaps and addNodeRef never gets a null.
        if (!entry.image)
            continue;
        ++imageIndex;
        RuntimeTraceDetail(crSerialization, "Add image tag %d ", imageIndex);
        tree.insertElementAt("ImageRef", "", "ImageList", true, {{"index", number(imageIndex)}});
        // Passing 0 leaves the index off the reference, because the enclosing ImageRef already
        // carries it.
        addNodeRef(tree, "ImageRef", entry.image, 0);
        tree.insertElementAt("AltText", entry.text.str(), "ImageRef", true);
    }

    addNodeList(tree, "OutLinks", node.outbound_links);
    addNodeList(tree, "InLinks", node.inbound_links, ListOrder::kByKey);
    addAnchors(tree, "InAnchors", node.in_anchors, ids, ListOrder::kByKey);
    addAnchors(tree, "OutAnchors", node.out_anchors, ids);
    addNodeList(tree, "Frames", node.frames());
    addNodeList(tree, "ContainedLinks", node.contained_links);
}

}  // namespace

// Builds three separate trees (parameters, network, failed rules), joins them under VarloSiteMap
// in that order and saves the result. Returns what the save reports; a call with load set returns
// false before path is touched.
bool CSiteManager::SerializeToXml(const std::string& path, bool load)
{
    CRuntimeScope scope(crSerialization, "CSiteManager::SerializeToXml");
    // Filled in two stages, by page rules during the node walk and by compound rules after it, so
    // it is joined to the document last.
    CXTag failed;
    failed.insertElementAt("failed_vettics", "", "", true);
    if (load) {
        RuntimeError("CSiteManager::SerializeToXml() Fatal Error: called with bLoad=true which is not supported");
        return false;
    }

    CXTag document;
    document.insertElementAt("VarloSiteMap", "", "", true);
    document.insertElementAt("Version", "4", "VarloSiteMap", true);
    CXTag parameters;
    if (m_pParamsXml) {
        m_pParamsXml->WriteToXTag(parameters, "");
    } else {
        // A map read from an older file carries the parameters as a record only.
        TStartupParameters converted;
        parameter_record().ExportToStartupParameters(converted);
        converted.WriteToXTag(parameters, "");
    }
    document.insertXTag(parameters, "VarloSiteMap", true);

    CXTag network;
    network.insertElementAt("Network", "", "", true);
    // Without a link graph the document still gets its Network and failed_vettics elements, both
    // empty.
    if (m_pLinkGraph) {
        CLinkGraph& graph = *m_pLinkGraph;
        // One lock spans both walks of the table. If a node were added between them, it would have
        // no number and the indexes after it would no longer match ids.
        CDoorLock lock(graph.symbol_table_door, __FILE_NAME__, __LINE__);
        NodeIds ids;
        std::int64_t next = 0;
        // All numbers are given out before any node is written, because a link can point forward:
        // page 1 may link to page 5.
        for (const auto& [key, node] : graph.m_SymbolTable)
            ids.emplace(node.get(), ++next);
        int index = 0;
        for (const auto& [key, node] : graph.m_SymbolTable) {
            addNode(network, *node, ++index, ids);
            for (const CExpressionElement* entry : node->page_rules()) {
                const CAssertionNode* rule = CAssertionNodeList::RuleOf(entry);
                if (!rule || rule->m_nStatus != CAssertionNode::kFailed)
                    continue;
                // The path goes in directly after its rule, while that rule is the latest element
                // of its name.
                failed.insertElementAt("rule", "", "failed_vettics", true, {{"name", rule->m_sName}});
                failed.insertElementAt("path", node->element.path_text_of(), "rule", true);
            }
        }
    }
    document.insertXTag(network, "VarloSiteMap", true);

    if (m_pLinkGraph) {
        CCompoundExpressionArray failedRules;
        m_pLinkGraph->m_CompoundRules.SelectByStatus(failedRules, CCompoundExpressionArray::kSelectFailed);
        for (const CCompoundExpression& compound : failedRules) {
            failed.insertElementAt("compound_rule", "", "failed_vettics", true, {{"name", compound.GetName()}});
            // Operators and unresolved operands are left out: two resolved rules joined by one
            // operator give two rule elements. An operand's own status is not checked, so a rule
            // that passed is listed too when its compound failed.
            for (const CCompoundExpression::Element& operand : compound.m_Elements) {
                if (operand.Type() == CExpressionElement::kOperatorElement || !operand.IsResolved())
                    continue;
                const CAssertionNode* rule = operand.GetRule();
                failed.insertElementAt("rule", "", "compound_rule", true, {{"name", rule ? rule->m_sName : ""}});
            }
        }
    }
    document.insertXTag(failed, "VarloSiteMap", true);
    document.setHeader(kHeader);
    return document.SaveXTagsToFile(path);
}
