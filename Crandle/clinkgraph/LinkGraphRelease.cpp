// A node leaving the graph. Before a node is deleted it is taken out of everything that
// refers to it by address: the link lists of its neighbours, the anchored links at both
// ends, its alias nodes, the queue of links to verify, the pages with anchored links, the
// digest table, the folder hierarchy and the query list of its base page; then it leaves
// the symbol table.

#include "LinkGraph.h"

#include "NodeHierarchyUri.h"
#include "Uri.h"
#include "VarloRunTime.h"

void CLinkGraph::remove_inbound_link(CGraphNode* target, CGraphNode* source, bool keep)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    // Only a removal that happened can leave the target without referrers; and a page that
    // linked to itself is never released by its own links.
    if (!target->inbound_links.remove_first(source) || target == source)
        return;
    if (!target->inbound_links.empty() || !target->in_anchors.empty() || keep || target->forced)
        return;
    const CElement& element = target->element;
    const bool web = element.m_pURI && element.m_pURI->kind == kUriKindHttp;
    if (!web && element.m_nLinkState == kLinkValid && element.m_bExternal == 0 && !element.is_not_fetched_kind())
        return;  // a file of a local site stays, as an orphan

    if (element.m_nLinkState == kLinkBroken)
        fire_statistics(10);
    if (element.m_bExternal != 0) {
        {
            CDoorLock externals(refreshed_externals_door, __FILE_NAME__, __LINE__);
            m_RefreshedExternals[target->key_text()] = element.m_nLinkState;
        }
        fire_statistics(14);
    }
    if (element.m_nKind == kElementMailto)
        fire_statistics(15);
    release_node(target);
}

void CLinkGraph::release_node(CGraphNode* node)
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    // A node an operation is working on stays; so do aliases that name each other, which
    // would release each other again.
    if (m_Pinned.count(node) != 0)
        return;
    m_Pinned.insert(node);
    for (OrphanWalk* walk : m_OrphanWalks)
        walk->forget(node);

    // Pages that still link to the node drop those links (alias nodes may have some).
    for (CGraphNode* source : node->inbound_links.to_vector()) {
        for (CGraphNode::NodeList* list : source->target_lists_to_edit())
            list->remove_all(node);
        if (!source->local_calls_with_params().empty())
            source->local_calls_with_params_to_edit().remove_all(node);
        for (auto it = source->image_alt_texts.begin(); it != source->image_alt_texts.end();) {
            if (it->image == node)
                it = source->image_alt_texts.erase(it, std::next(it));
            else
                ++it;
        }
    }
    node->inbound_links.clear();
    node->detach_from_targets();

    // Anchored links into other pages leave those pages' incoming lists; anchored links of
    // other pages into this one are deleted with their source's list entry.
    const std::string key = node->key_text();
    node->delete_out_anchors();
    for (CAnchoredLink* link : node->in_anchors.to_vector()) {
        if (CGraphNode* source = link->m_pSourcePage) {
            erase_if(source->out_anchors,
                          [link](const std::unique_ptr<CAnchoredLink>& owned) { return owned.get() == link; });
        }
    }
    node->in_anchors.clear();

    unfile_aliases(node);
    {
        CDoorLock queue(unknown_links_door, __FILE_NAME__, __LINE__);
        queue_forget(node);
    }
    forget_digest(node);
    forget_in_hierarchy(node);

    // A page with a query is listed among the query variants of the page without it.
    const std::size_t query = key.find('?');
    CGraphNode* base = nullptr;
    if (query != std::string::npos && find_node(std::string_view(key).substr(0, query), base) && base != node)
        if (!base->local_calls_with_params().empty())
            base->local_calls_with_params_to_edit().remove_all(node);

    if (!m_LoadedNodes.entries.empty())
        std::erase_if(m_LoadedNodes.entries, [node](const auto& entry) { return entry.node == node; });

    // The node is filed under its element's key; a node moved to another key is found by
    // going through the table.
    auto filed = m_SymbolTable.find(key);
    if (filed == m_SymbolTable.end() || filed->second.get() != node)
        filed = m_SymbolTable.find_mapped(node);
    m_Pinned.erase(node);
    if (filed != m_SymbolTable.end())
        m_SymbolTable.erase(filed);
    m_nReleasedNodes += 1;
}

void CLinkGraph::unfile_aliases(CGraphNode* node)
{
    const CompactVector<std::string> aliasKeys = node->take_alias_keys();
    for (const std::string& aliasKey : aliasKeys) {
        CGraphNode* alias = nullptr;
        if (find_node(aliasKey, alias) && alias != node && alias->status == CGraphNode::kAlias)
            release_node(alias);
    }
}

void CLinkGraph::forget_in_hierarchy(CGraphNode* node)
{
    if (!node->element.m_pURI)
        return;
    const HierarchyUri uri = hierarchy_uri_of(*node->element.m_pURI);
    CDoorLock lock(m_vhdoor, __FILE_NAME__, __LINE__);
    if (m_VirtualHierarchy.hasItem({}, &uri))
        m_VirtualHierarchy.removeItem({}, &uri);
}

void CLinkGraph::forget_digest(CGraphNode* node)
{
    CDoorLock digests(md5door, __FILE_NAME__, __LINE__);
    const auto digest = m_DigestOfNode.find(node);
    if (digest != m_DigestOfNode.end()) {
        const auto filed = m_DigestTable.find(digest->second);
        if (filed != m_DigestTable.end() && filed->second == node)
            m_DigestTable.erase(filed);
        m_DigestOfNode.erase(digest);
    }
}
