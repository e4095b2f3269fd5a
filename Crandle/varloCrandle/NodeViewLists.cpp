// The node lists of the engine's node views by list type.

#include "NodeViewLists.h"

#include "Error.h"
#include "Filter.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "SiteManager.h"

#include <array>

namespace {

// Each row needs a matching case in Fill, and the array size must follow the number of rows: with
// too few rows the rest would be zero entries of type 0. The numbering has a gap at 310.
constexpr std::array<CNodeViewLists::ListType, 17> kListTypes{{
    {200, "INBOUND", true, true},
    {300, "ORPHANSOF", true, true},
    {301, "Moved", true, true},
    {302, "VIRUS", false, true},
    {303, "OUTBOUNDOF", true, true},
    {304, "ALLOUTBOUND", true, false},
    {305, "OUTBOUNDANDFRAMES", true, false},
    {306, "OUTBOUNDANDCONTAINED", true, true},
    {307, "CONTAINED", true, true},
    {308, "FRAMES", true, true},
    {309, "All Nodes", true, true},
    {311, "MARKEDFORDEPLOY", false, true},
    {312, "POSSIBLE_SLOW_NODES_OF", true, true},
    {313, "ALLNODEASSERTIONS", true, true},
    {314, "LOCALCALLSWITHPARAMS", true, false},
    {315, "FILTEREDORPHANNODESOF", true, true},
    {316, "WITHFAILEDASSERTIONS", false, true},
}};

}  // namespace

// The result points into the constant table, so it stays valid and must not be freed.
const CNodeViewLists::ListType* CNodeViewLists::Find(int type)
{
    for (const ListType& entry : kListTypes) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

// Each selector is checked by itself, so one bad value does not spoil the other: status 7 with
// location 2 gives valid nodes in either place. The range tests need the constants of each group
// to stay consecutive.
CFilter CNodeViewLists::ViewFilter(int urlStatus, int location)
{
    const bool knownStatus = urlStatus >= CFilter::kValidOnly && urlStatus <= CFilter::kValidOrNotVerified;
    const bool knownLocation = location >= CFilter::kInternalOnly && location <= CFilter::kAnyPlace;
    return CFilter(knownStatus ? urlStatus : CFilter::kValidOnly, knownLocation ? location : CFilter::kInternalOnly);
}

bool CNodeViewLists::Fill(CSiteManager& manager, int type, std::string_view key, const CFilter& filter,
                          CGraphNodePtrList& list)
{
    // Clearing first gives an unknown type its empty list, and it is needed for 304 and 305, whose
    // calls add to what the list holds.
    list.RemoveAll();
    CLinkGraph& graph = manager.link_graph();
    CError error;
    switch (type) {
    // A return of true says that the type has a list, not that any node was found. Types 311, 313,
    // 314 and 316 do not use the filter.
    case 200: manager.inbound_nodes_of(list, key, filter); return true;
    case 300: manager.orphan_nodes_of(list, filter); return true;
    case 301: manager.moved_nodes_of(list, filter); return true;
    case 302: manager.virus_nodes_of(list, filter); return true;
    case 303: manager.outbound_nodes_of(list, key, error, filter); return true;
    case 304:
    case 305:
        // The graph's lists append: outbound, frames, then for 304 the contained nodes.
        graph.outbound_nodes_of(key, list, filter, error);
        graph.frame_nodes_of(key, list, filter, error);
        if (type == 304)
            graph.contained_nodes_of(key, list, filter, error);
        return true;
    case 306: manager.outbound_and_contained_nodes_of(list, key, error, filter); return true;
    case 307: manager.contained_nodes_of(list, key, error, filter); return true;
    case 308: manager.frame_nodes_of(list, key, error, filter); return true;
    case 309: manager.all_nodes_of(list, filter, false); return true;
    case 311: manager.marked_for_deploy_nodes_of(list); return true;
    case 312:
        // A filter of its own replaces the caller's, so the view's selectors have no effect on
        // this list.
        manager.possible_slow_nodes_of(list, CFilter(CFilter::kValidOrNotVerified, CFilter::kInternalOnly));
        return true;
    case 313: manager.nodes_with_assertions_of(list); return true;
    case 314: manager.locals_calls_with_params_of(list, key, error); return true;
    case 315: manager.orphan_nodes_not_ignored_of(list, filter); return true;
    case 316: manager.nodes_with_failed_assertions_of(list); return true;
    // Type 310 ends here, like any number outside the table.
    default: return false;
    }
}
