// The link graph's section of the site-map file, and the rebuild that turns the node and
// rule identities of a loaded section back into references. Storing always writes the
// "linkgraph4" layout; loading reads schemas 0 to 4 under the site-map file version of the
// map being read.

#include "LinkGraph.h"

#include "ActiveMap.h"
#include "ArchiveCount.h"
#include "AssertionNode.h"
#include "HelperSwitches.h"
#include "SiteFileChecks.h"
#include "SiteManagerServices.h"
#include "Uri.h"
#include "VarloRunTime.h"
#include "framework/Archive.h"
#include "framework/SchemaKeyBlock.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr std::string_view kLinkGraphKeys[] = {"linkgraph4", "linkgraph3", "linkgraph2", "linkgraph1"};
constexpr const char* kArchiveProgress = "Processing the site map.";
constexpr const char* kRebuildProgress = "Updating site map data.";
// A node's identity and its smallest record: the key block of a node is 20 bytes, and
// the element, request record and lists that follow take more.
constexpr std::uint64_t kLeastNodeBytes = 4 + 20;
// A global rule: at least its element type, three texts and three numbers.
constexpr std::uint64_t kLeastRuleBytes = 4 + 3 + 12;

// The rounded per cent of done out of total, as the platform's MulDiv gives it.
int percentOf(std::size_t done, std::size_t total)
{
    if (total == 0)
        return 0;
    return static_cast<int>((static_cast<std::uint64_t>(done) * 100 + total / 2) / total);
}

// The inbound lists of a loaded graph, filled per target at once: the sources of every
// identity's inbound links are gathered from the links the loaded nodes hold as identities
// (byId: the nodes by dense identity), in the reverse order of the walk, as putting each node
// at the front of its targets' lists during the walk would leave them.
class InboundLists {
public:
    // Counts the links to each identity; false when some node already holds links (the
    // rebuild then registers them one by one) or there are too many. Links to an identity
    // without node are counted as well and left out by fill: the walk then touches no
    // node table for them.
    bool prepare(const CSymbolTable& nodes, const std::vector<CGraphNode*>& byId)
    {
        m_byId = &byId;
        m_walk.reserve(nodes.size());
        m_start.assign(byId.size() + 1, 0);
        for (const auto& [key, nodePtr] : nodes) {
            const CGraphNode* node = nodePtr.get();
            if (!node->inbound_links.empty() || !node->frames().empty() || !node->outbound_links.empty() ||
                !node->contained_links.empty())
                return false;
            m_walk.push_back(nodePtr.get());
            forEachTarget(node->stored_links(), [this](std::uint32_t id) { ++m_start[id]; });
        }
        // Each identity's sources end where the next one's start; add fills them from the
        // back, so that start[id] ends up at the first.
        std::uint64_t total = 0;
        for (std::uint32_t& start : m_start) {
            total += start;
            if (total > std::numeric_limits<std::uint32_t>::max())
                return false;
            start = static_cast<std::uint32_t>(total);
        }
        m_sources.resize(total);
        return true;
    }

    // Before the node at place at of the walk is resolved: brings the node slots and source
    // counts of the targets of the node a few places on into the cache, and the stored
    // identities of one further on, each fetched in the steps before.
    void prefetch(std::size_t at) const
    {
        constexpr std::size_t kTargetsAhead = 4;
        constexpr std::size_t kStoredAhead = 8;
        if (at + kStoredAhead < m_walk.size()) {
            if (const CGraphNode::StoredLinks* stored = m_walk[at + kStoredAhead]->stored_links()) {
                for (const std::vector<std::uint32_t>* ids : {&stored->outbound_links, &stored->contained_links})
                    __builtin_prefetch(ids->data());
            }
        }
        if (at + kTargetsAhead < m_walk.size()) {
            forEachTarget(m_walk[at + kTargetsAhead]->stored_links(), [this](std::uint32_t id) {
                __builtin_prefetch(&(*m_byId)[id]);
                __builtin_prefetch(&m_start[id]);
            });
        }
    }

    // The node at place at of the walk links to the identities stored.
    void add(std::uint32_t at, const CGraphNode::StoredLinks* stored)
    {
        forEachTarget(stored, [this, at](std::uint32_t id) { m_sources[--m_start[id]] = at; });
    }

    // Every node with inbound links gets its list. The nodes are visited in the order they
    // were read (loaded: identity and node, later entries of an identity win), which is
    // their order in memory; the identities' order is scattered.
    void fill(const std::vector<std::pair<std::uint32_t, CGraphNode*>>& loaded)
    {
        // Each step brings in what a later one reads: the identity's range and node slot,
        // then its sources' places, then the walk's entries for them.
        constexpr std::size_t kRangeAhead = 24;
        constexpr std::size_t kSourcesAhead = 16;
        constexpr std::size_t kWalkAhead = 8;
        std::vector<CGraphNode*> sources;
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            if (i + kRangeAhead < loaded.size()) {
                const std::uint32_t ahead = loaded[i + kRangeAhead].first;
                __builtin_prefetch(&m_start[ahead]);
                __builtin_prefetch(&(*m_byId)[ahead]);
            }
            if (i + kSourcesAhead < loaded.size() && !m_sources.empty())
                __builtin_prefetch(&m_sources[std::min<std::size_t>(m_start[loaded[i + kSourcesAhead].first],
                                                                    m_sources.size() - 1)]);
            if (i + kWalkAhead < loaded.size()) {
                const std::uint32_t ahead = loaded[i + kWalkAhead].first;
                for (std::uint32_t at = m_start[ahead]; at < m_start[ahead + 1]; ++at)
                    __builtin_prefetch(&m_walk[m_sources[at]]);
            }
            const auto [id, target] = loaded[i];
            const std::uint32_t first = m_start[id];
            const std::uint32_t end = m_start[id + 1];
            if (first == end || (*m_byId)[id] != target)
                continue;
            sources.clear();
            for (std::uint32_t at = first; at < end; ++at)
                sources.push_back(m_walk[m_sources[at]]);
            target->inbound_links.assign(sources.begin(), sources.end());
        }
    }

private:
    template <class Visit>
    void forEachTarget(const CGraphNode::StoredLinks* stored, Visit visit) const
    {
        if (!stored)
            return;
        const std::size_t size = m_byId->size();
        for (const std::vector<std::uint32_t>* ids : {&stored->frames, &stored->outbound_links, &stored->contained_links}) {
            for (const std::uint32_t id : *ids) {
                if (id < size)
                    visit(id);
            }
        }
    }

    const std::vector<CGraphNode*>* m_byId = nullptr;
    std::vector<CGraphNode*> m_walk;  // the nodes in the order of the symbol table's walk
    std::vector<std::uint32_t> m_start;  // per identity, where its sources start in m_sources
    std::vector<std::uint32_t> m_sources;  // places in m_walk
};

// Before node at of the walk is stored: brings the record of the node kRecordAhead places on,
// the list entries of the one kListsAhead on and the identity slots of the targets of the one
// kTargetsAhead on into the cache, each fetched in the steps before.
void prefetchForStore(const CArchive& ar, const std::vector<CGraphNode*>& walk, std::size_t at)
{
    constexpr std::size_t kTargetsAhead = 4;
    constexpr std::size_t kListsAhead = 8;
    constexpr std::size_t kRecordAhead = 12;
    if (at + kRecordAhead < walk.size()) {
        const char* record = reinterpret_cast<const char*>(walk[at + kRecordAhead]);
        for (std::size_t offset = 0; offset < sizeof(CGraphNode); offset += 64)
            __builtin_prefetch(record + offset);
    }
    if (at + kListsAhead < walk.size()) {
        const CGraphNode* node = walk[at + kListsAhead];
        for (const CGraphNode::NodeList* list : {&node->frames(), &node->outbound_links, &node->contained_links})
            list->prefetch();
    }
    if (at + kTargetsAhead < walk.size()) {
        const CGraphNode* node = walk[at + kTargetsAhead];
        ar.PrefetchIdOfObject(node);
        for (const CGraphNode::NodeList* list : {&node->frames(), &node->outbound_links, &node->contained_links}) {
            for (const CGraphNode* target : *list)
                ar.PrefetchIdOfObject(target);
        }
    }
}

}  // namespace

void CLinkGraph::send_archive_progress(const char* text, int startMark, int percent)
{
    if (m_pSiteManager)
        m_pSiteManager->send_archive_progress(text, startMark, percent);
}

void CLinkGraph::Serialize(CArchive& ar)
{
    send_archive_progress(kArchiveProgress, 1, 1);
    RuntimeTrace(crSerialization, "Serializing CLinkGraph");
    if (ar.IsStoring())
        store(ar);
    else
        load(ar);
}

void CLinkGraph::store(CArchive& ar)
{
    WriteSchemaKeyBlock(ar, kLinkGraphKeys[0], kSiteModelKeyWidth);
    // Held until the nodes are written: the compound rules may name pages' rules by identity.
    CDoorLock nodes(symbol_table_door, __FILE_NAME__, __LINE__);
    compound_rules_for_archive().Serialize(ar);
    WriteStringArray(ar, exclude_paths);
    WriteStringArray(ar, robots_txt_paths);
    {
        CDoorLock lock(global_assertions_door, __FILE_NAME__, __LINE__);
        for (CAssertionNodeList* list : {&m_GlobalRules, &m_ContentRules, &m_CheckerRules}) {
            std::vector<CAssertionNode*> rules;
            for (CExpressionElement* element : *list) {
                if (CAssertionNode* rule = CAssertionNodeList::RuleOf(element))
                    rules.push_back(rule);
            }
            ar << static_cast<std::int32_t>(rules.size());
            for (CAssertionNode* rule : rules) {
                rule->Serialize(ar);
                ar << ar.IdOfObject(rule);
            }
        }
    }

    {
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        const std::size_t count = m_SymbolTable.size();
        ar << static_cast<std::int32_t>(count);
        // The nodes lie scattered in memory and are written in key order: each one waits
        // for its record, its lists and the identities of its targets to come from memory.
        // Looking a few nodes ahead lets those fetches overlap.
        std::vector<CGraphNode*> walk;
        walk.reserve(count);
        ar.ReserveObjectIds(count);
        for (auto& [key, node] : m_SymbolTable)
            walk.push_back(node.get());
        for (std::size_t done = 0; done < walk.size(); ++done) {
            prefetchForStore(ar, walk, done);
            CGraphNode* node = walk[done];
            if (node->orphan_stamp < m_nOrphanPass)
                node->level = CGraphNode::kLevelNotSet;
            ar << ar.IdOfObject(node);
            node->Serialize(ar);
            send_archive_progress(kArchiveProgress, 0, percentOf(done + 1, count));
        }
    }
    nodes.unlock();

    const Totals sums = totals();
    ar << sums.size << sums.files << sums.readTimeSum << sums.requestTimeSum << sums.timedDocuments;
    ar.Flush();
    {
        CDoorLock lock(m_vhdoor, __FILE_NAME__, __LINE__);
        m_VirtualHierarchy.writeToFile(*ar.GetFile());
    }
    if (GetSiteMapFileVersion() > 6) {
        CDoorLock lock(unknown_links_door, __FILE_NAME__, __LINE__);
        m_UnknownLinks.Serialize(ar);
    }
}

void CLinkGraph::load(CArchive& ar)
{
    const int keyIndex = ReadSchemaKeyBlock(ar, kLinkGraphKeys, kSiteModelKeyWidth);
    m_nLoadedSchema = keyIndex < 0 ? 0 : 4 - keyIndex;
    const int schema = m_nLoadedSchema;
    const int fileVersion = GetSiteMapFileVersion();

    if (schema <= 1) {
        RuntimeTrace(crSerialization, "Serializing CActiveMap");
        CActiveMap dropped;
        dropped.Serialize(ar);
    }
    if (schema > 3)
        m_CompoundRules.Serialize(ar);

    RuntimeTrace(crSerialization, "De-Serializing exclude_paths");
    if (fileVersion > 2)
        exclude_paths = ReadStringArray(ar);
    RuntimeTrace(crSerialization, "De-Serializing robots_txt_paths");
    if (fileVersion > 5)
        robots_txt_paths = ReadStringArray(ar);
    RuntimeTrace(crSerialization, "De-Serializing global assertions");
    if (fileVersion > 4) {
        for (CAssertionNodeList* list : {&m_GlobalRules, &m_ContentRules, &m_CheckerRules}) {
            const std::int32_t count = ReadItemCount(ar, kLeastRuleBytes);
            for (std::int32_t i = 0; i < count; ++i) {
                auto rule = std::make_unique<CAssertionNode>();
                rule->Serialize(ar);
                if (schema == 4) {
                    std::uint32_t id = 0;
                    ar >> id;
                    m_LoadedRuleIds[id] = rule.get();
                }
                list->AddHead(rule.release());
            }
        }
    }

    const std::int32_t count = ReadItemCount(ar, kLeastNodeBytes);
    RuntimeTrace(crSerialization, "De-Serializing symbol_table: %d", count);
    m_LoadedNodeIds.reserve(m_LoadedNodeIds.size() + static_cast<std::size_t>(count));
    if (schema >= 1)
        m_SymbolTable.reserve(m_SymbolTable.size() + static_cast<std::size_t>(count));
    int reported = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!CheckAvailableMemory())
            throw CArchiveException(CArchiveException::generic, ar.GetFile()->GetFilePath());
        std::uint32_t id = 0;
        ar >> id;
        std::unique_ptr<CGraphNode> node = new_node();
        if (!node)
            throw CArchiveException(CArchiveException::generic, ar.GetFile()->GetFilePath());
        if (schema == 4)
            node->set_rule_identity_map(&m_LoadedRuleIds);
        node->Serialize(ar);
        node->set_rule_identity_map(nullptr);
        CGraphNode* loaded = node.get();
        if (schema >= 1) {
            // A node without URI or under a key taken already cannot be filed; it is
            // dropped, and links to its identity go with it in the rebuild.
            const std::string key = loaded->key_text();
            if (!InsertIntoSymbolTable(key, node)) {
                RuntimeWarning(crSerialization, "A node of the site map could not be filed: %s", key.c_str());
                loaded = nullptr;
            }
        } else {
            m_UnfiledNodes.push_back(std::move(node));
        }
        if (loaded)
            m_LoadedNodeIds.emplace_back(id, loaded);
        // Each whole multiple of 5 per cent is reported once.
        const int percent = percentOf(static_cast<std::size_t>(i) + 1, static_cast<std::size_t>(count));
        if (percent % 5 == 0 && percent != reported) {
            reported = percent;
            send_archive_progress(kArchiveProgress, 0, percent);
        }
    }

    if (schema >= 1)
        rebuild();
    if (schema == 4) {
        m_CompoundRules.ResolveOperands([this](std::uint32_t id) -> CExpressionElement* {
            const auto found = m_LoadedRuleIds.find(id);
            return found == m_LoadedRuleIds.end() ? nullptr : found->second;
        });
    }
    if (schema >= 2) {
        ar >> m_Totals.size >> m_Totals.files >> m_Totals.readTimeSum >> m_Totals.requestTimeSum >>
            m_Totals.timedDocuments;
        ar.Flush();
        m_VirtualHierarchy.readFromFile(*ar.GetFile());
    }
    if (fileVersion > 6)
        m_UnknownLinks.Serialize(ar);
}

void CLinkGraph::rebuild()
{
    send_archive_progress(kRebuildProgress, 1, 1);
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    const std::size_t count = m_SymbolTable.size();
    RuntimeTrace(crSerialization, "Serialize: Rebuilding graph - %d nodes", static_cast<int>(count));

    // The writer numbers nodes from 1 on, so the identities are dense: looked up by index,
    // the millions of links resolve without hashing. Sparse identities keep the map.
    std::vector<CGraphNode*> byId;
    std::unordered_map<std::uint32_t, CGraphNode*> sparse;
    std::uint32_t highest = 0;
    for (const auto& [id, node] : m_LoadedNodeIds)
        highest = std::max(highest, id);
    const bool dense = highest <= 2 * m_LoadedNodeIds.size() + 64;
    if (dense) {
        byId.assign(static_cast<std::size_t>(highest) + 1, nullptr);
        for (const auto& [id, node] : m_LoadedNodeIds)
            byId[id] = node;
    } else {
        for (const auto& [id, node] : m_LoadedNodeIds)
            sparse[id] = node;
    }
    const auto nodeOf = [dense, &byId, &sparse](std::uint32_t id) -> CGraphNode* {
        if (dense)
            return id < byId.size() ? byId[id] : nullptr;
        const auto found = sparse.find(id);
        return found == sparse.end() ? nullptr : found->second;
    };
    // Each node goes to the front of the inbound lists of its targets in the order of the
    // walk below, so a target's list holds its sources in the reverse order of the walk.
    // When every node comes from the file (no links yet) and the identities are dense, the
    // sources are gathered per target first and each list is filled at once: a site map
    // holds millions of links, and putting them in one by one visits the targets and grows
    // their lists in a scattered order.
    InboundLists inbound;
    const bool gathered = dense && inbound.prepare(m_SymbolTable, byId);
    std::size_t done = 0;
    int reported = -1;
    // Kept across the nodes, so that copying each node's takes no allocation.
    std::vector<CAnchoredLink::StoredPages> anchorPages;
    std::vector<std::uint32_t> altImages;
    for (auto& [key, nodePtr] : m_SymbolTable) {
        CGraphNode* node = nodePtr.get();
        const char* url = node->element.uri() ? node->element.uri()->originalCText() : "";
        RuntimeTrace(crSerialization, "Rebuilding node: %s", url);

        // The anchored links' pages and the ALT texts' images, read before resolving drops the
        // node's stored identities.
        anchorPages.clear();
        altImages.clear();
        if (const CGraphNode::StoredLinks* stored = node->stored_links()) {
            anchorPages.assign(stored->anchor_pages.begin(), stored->anchor_pages.end());
            altImages.assign(stored->alt_images.begin(), stored->alt_images.end());
        }
        if (gathered) {
            inbound.prefetch(done);
            inbound.add(static_cast<std::uint32_t>(done), node->stored_links());
        }
        node->resolve_stored_links(nodeOf, [&](const char* list, std::uint32_t) {
            const std::string name(list);
            if (name == "frames")
                RuntimeWarning(crSerialization, "Unknown Frame in list of frames of node %s.\nFile: %s\nLine: %d",
                               url, "clinkgraph", __LINE__);
            else if (name == "outbound_links")
                RuntimeWarning(crSerialization,
                               "Unknown Link in list of outbounds of noe %s.\nFile: %s\nLine: %d", url,
                               "clinkgraph", __LINE__);
            else if (name == "contained_links")
                RuntimeWarning(crSerialization,
                               "Unknown Link in list of contained of node %s.\nFile: %s\nLine: %d", url,
                               "clinkgraph", __LINE__);
        });
        // The inbound side: this node at the front of the inbound list of every target.
        if (!gathered)
            node->register_inbound();

        std::size_t altAt = 0;
        for (auto it = node->image_alt_texts.begin(); it != node->image_alt_texts.end(); ++altAt) {
            if (it->image == nullptr) {
                it->image = altAt < altImages.size() ? nodeOf(altImages[altAt]) : nullptr;
                if (it->image == nullptr) {
                    RuntimeWarning(crSerialization,
                                   "Unknown link in List of Alt tags of node %s.\nFile: %s\nLine: %d", url,
                                   "clinkgraph", __LINE__);
                    it = node->image_alt_texts.erase(it, std::next(it));
                    continue;
                }
            }
            ++it;
        }

        std::size_t anchorAt = 0;
        for (auto it = node->out_anchors.begin(); it != node->out_anchors.end();) {
            CAnchoredLink* link = it->get();
            const CAnchoredLink::StoredPages pages =
                anchorAt < anchorPages.size() ? anchorPages[anchorAt] : CAnchoredLink::StoredPages {};
            ++anchorAt;
            CGraphNode* target = nodeOf(pages.target);
            CGraphNode* source = nodeOf(pages.source);
            if (!target) {
                RuntimeWarning(crSerialization, "Unknown Anchor in list of in anchors of node %s.\nFile: %s\nLine: %d",
                               url, "clinkgraph", __LINE__);
                it = node->out_anchors.erase(it);
                continue;
            }
            if (!source) {
                RuntimeWarning(crSerialization,
                               "Unknown Anchor in list of out anchors of node %s.\nFile: %s\nLine: %d", url,
                               "clinkgraph", __LINE__);
                it = node->out_anchors.erase(it);
                continue;
            }
            link->m_pTargetPage = target;
            link->m_pSourcePage = source;
            target->in_anchors.push_front(link);
            ++it;
        }
        // A page with anchored links is among the pages whose links the end of a scan
        // validates, as it was in the scan that stored it: a scan continued on this map
        // validates them as well.
        if (!node->out_anchors.empty())
            add_unverified(node);

        ++done;
        const int percent = percentOf(done, count);
        if (percent % 5 == 0 && percent != reported) {
            reported = percent;
            send_archive_progress(kRebuildProgress, 0, percent);
        }
    }
    if (gathered)
        inbound.fill(m_LoadedNodeIds);
    m_LoadedNodeIds.clear();
    m_LoadedNodeIds.shrink_to_fit();
}

void CLinkGraph::rebuild_URIs()
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    RuntimeTrace(crSerialization, "Rebuilding URIs: %d", static_cast<int>(m_LoadedNodeIds.size()));
    std::unordered_map<const CGraphNode*, std::unique_ptr<CGraphNode>> unfiled;
    for (auto& node : m_UnfiledNodes)
        unfiled.emplace(node.get(), std::move(node));
    m_UnfiledNodes.clear();
    // An identity read twice stands for the later node; the earlier one stays unfiled.
    std::unordered_map<std::uint32_t, std::size_t> lastOfId;
    for (std::size_t i = 0; i < m_LoadedNodeIds.size(); ++i)
        lastOfId[m_LoadedNodeIds[i].first] = i;
    std::size_t at = 0;
    std::erase_if(m_LoadedNodeIds, [&](const auto& entry) { return lastOfId[entry.first] != at++; });
    // A refused node is deleted with unfiled and its identity forgotten.
    std::erase_if(m_LoadedNodeIds, [&](const auto& entry) {
        const auto owned = unfiled.find(entry.second);
        if (owned == unfiled.end())
            return false;
        std::unique_ptr<CGraphNode> node = std::move(owned->second);
        unfiled.erase(owned);
        node->element.fix_uri();
        const std::string key = node->key_text();
        return !InsertIntoSymbolTable(key, node);
    });
}
