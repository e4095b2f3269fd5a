// Operations that change a node's identity rather than its content: the move of a
// redirected page to its new address, a move or rename committed by a site edit, and the
// copy of a file onto another path. Each keeps the symbol table, the alias nodes and both
// ends of every link in step; all run under "symbol_table_door".

#include "LinkGraph.h"

#include "NodeHierarchyUri.h"
#include "RuntimeScope.h"
#include "SiteManagerServices.h"
#include "Uri.h"
#include "VarloRunTime.h"

#include <algorithm>

namespace {

constexpr int kBrokenLeavingCode = 10;

// ALT texts of source that name old name replacement instead.
void retarget_alt_texts(CGraphNode* source, const CGraphNode* old, CGraphNode* replacement)
{
    for (ImgAttr& entry : source->image_alt_texts) {
        if (entry.image == old)
            entry.image = replacement;
    }
}

void add_alias_key(CGraphNode* node, const std::string& key)
{
    node->add_alias_key(key);
}

}  // namespace

CGraphNode* CLinkGraph::alter_node_Url(CGraphNode* node, const std::string& url, bool* owned)
{
    CRuntimeScope scope(crScoping, "CLinkGraph::alter_node_Url()");
    const bool claims = owned != nullptr;
    bool ownedHere = true;
    if (owned)
        *owned = node != nullptr;
    if (!node)
        return nullptr;
    const CElement redirected(url.c_str(), nullptr, m_pSiteManager, 0);
    const CUri* newUri = redirected.m_pURI.get();
    if (!newUri || newUri->normalized().empty() || !node->element.m_pURI ||
        newUri->equals(*node->element.m_pURI, 0))
        return node;
    const std::string newKey = newUri->normalized();
    const int excluded = is_excluded_uri(newUri);

    // The page-rule files are read before the table is locked.
    CAssertionNodeList storedRules(true);
    bool known = false;
    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        CGraphNode* existing = nullptr;
        known = find_node(newKey, existing);
    }
    if (!known && m_pSiteManager)
        m_pSiteManager->load_page_rules(newKey, storedRules);

    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    const PinGuard pin(*this, node);
    CGraphNode* target = nullptr;
    if (!find_node(newKey, target)) {
        auto made = std::make_unique<CGraphNode>(m_pSiteManager);
        made->element = redirected;
        if (excluded == 1 || excluded == 2) {
            made->status = CGraphNode::kDone;
            if (excluded == 2)
                made->element.m_bRobotsExcluded = 1;
        } else {
            made->status = node->status;
        }
        if (made->element.m_nKind == kElementUnknown)
            made->element.m_nKind = node->element.m_nKind;
        made->request_data = node->request_data;
        made->post_request = node->post_request;
        for (CExpressionElement* rule : storedRules)
            made->page_rules_to_edit().AddTail(rule);
        storedRules.RemoveAll();
        // Claimed by the caller, who finishes it: no link found meanwhile queues it.
        if (claims)
            made->retry_count = 0;
        target = made.get();
        if (!InsertIntoSymbolTable(newKey, made)) {
            RuntimeError("alter_node_Url() could not file the node of %s", newKey.c_str());
            return node;
        }
    } else if (target != node && claims) {
        // A known node is the caller's only while no worker has queued or finished it.
        ownedHere = target->status != CGraphNode::kDone && target->retry_count == -1;
        if (ownedHere)
            target->retry_count = 0;
        *owned = ownedHere;
    }
    if (target == node)
        return node;

    // The pages that linked to the old address link to the new one.
    for (CGraphNode* source : node->inbound_links.to_vector()) {
        target->inbound_links.push_front(source);
        replace_link_target(source, node, target);
        retarget_alt_texts(source, node, target);
    }
    node->inbound_links.clear();
    target->level = std::min(target->level, node->level);

    node->status = CGraphNode::kAlias;
    node->set_alias_target(newKey);
    add_alias_key(target, node->key_text());
    if (ownedHere)
        target->set_alias_target({});
    return target;
}

void CLinkGraph::settle_redirect_targets()
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    const auto isMove = [](std::int32_t code) { return code == 301 || code == 302; };
    // In no order: a target of several moves ends with 301 if any of them is permanent,
    // whichever comes first.
    m_SymbolTable.for_each_unordered([&](CGraphNode* alias) {
        if (!alias)
            return;
        const std::int32_t moved = alias->request_data.GetStatusCode();
        CGraphNode* target = nullptr;
        if (alias->status != CGraphNode::kAlias || !isMove(moved) || !find_node(alias->alias_target(), target) ||
            target == alias)
            return;
        const std::int32_t own = target->request_data.GetStatusCode();
        if ((own >= 200 && own <= 299) || (own == 302 && moved == 301))
            target->request_data.SetStatusCode(moved);
    });
}

void CLinkGraph::commit_move_rename(std::string_view oldKey, const CUri& newUri, bool renameInPlace,
                                    bool leaveRedirect, bool moveLinks)
{
    CRuntimeScope scope(crScoping, "CLinkGraph::commit_move_rename()");
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (!find_node(oldKey, node))
        return;
    const std::string newKey = newUri.normalized();
    const bool sameKey = newKey == oldKey;

    // Two nodes cannot share a key: a new key held by another node (other than an alias of
    // this one, which goes below) leaves everything as it is.
    CGraphNode* holder = nullptr;
    const bool heldByAlias = find_node(newKey, holder) && holder != node &&
                             node->has_alias_key(newKey);
    if (newKey.empty() || (!sameKey && holder && !heldByAlias) || (sameKey && !renameInPlace)) {
        RuntimeError("commit_move_rename(): %s cannot take the key %s", std::string(oldKey).c_str(), newKey.c_str());
        return;
    }

    const PinGuard pin(*this, node);
    unfile_aliases(node);
    if (find_node(newKey, holder) && holder != node) {
        RuntimeError("commit_move_rename(): the key %s is still taken", newKey.c_str());
        return;
    }

    if (renameInPlace) {
        auto entry = m_SymbolTable.extract(m_SymbolTable.find(oldKey));
        std::unique_ptr<CGraphNode> owned = std::move(entry.mapped());
        if (leaveRedirect && !sameKey && node->element.m_pURI) {
            // The old address becomes a page that links to the moved one.
            auto redirect = std::make_unique<CGraphNode>(m_pSiteManager);
            redirect->renameNodeWith(*node->element.m_pURI, false);
            redirect->element.set_kind(kElementBookmark);
            redirect->element.set_external(0);
            redirect->element.set_link_state(kLinkValid);
            CGraphNode* placeholder = redirect.get();
            if (InsertIntoSymbolTable(oldKey, redirect)) {
                node->inbound_links.push_back(placeholder);
                placeholder->outbound_links.push_back(node);
            }
        }
        node->renameNodeWith(newUri, false);
        m_SymbolTable.try_emplace(newKey, std::move(owned));
        return;
    }

    auto made = std::make_unique<CGraphNode>(m_pSiteManager);
    *made = *node;
    made->renameNodeWith(newUri, true);
    // Anchored links of other pages lead into the original, which keeps them, as it keeps
    // the query variants filed under its address.
    made->in_anchors.clear();
    if (!made->local_calls_with_params().empty())
        made->local_calls_with_params_to_edit().clear();
    CGraphNode* copy = made.get();
    m_SymbolTable.try_emplace(newKey, std::move(made));
    if (!moveLinks) {
        copy->register_inbound();
        return;
    }
    copy->retarget_inbound(node, copy);
    node->clear_outbound_side();
    // The ALT texts go with the contained images they describe.
    std::swap(copy->image_alt_texts, node->image_alt_texts);
    node->image_alt_texts.clear();
    if (leaveRedirect) {
        node->element.set_kind(kElementBookmark);
        copy->inbound_links.push_back(node);
        node->outbound_links.push_back(copy);
    } else {
        node->element.set_link_state(kLinkBroken);
    }
}

void CLinkGraph::retire_for_copy(CGraphNode* old, CGraphNode* copy)
{
    if (old->element.m_nLinkState == kLinkBroken)
        fire_statistics(kBrokenLeavingCode);
    copy->level = old->level;

    // Links of the copy to the path it takes over lead to the copy itself.
    replace_link_target(copy, old, copy);
    retarget_alt_texts(copy, old, copy);
    for (CGraphNode* source : old->inbound_links.to_vector()) {
        copy->inbound_links.push_front(source);
        replace_link_target(source, old, copy);
        retarget_alt_texts(source, old, copy);
    }
    old->inbound_links.clear();
    for (CAnchoredLink* link : old->in_anchors.to_vector()) {
        link->m_pTargetPage = copy;
        copy->in_anchors.push_back(link);
    }
    old->in_anchors.clear();

    // A page with a query is listed among the query variants of the page without it.
    const std::string key = old->key_text();
    const std::size_t query = key.find('?');
    CGraphNode* base = nullptr;
    if (query != std::string::npos && find_node(std::string_view(key).substr(0, query), base) && base != old) {
        while (!base->local_calls_with_params().empty() &&
               base->local_calls_with_params_to_edit().replace_first(old, copy)) {
        }
    }

    {
        // One target at a time, out of the list first: a target that leaves the graph must
        // not stay behind in it.
        const PinGuard pin(*this, old);
        for (CGraphNode::NodeList* list : old->target_lists_to_edit()) {
            while (!list->empty()) {
                CGraphNode* target = list->front();
                list->remove_first(target);
                remove_inbound_link(target, old, false);
            }
        }
        old->image_alt_texts.clear();
    }
    copy->append_alias_keys(old->take_alias_keys());
    announce_node_tally(old, false);

    // The copy takes over the folder-hierarchy item of the path.
    bool inHierarchy = false;
    HierarchyUri uri;
    if (old->element.m_pURI) {
        uri = hierarchy_uri_of(*old->element.m_pURI);
        CDoorLock hierarchy(m_vhdoor, __FILE_NAME__, __LINE__);
        inHierarchy = m_VirtualHierarchy.hasItem({}, &uri);
    }
    release_node(old);
    if (inHierarchy) {
        CDoorLock hierarchy(m_vhdoor, __FILE_NAME__, __LINE__);
        m_VirtualHierarchy.addItem({}, &uri);
    }
}

void CLinkGraph::copy_node(const CElement& source, const CElement& target)
{
    CRuntimeScope scope(crScoping, "CLinkGraph::copy_node()");
    const std::string sourceKey = source.m_pURI ? source.m_pURI->normalized() : std::string();
    const std::string targetKey = target.m_pURI ? target.m_pURI->normalized() : std::string();
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* original = nullptr;
    if (targetKey.empty() || !find_node(sourceKey, original))
        return;

    auto made = std::make_unique<CGraphNode>(m_pSiteManager);
    *made = *original;
    CGraphNode* copy = made.get();
    const PinGuard pin(*this, copy);
    copy->inbound_links.clear();
    // Anchored links into the original and the query variants of its address stay with it.
    copy->in_anchors.clear();
    if (!copy->local_calls_with_params().empty())
        copy->local_calls_with_params_to_edit().clear();
    copy->element = target;
    copy->set_alias_target({});
    copy->take_alias_keys();
    // The copied anchored links leave from the copy.
    for (const auto& link : copy->out_anchors) {
        link->m_pSourcePage = copy;
        if (link->m_pTargetPage)
            link->m_pTargetPage->in_anchors.push_back(link.get());
    }
    // The copy's targets know it before a node it replaces lets go of them, so that a target
    // both link to stays in the graph.
    for (const CGraphNode::NodeList* list : CGraphNode::ListsToRead {&copy->outbound_links, &copy->contained_links, &copy->frames()}) {
        for (CGraphNode* linked : *list)
            linked->inbound_links.push_back(copy);
    }

    CGraphNode* replaced = nullptr;
    if (find_node(targetKey, replaced))
        retire_for_copy(replaced, copy);
    else
        copy->level = 0;

    if (!m_SymbolTable.try_emplace(targetKey, std::move(made)).second) {
        RuntimeError("copy_node() could not file the copy under %s", targetKey.c_str());
        copy->detach_from_targets();
        copy->clear_outbound_side();
        return;
    }
    reset_page_rules(copy, false);
    announce_node_tally(copy, true);
    if (!copy->out_anchors.empty())
        add_unverified(copy);
}

void CLinkGraph::replace_outbound_links(std::string_view keyA, std::string_view keyB, std::string_view keyC)
{
    RuntimeError("CLinkGraph::replace_outbound_links(): Is this still being called?");
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* page = nullptr;
    CGraphNode* oldTarget = nullptr;
    CGraphNode* newTarget = nullptr;
    if (!find_node(keyA, page) || !find_node(keyC, newTarget))
        return;
    // With B and C one node every replacement would be found again.
    if (!find_node(keyB, oldTarget) || oldTarget == newTarget)
        return;
    const PinGuard pinPage(*this, page);
    const PinGuard pinTarget(*this, newTarget);
    for (CGraphNode::NodeList* list : page->target_lists_to_edit()) {
        while (list->replace_first(oldTarget, newTarget)) {
            remove_inbound_link(oldTarget, page, false);
            newTarget->inbound_links.push_front(page);
            // B may have left the graph with its last inbound link.
            CGraphNode* still = nullptr;
            if (!find_node(keyB, still) || still != oldTarget)
                return;
        }
    }
}
