#pragma once

// The page-view records of the engine's node views: one record per node of a list, with
// the anchored links (links to a "#" name of a page) of the inbound and outbound lists shown
// in place of the pages they come from or lead to.
//
// The records of a call form one sequence; the caller takes a window of it (the first
// record wanted and at most how many), and only the records inside it are filled.
//
// Nodes are the graph's own; lists are read without a lock spanning the call, as a scan may
// still be running. The anchored links of a page are copied under the graph's lock.

#include "Filter.h"
#include "ViewRecords.h"

#include "com/HResult.h"

#include <cstdint>
#include <string>
#include <vector>

class CGraphNode;
class CSiteManager;

class CNodeViewRecords {
public:
    // filter: the filter of the call's two selectors.
    CNodeViewRecords(CSiteManager& manager, const CFilter& filter);

    // The records of the list of type for key (a "#" in key names a place in the page)
    // from the record numbered first on, at most maxRecords of them, into records. S_OK;
    // S_FALSE for a fragment key of type 200 whose page is unknown or has no such inbound
    // link. The type must be one the views offer.
    HRESULT List(int type, const std::string& keyText, int first, int maxRecords, std::vector<tagPageViewInfo>& records);

    // The record of one page; with a fragment key, of the page whose link to that place of
    // the key's page is the first inbound link there, else of the key's page.
    void Individual(const std::string& keyText, tagPageViewInfo& record);

    // A key text cut at its first "#".
    struct Key {
        std::string whole;
        std::string key;
        std::string fragment;  // the text after the "#"
        bool hasFragment = false;
    };
    static Key SplitKey(const std::string& text);

    // What a node's element gives every record: kind, state, place, content flags, the
    // robots.txt mark and the active-content flag.
    static void FillElementFields(const CGraphNode& node, tagPageViewInfo& record);
    // The URI's two texts and the title.
    static void FillTexts(const CGraphNode& node, tagPageViewInfo& record);
    // 1 when the content flags are set and hold none of 0x02, 0x40, 0x80.
    static std::int32_t ActiveContentOf(std::int32_t flags);

private:
    class Window;
    // An anchored link as copied under the graph's lock.
    struct AnchoredLink {
        CGraphNode* source = nullptr;
        CGraphNode* target = nullptr;
        bool targetHasUri = false;
        std::string anchorText;  // the link as written: the target's address, "#", the name
        std::string secondText;  // the target's address as the page wrote it
        std::string label;       // the name
        std::int32_t state = 0;
    };
    enum class Direction { Inbound, Outbound };
    std::vector<AnchoredLink> anchoredLinksOf(CGraphNode* page, Direction direction);
    // The first inbound anchored link of page to the place fragment names; false when none.
    bool inboundLinkAt(CGraphNode* page, const std::string& fragment, AnchoredLink& found);
    void fillPlain(CGraphNode& node, tagPageViewInfo& record);
    bool hasOutboundLinks(const std::string& key);

    CSiteManager& m_manager;
    CFilter m_filter;
};
