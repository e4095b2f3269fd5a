#pragma once

// The node lists of the engine's node views, by list type (200 to 316): which list of the
// site manager each type selects, which filter it takes, and which operations offer it.

#include <string_view>

class CFilter;
class CGraphNodePtrList;
class CSiteManager;

class CNodeViewLists {
public:
    struct ListType {
        int type;
        const char* traceName;  // as the views trace the list's count
        bool inViews;           // offered by GetNodesForURI and GetNumberNodesForURI
        bool inNodesOf;         // offered by NodesOf
    };

    // The type's entry; null for a type no operation offers.
    static const ListType* Find(int type);

    // The filter of the views' two selectors: status 0 valid, 1 broken, 2 any, 3 valid or
    // not verified; location 0 internal, 1 external, 2 either. Any other value reads as 0.
    static CFilter ViewFilter(int urlStatus, int location);

    // Empties list, then fills it with the nodes of the type for the page of key, through
    // filter where the type takes one (the slow-page list always takes valid or unverified
    // internal nodes). The list points at the graph's own nodes. False, list empty, for a
    // type without list.
    static bool Fill(CSiteManager& manager, int type, std::string_view key, const CFilter& filter,
                     CGraphNodePtrList& list);
};
