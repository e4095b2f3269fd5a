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
#include <span>
#include <unordered_map>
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

using LoadedEntry = CLinkGraph::LoadedNodes::Entry;

// What the load read for one node, in the order of its part of the loaded-node table.
struct StoredIds {
    CGraphNode::StoredListIds lists;
    std::span<const std::uint32_t> altImages;
    std::span<const std::uint32_t> anchorPages;  // target, source, target, ...

    CAnchoredLink::StoredPages anchorPagesAt(std::size_t at) const
    {
        return 2 * at + 1 < anchorPages.size() ? CAnchoredLink::StoredPages {anchorPages[2 * at], anchorPages[2 * at + 1]}
                                               : CAnchoredLink::StoredPages {};
    }
};

// The identities of entry (none without entry).
StoredIds storedIdsOf(const CLinkGraph::LoadedNodes& loaded, const LoadedEntry* entry)
{
    if (!entry)
        return {};
    const std::span<const std::uint32_t> part = std::span<const std::uint32_t>(loaded.linkIds).subspan(entry->at);
    std::array<std::span<const std::uint32_t>, CLinkGraph::LoadedNodes::kLists> lists;
    std::size_t at = lists.size();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const std::size_t size = i + 1 == lists.size() ? 2 * std::size_t {part[i]} : part[i];
        lists[i] = part.subspan(at, size);
        at += size;
    }
    return {{lists[0], lists[1], lists[2], lists[3]}, lists[4], lists[5]};
}

// A node of the symbol table's walk and what the load read for it (null: nothing).
struct WalkNode {
    CGraphNode* node = nullptr;
    const LoadedEntry* entry = nullptr;
};

// The nodes in the order of the symbol table's walk, each with its loaded entry. The writer
// stores the nodes in key order and the load files them in the order read, so the entries
// follow the walk one after the other; otherwise they are found through a table by node.
std::vector<WalkNode> walkWithEntries(CSymbolTable& nodes, const std::vector<LoadedEntry>& entries)
{
    std::vector<WalkNode> walk;
    walk.reserve(nodes.size());
    std::size_t next = 0;
    for (auto& [key, node] : nodes) {
        const bool inOrder = next < entries.size() && entries[next].node == node.get();
        walk.push_back({node.get(), inOrder ? &entries[next++] : nullptr});
    }
    if (next == entries.size())
        return walk;
    std::unordered_map<const CGraphNode*, const LoadedEntry*> byNode;
    byNode.reserve(entries.size());
    for (const LoadedEntry& entry : entries)
        byNode[entry.node] = &entry;
    for (WalkNode& step : walk) {
        const auto found = byNode.find(step.node);
        step.entry = found == byNode.end() ? nullptr : found->second;
    }
    return walk;
}

// The inbound lists of a loaded graph, filled per target at once: the sources of every
// identity's inbound links are gathered from the links the loaded nodes hold as identities
// (byId: the nodes by dense identity), in the reverse order of the walk, as putting each node
// at the front of its targets' lists during the walk would leave them.
class InboundLists {
public:
    InboundLists(const CLinkGraph::LoadedNodes& loaded, const std::vector<WalkNode>& walk,
                 const std::vector<CGraphNode*>& byId)
        : m_loaded(loaded), m_walk(walk), m_byId(byId)
    {
    }

    // Counts the links to each identity; false when some node already holds links (the
    // rebuild then registers them one by one) or there are too many. Links to an identity
    // without node are counted as well and left out by fill: the walk then touches no
    // node table for them.
    bool prepare()
    {
        m_start.assign(m_byId.size() + 1, 0);
        for (const WalkNode& step : m_walk) {
            const CGraphNode* node = step.node;
            if (!node->inbound_links.empty() || !node->frames().empty() || !node->outbound_links.empty() ||
                !node->contained_links.empty())
                return false;
            forEachTarget(step.entry, [this](std::uint32_t id) { ++m_start[id]; });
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
    // counts of the targets of the node a few places on into the cache.
    void prefetch(std::size_t at) const
    {
        constexpr std::size_t kTargetsAhead = 4;
        if (at + kTargetsAhead < m_walk.size()) {
            forEachTarget(m_walk[at + kTargetsAhead].entry, [this](std::uint32_t id) {
                __builtin_prefetch(&m_byId[id]);
                __builtin_prefetch(&m_start[id]);
            });
        }
    }

    // The node at place at of the walk links to the identities stored.
    void add(std::uint32_t at)
    {
        forEachTarget(m_walk[at].entry, [this, at](std::uint32_t id) { m_sources[--m_start[id]] = at; });
    }

    // Every node with inbound links gets its list. The nodes are visited in the order they
    // were read (loaded: identity and node, later entries of an identity win), which is
    // their order in memory; the identities' order is scattered.
    void fill()
    {
        // Each step brings in what a later one reads: the identity's range and node slot,
        // then its sources' places, then the walk's entries for them.
        constexpr std::size_t kRangeAhead = 24;
        constexpr std::size_t kSourcesAhead = 16;
        constexpr std::size_t kWalkAhead = 8;
        const std::vector<LoadedEntry>& loaded = m_loaded.entries;
        std::vector<CGraphNode*> sources;
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            if (i + kRangeAhead < loaded.size()) {
                const std::uint32_t ahead = loaded[i + kRangeAhead].id;
                __builtin_prefetch(&m_start[ahead]);
                __builtin_prefetch(&m_byId[ahead]);
            }
            if (i + kSourcesAhead < loaded.size() && !m_sources.empty())
                __builtin_prefetch(&m_sources[std::min<std::size_t>(m_start[loaded[i + kSourcesAhead].id],
                                                                    m_sources.size() - 1)]);
            if (i + kWalkAhead < loaded.size()) {
                const std::uint32_t ahead = loaded[i + kWalkAhead].id;
                for (std::uint32_t at = m_start[ahead]; at < m_start[ahead + 1]; ++at)
                    __builtin_prefetch(&m_walk[m_sources[at]]);
            }
            const std::uint32_t id = loaded[i].id;
            CGraphNode* target = loaded[i].node;
            const std::uint32_t first = m_start[id];
            const std::uint32_t end = m_start[id + 1];
            if (first == end || m_byId[id] != target)
                continue;
            sources.clear();
            for (std::uint32_t at = first; at < end; ++at)
                sources.push_back(m_walk[m_sources[at]].node);
            target->inbound_links.assign(sources.begin(), sources.end());
        }
    }

private:
    template <class Visit>
    void forEachTarget(const LoadedEntry* entry, Visit visit) const
    {
        if (!entry)
            return;
        // Frames, outbound and contained links lie one after the other behind the counts.
        const std::uint32_t* part = m_loaded.linkIds.data() + entry->at;
        const std::uint32_t* ids = part + CLinkGraph::LoadedNodes::kLists;
        const std::uint32_t* end = ids + part[0] + part[1] + part[2];
        const std::size_t size = m_byId.size();
        for (; ids != end; ++ids) {
            if (*ids < size)
                visit(*ids);
        }
    }

    const CLinkGraph::LoadedNodes& m_loaded;
    const std::vector<WalkNode>& m_walk;
    const std::vector<CGraphNode*>& m_byId;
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
    m_LoadedNodes.entries.reserve(m_LoadedNodes.entries.size() + static_cast<std::size_t>(count));
    if (schema >= 1)
        m_SymbolTable.reserve(m_SymbolTable.size() + static_cast<std::size_t>(count));
    // Each node's identities are read here and filed in the loaded-node table; kept across
    // the nodes, so that reading them takes no allocation once the lists have grown.
    CGraphNode::StoredLinks stored;
    stored.rule_identities = schema == 4 ? &m_LoadedRuleIds : nullptr;
    int reported = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!CheckAvailableMemory())
            throw CArchiveException(CArchiveException::generic, ar.GetFile()->GetFilePath());
        std::uint32_t id = 0;
        ar >> id;
        std::unique_ptr<CGraphNode> node = new_node();
        if (!node)
            throw CArchiveException(CArchiveException::generic, ar.GetFile()->GetFilePath());
        for (std::vector<std::uint32_t>* ids : {&stored.frames, &stored.outbound_links, &stored.contained_links,
                                                &stored.local_calls_with_params, &stored.alt_images})
            ids->clear();
        stored.anchor_pages.clear();
        node->load_into(ar, stored);
        CGraphNode* loaded = node.get();
        if (schema >= 1) {
            // A node without URI or under a key taken already cannot be filed; it is
            // dropped, and links to its identity go with it in the rebuild.
            // The key is filed straight from the URI's text (the node stays alive either way).
            const CUri* uri = loaded->element.uri();
            const std::string_view key = uri ? std::string_view(uri->normalized()) : std::string_view();
            if (!InsertIntoSymbolTable(key, node)) {
                RuntimeWarning(crSerialization, "A node of the site map could not be filed: %s", std::string(key).c_str());
                loaded = nullptr;
            }
        } else {
            m_UnfiledNodes.push_back(std::move(node));
        }
        if (loaded)
            m_LoadedNodes.add(loaded, id, stored);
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

void CLinkGraph::LoadedNodes::add(CGraphNode* node, std::uint32_t id, const CGraphNode::StoredLinks& stored)
{
    const std::array<const std::vector<std::uint32_t>*, kLists - 1> lists = {
        &stored.frames, &stored.outbound_links, &stored.contained_links, &stored.local_calls_with_params,
        &stored.alt_images};
    std::size_t size = linkIds.size() + kLists + 2 * stored.anchor_pages.size();
    for (const std::vector<std::uint32_t>* ids : lists)
        size += ids->size();
    // Places in the table are 32-bit: a map that would need more cannot be held anyway.
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw CArchiveException(CArchiveException::generic);
    entries.push_back({node, id, static_cast<std::uint32_t>(linkIds.size())});
    for (const std::vector<std::uint32_t>* ids : lists)
        linkIds.push_back(static_cast<std::uint32_t>(ids->size()));
    linkIds.push_back(static_cast<std::uint32_t>(stored.anchor_pages.size()));
    for (const std::vector<std::uint32_t>* ids : lists)
        linkIds.insert(linkIds.end(), ids->begin(), ids->end());
    for (const CAnchoredLink::StoredPages& pages : stored.anchor_pages) {
        linkIds.push_back(pages.target);
        linkIds.push_back(pages.source);
    }
}

void CLinkGraph::LoadedNodes::clear()
{
    entries = {};
    linkIds = {};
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
    const std::vector<LoadedNodes::Entry>& entries = m_LoadedNodes.entries;
    for (const LoadedNodes::Entry& entry : entries)
        highest = std::max(highest, entry.id);
    const bool dense = highest <= 2 * entries.size() + 64;
    if (dense) {
        byId.assign(static_cast<std::size_t>(highest) + 1, nullptr);
        for (const LoadedNodes::Entry& entry : entries)
            byId[entry.id] = entry.node;
    } else {
        for (const LoadedNodes::Entry& entry : entries)
            sparse[entry.id] = entry.node;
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
    const std::vector<WalkNode> walk = walkWithEntries(m_SymbolTable, entries);
    InboundLists inbound(m_LoadedNodes, walk, byId);
    const bool gathered = dense && inbound.prepare();
    std::size_t done = 0;
    int reported = -1;
    for (const WalkNode& step : walk) {
        CGraphNode* node = step.node;
        const char* url = node->element.uri() ? node->element.uri()->originalCText() : "";
        RuntimeTrace(crSerialization, "Rebuilding node: %s", url);

        const StoredIds stored = storedIdsOf(m_LoadedNodes, step.entry);
        if (gathered) {
            inbound.prefetch(done);
            inbound.add(static_cast<std::uint32_t>(done));
        }
        node->resolve_links(stored.lists, nodeOf, [&](const char* list, std::uint32_t) {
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
                it->image = altAt < stored.altImages.size() ? nodeOf(stored.altImages[altAt]) : nullptr;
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
            const CAnchoredLink::StoredPages pages = stored.anchorPagesAt(anchorAt++);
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
    // The identities are done with: their memory is free for the inbound lists.
    m_LoadedNodes.linkIds = {};
    if (gathered)
        inbound.fill();
    m_LoadedNodes.clear();
}

void CLinkGraph::rebuild_URIs()
{
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    RuntimeTrace(crSerialization, "Rebuilding URIs: %d", static_cast<int>(m_LoadedNodes.entries.size()));
    std::unordered_map<const CGraphNode*, std::unique_ptr<CGraphNode>> unfiled;
    for (auto& node : m_UnfiledNodes)
        unfiled.emplace(node.get(), std::move(node));
    m_UnfiledNodes.clear();
    // An identity read twice stands for the later node; the earlier one stays unfiled.
    std::unordered_map<std::uint32_t, std::size_t> lastOfId;
    for (std::size_t i = 0; i < m_LoadedNodes.entries.size(); ++i)
        lastOfId[m_LoadedNodes.entries[i].id] = i;
    std::size_t at = 0;
    std::erase_if(m_LoadedNodes.entries, [&](const auto& entry) { return lastOfId[entry.id] != at++; });
    // A refused node is deleted with unfiled and its identity forgotten.
    std::erase_if(m_LoadedNodes.entries, [&](const auto& entry) {
        const auto owned = unfiled.find(entry.node);
        if (owned == unfiled.end())
            return false;
        std::unique_ptr<CGraphNode> node = std::move(owned->second);
        unfiled.erase(owned);
        node->element.fix_uri();
        const std::string key = node->key_text();
        return !InsertIntoSymbolTable(key, node);
    });
}
