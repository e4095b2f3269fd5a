// Filing a link to a node the graph does not hold yet. Building the node (its element with
// the URI, its action, the page rules stored for it) is most of the work and needs no graph
// state, so it is done before "symbol_table_door" is taken; the one hold then files the
// node and the page's link to it. When another worker filed the same key in between, the
// node built here is dropped and the link goes to that worker's node, exactly as if the
// look-up had found it.

#include "LinkGraph.h"

#include "RuntimeScope.h"
#include "Uri.h"
#include "VarloRunTime.h"

namespace {

constexpr std::uint32_t kInsertionCategory = crG21;  // 0x100000

}  // namespace

std::unique_ptr<CGraphNode> CLinkGraph::build_child_node(const CElement& element, std::int32_t postRequest,
                                                         std::unique_ptr<CAssertionNodeList>& rules, int& event)
{
    event = -1;
    std::unique_ptr<CGraphNode> made = new_node();
    if (!made)
        return nullptr;
    made->element = element;
    bool wantsRules = false;
    event = decide_child_action(*made, postRequest, wantsRules);
    if (wantsRules && rules) {
        for (CExpressionElement* rule : *rules)
            made->page_rules_to_edit().AddTail(rule);
        rules->RemoveAll();
    }
    return made;
}

CGraphNode* CLinkGraph::file_built_node(const std::string& key, std::unique_ptr<CGraphNode>& made, int event,
                                        bool parsed, bool& created)
{
    created = false;
    CGraphNode* node = nullptr;
    if (find_node(key, node))
        return node;
    node = made.get();
    if (!node || !InsertIntoSymbolTable(key, made))
        return nullptr;
    created = true;
    if (event >= 0)
        fire_statistics(event);

    // A page asked for with a query is a variant of the page without it.
    const std::size_t query = key.find('?');
    CGraphNode* plain = nullptr;
    if (parsed && query != std::string::npos && find_node(std::string_view(key).substr(0, query), plain) &&
        plain != node)
        plain->local_calls_with_params_to_edit().push_back(node);
    return node;
}

CGraphNode* CLinkGraph::file_link_to_new_node(const CElement& element, CGraphNode* page, const TLinkToken& token)
{
    CRuntimeScope scope(kInsertionCategory, "insert_unknown_child_node");
    std::unique_ptr<CAssertionNodeList> rules = load_child_rules(element);
    int event = -1;
    std::unique_ptr<CGraphNode> made = build_child_node(element, 0, rules, event);
    const std::string& key = element.m_pURI->normalized();
    bool queue = false;
    CGraphNode* node = nullptr;
    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        bool created = false;
        node = file_built_node(key, made, event, element.m_bParse != 0, created);
        if (!node)
            return nullptr;
        node = attach_child(node, page);
        queue = claim_child_queue_place(node, page, created);
        add_link_of_token(page, node, token);
    }
    if (queue)
        push_unknown_link(node, false);
    return node;
}
