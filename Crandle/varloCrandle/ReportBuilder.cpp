/*
 * Maps a report number to a node filter or to a special routine and appends the resulting rows to
 * the vector given to the constructor. For the filter reports, nodes travel from the site manager
 * through gather and addNodes into keep, which tests the row's filter text, stores its sort key
 * and adds it. Nothing in this path sorts by that key.
 */
#include "ReportBuilder.h"

#include "ElementKinds.h"
#include "Filter.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "SiteManager.h"

#include <algorithm>

namespace {

// Valid or not verified internal nodes of the kinds given.
CFilter KindsFilter(std::initializer_list<int> kinds)
{
    CFilter filter(CFilter::kValidOrNotVerified, CFilter::kInternalOnly);
    // Shut out all kinds before opening the listed ones; in the reverse order the filter would let
    // no kind through.
    filter.exclude_all_kinds();
    for (int kind : kinds)
        filter.allow_kind(kind);
    return filter;
}

// The kind each single-kind report lists.
int KindOfReport(int type)
{
    switch (type) {
    case 4: return kElementFlash;
    case 6: return kElementVideo;
    case 7: return kElementAudio;
    case 8: return kElementQuery;
    case 9: return kElementApplet;
    case 10: return kElementCabinet;
    case 11: return kElementPdf;
    case 12: return kElementImageMap;
    case 13: return kElementStyleSheet;
    case 15: return kElementMailto;
    case 16: return kElementNotesDocument;
    case 17: return kElementNotesDatabase;
    case 18: return kElementNotesForm;
    case 19: return kElementNotesView;
    case 20: return kElementNotesNavigator;
    case 21: return kElementNotesSearch;
    case 22: return kElementNotesAgent;
    // Build asks just for the types listed above. A type added to its group of single-kind cases
    // needs an entry here too, or -1 goes to the filter as a kind.
    default: return -1;
    }
}

}  // namespace

CFilter CReportBuilder::SiteFilesFilter()
{
    constexpr int kFolderKind = 20;
    CFilter filter(CFilter::kValidOrNotVerified, CFilter::kInternalOnly);
    // The casts make each item an int, because a braced list in a range-for must deduce one
    // element type.
    for (int kind : {int(kElementMailto), int(kElementGopher), kFolderKind, int(kElementNews), int(kElementTelnet)})
        filter.exclude_kind(kind);
    return filter;
}

// With filterValue "GIF", the text "gif" counts as equal: kKeepEqual keeps the row and
// kKeepDifferent drops it. With both flags set all rows are dropped, with neither none.
bool ReportSelection::drops(const std::string& text) const
{
    const bool equal = CReportFieldValues::SameTextNoCase(text, filterValue);
    return ((flags & kKeepEqual) && !equal) || ((flags & kKeepDifferent) && equal);
}

CReportBuilder::CReportBuilder(CSiteManager& manager, const CStartupParms& params, CReportFieldValues& values,
                               const ReportSelection& selection, std::vector<ReportRow>& rows)
    : m_manager(manager), m_params(params), m_values(values), m_selection(selection), m_rows(rows)
{
}

bool CReportBuilder::keep(ReportRow row)
{
    // The filter runs first, so a dropped row never costs a sort key. The key must be set before
    // the row is moved into the vector.
    if (m_selection.filters() && m_selection.drops(m_values.FieldText(m_selection.filterField, row)))
        return false;
    row.key = m_values.FieldSortKey(m_selection.sortField, row);
    m_rows.push_back(std::move(row));
    return true;
}

std::vector<CGraphNode*> CReportBuilder::gather(const CFilter& filter)
{
    CGraphNodePtrList list;
    m_manager.all_nodes_of(list, filter, false);
    return std::vector<CGraphNode*>(list.begin(), list.end());
}

void CReportBuilder::addNodes(const CFilter& filter)
{
    for (CGraphNode* node : gather(filter))
        keep(ReportRow(node));
}

bool CReportBuilder::Build(int type, int& imageMode)
{
    imageMode = 0;
    // The second numbers follow no fixed offset: 41 pairs with 29, but 42 with 27 and 43 with 28.
    // True means the type is known, even when no row was added.
    switch (type) {
    case 1: addNodes(CFilter()); return true;
    case 2: addNodes(SiteFilesFilter()); return true;
    case 3: addNodes(KindsFilter({kElementHtml, kElementBookmark})); return true;
    case 5: addNodes(KindsFilter({kElementGif, kElementJpeg, kElementBitmap, kElementPng})); return true;
    case 14: addNodes(CFilter(CFilter::kAnyState, CFilter::kExternalOnly)); return true;
    case 4: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
    case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22:
        addNodes(KindsFilter({KindOfReport(type)}));
        return true;
    case 23: doAllProblems(); imageMode = 5; return true;
    case 24: doPagesWithBrokenLinks(); return true;
    case 25: case 39: doLinksNotFound(); return true;
    case 26: case 40: doBrokenLinksDetails(); return true;
    case 27: case 42: doFailedRules(); imageMode = 4; return true;
    case 28: case 43: doMovedPages(); return true;
    case 29: case 41: doSlowPages(); return true;
    case 30: case 44: doOrphans(); return true;
    case 31: doRules(); imageMode = 3; return true;
    case 32: addNodes(g_ActiveContentFilter); imageMode = 2; return true;
    case 33: addNodes(g_Flag20Filter); return true;
    case 34: addNodes(g_Flag8Filter); return true;
    case 35: addNodes(g_Flag10Filter); return true;
    case 36: addNodes(g_Flag4Filter); return true;
    case 37: addNodes(g_Flag2Filter); return true;
    case 38: addNodes(g_Flag1Filter); return true;
    default: return false;
    }
}
