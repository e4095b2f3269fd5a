/*
 * Keeps one report as an array of rows plus an array of pointers that carries their order. Select
 * builds the rows under the graph's lock and sortRows points the order at them; Next and
 * ReadNextNode then walk that order through a shared cursor, and Refilter narrows the rows and
 * sorts again. Before a row's node is read, dropStaleRows compares the graph's count of released
 * nodes with the one taken at the build. Where both locks are needed, the state's is taken first,
 * then the graph's.
 */
#include "ReportState.h"

#include "ReportFieldValues.h"

#include "ColumnTable.h"
#include "ElementKinds.h"
#include "Filter.h"
#include "GraphDoor.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "HelperSwitches.h"
#include "LinkGraph.h"
#include "SiteManager.h"
#include "VarloRunTime.h"

#include <algorithm>

using namespace reportfields;

namespace {
constexpr std::uint32_t kReportTrace = 0x1;
}

CReportState::CReportState()
{
    ReportColumnTable().fill_once(FillBuiltInColumns);
}

std::vector<ReportColumn> CReportState::Columns()
{
    return ColumnsInPositionOrder(*ReportColumnTable().access());
}

HRESULT CReportState::Select(std::shared_ptr<CSiteManager> manager, const CStartupParms& params, int type,
                             const ReportSelection& selection)
{
    std::lock_guard lock(m_lock);
    m_type = type;
    // The old report goes before the type is checked, so a refused type leaves no rows behind. The
    // pointers are cleared before the rows they refer to, and the rows before the manager whose
    // graph they point into.
    m_sorted.clear();
    m_rows.clear();
    m_cursor = 0;
    m_current = nullptr;
    m_manager = std::move(manager);
    if (type < kFirstReportType || type > kLastReportType) {
        RuntimeTrace(kReportTrace, "SelectReport: report type %d is not one the engine knows", type);
        return E_INVALIDARG;
    }
    if (!m_manager)
        return E_FAIL;
    if (GetSiteMapFileVersion() == 0)
        SetSiteMapFileVersion(8);
    bool truncated = false;
    {
        CDoorLock graphLock(m_manager->link_graph().symbol_table_door, __FILE_NAME__, __LINE__);
        // Read under the same lock as the build, so no node can leave between this count and the
        // rows that depend on it.
        m_releasedAtBuild = m_manager->link_graph().released_nodes();
        const std::vector<ReportColumn> columns = Columns();
        CReportFieldValues values(*m_manager, columns);
        CReportBuilder builder(*m_manager, params, values, selection, m_rows);
        // The builder gets a local mode, stored only when Build returns true; otherwise the
        // earlier mode stays.
        int imageMode = m_imageMode;
        if (builder.Build(type, imageMode))
            m_imageMode = imageMode;
        truncated = builder.truncated();
    }
    // Sorting reads only the keys held in the rows, not the nodes, so the graph's lock is already
    // released here.
    sortRows(selection.flags);
    if (truncated) {
        RuntimeWarning(-1, "Report %d stops at %zu rows; the site has more", type, CReportBuilder::kRuleRowLimit);
        return S_FALSE;
    }
    return S_OK;
}

void CReportState::Release()
{
    std::lock_guard lock(m_lock);
    m_sorted.clear();
    m_rows.clear();
    m_cursor = 0;
    m_current = nullptr;
    m_manager.reset();
}

bool CReportState::Refilter(const ReportSelection& selection)
{
    std::lock_guard lock(m_lock);
    if (m_rows.empty() || !m_manager)
        return false;
    const std::vector<ReportColumn> columns = Columns();
    CDoorLock graphLock(m_manager->link_graph().symbol_table_door, __FILE_NAME__, __LINE__);
    if (dropStaleRows())
        return false;
    // Without flags the rows and keys stay as they are, and sortRows puts the remaining rows back
    // in build order.
    if (selection.flags != 0) {
        CReportFieldValues values(*m_manager, columns);
        std::vector<ReportRow> kept;
        kept.reserve(m_rows.size());
        // The filter and the sort may use different fields, so the key is computed anew for each
        // row kept. Dropped rows are gone until the next Select, so successive filters add up. A
        // filter that drops everything still ends in true.
        for (ReportRow& row : m_rows) {
            if (selection.filters() && selection.drops(values.FieldText(selection.filterField, row)))
                continue;
            row.key = values.FieldSortKey(selection.sortField, row);
            kept.push_back(std::move(row));
        }
        // From here until sortRows has run, m_sorted points at rows that are gone and must not be
        // read.
        m_rows = std::move(kept);
    }
    sortRows(selection.flags);
    return true;
}

// Compares counts, not nodes: one released node drops the whole report, even if no row showed it.
bool CReportState::dropStaleRows()
{
    if (!m_manager || m_manager->link_graph().released_nodes() == m_releasedAtBuild)
        return false;
    // The count from the build is not updated, so later calls get here again and also return true;
    // the warning comes only while there are rows to lose.
    if (!m_rows.empty())
        RuntimeWarning(-1, "Report %d: the site map lost nodes since it was built; select it again", m_type);
    m_rows.clear();
    m_sorted.clear();
    m_cursor = 0;
    m_current = nullptr;
    return true;
}

// Must run after any change to m_rows that moves or removes rows. Ascending wins if both flags are
// set. Descending uses its own comparison instead of reversing the ascending result, which would
// also reverse equal keys: rows A, B, C with keys 5, 3, 5 give A, C, B, not C, A, B.
void CReportState::sortRows(int flags)
{
    m_sorted.clear();
    m_sorted.reserve(m_rows.size());
    for (const ReportRow& row : m_rows)
        m_sorted.push_back(&row);
    // Rows with equal keys keep their build order.
    if (flags & kSortAscending)
        std::stable_sort(m_sorted.begin(), m_sorted.end(),
                         [](const ReportRow* a, const ReportRow* b) { return SortKey::Less(a->key, b->key); });
    else if (flags & kSortDescending)
        std::stable_sort(m_sorted.begin(), m_sorted.end(),
                         [](const ReportRow* a, const ReportRow* b) { return SortKey::Greater(a->key, b->key); });
    m_cursor = 0;
    m_current = nullptr;
}

HRESULT CReportState::Reset(const std::vector<int>& ids, bool clearHidden, std::int64_t index)
{
    std::lock_guard lock(m_lock);
    // An index equal to the number of rows is allowed and puts the cursor at the end, where Next
    // answers S_FALSE.
    if (index < 0 || index > static_cast<std::int64_t>(m_sorted.size()))
        return E_INVALIDARG;
    auto table = ReportColumnTable().access();
    // All ids are checked before the table is touched, so a bad one late in the list leaves the
    // selection as it was.
    for (int id : ids) {
        if (id == ColumnInfo::kNoColumn || table->column_of_id(id).id != id)
            return E_INVALIDARG;
    }
    table->unselect_all();
    if (clearHidden)
        table->unhide_all();
    table->renumber();
    // Selecting renumbers (selected columns first, in position order); each column then
    // moves to the place of its index, the selected columns between shifting by one.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (table->is_selected(ids[i]))
            continue;  // named twice: it keeps its first place
        // A requested column is unhidden even when clearHidden is false.
        table->unhide(ids[i]);
        table->set_selected(ids[i], true);
        // The position is looked up after set_selected because selecting has just renumbered the
        // columns.
        table->move_column(table->position_of(ids[i]), static_cast<std::int32_t>(i));
    }
    m_cursor = static_cast<std::size_t>(index);
    return S_OK;
}

// Modes 3 and 4 look only at the rule result, and mode 5 puts a failed rule before a broken link.
// In the other modes the first match wins: a broken link on a node with a deploy mark gives 4 or
// 17, not 16. The problem is compared as a whole value, not bit by bit.
int CReportState::imageIndexOf(const ReportRow& row) const
{
    const bool broken = CReportFieldValues::LinkStateOf(row) == kLinkBroken;
    const int brokenImage = row.problem == kProblemBrokenAnchor ? 17 : 4;
    switch (m_imageMode) {
    case 3:
    case 4:
        return row.problem == kProblemFailedRule ? 12 : row.problem == kProblemRuleNotEvaluated ? 6 : 0;
    case 5:
        return row.problem == kProblemFailedRule ? 12 : broken ? brokenImage : 0;
    default: {
        const CElement& element = row.node->element;
        if (broken)
            return brokenImage;
        if (element.m_nDeployMark != 0)
            return 16;
        if (element.m_nKind == kElementBookmark)
            return 5;
        if (element.m_nLinkState == kLinkNotVerified)
            return 6;
        return m_imageMode == 2 ? 7 : 0;
    }
    }
}

HRESULT CReportState::Next(int max, std::vector<ReportRowOut>& rows)
{
    std::lock_guard lock(m_lock);
    rows.clear();
    if (max < 1)
        return E_INVALIDARG;
    if (m_cursor >= m_sorted.size() || !m_manager)
        return S_FALSE;
    // One copy of the columns serves the whole batch, so its rows all have the same layout.
    const std::vector<ReportColumn> columns = Columns();
    CDoorLock graphLock(m_manager->link_graph().symbol_table_door, __FILE_NAME__, __LINE__);
    if (dropStaleRows())
        return S_FALSE;
    // The cursor is known to be below the size, so the subtraction cannot wrap. With 10 rows, the
    // cursor at 8 and max 5, two rows are returned.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(max), m_sorted.size() - m_cursor);
    rows.reserve(count);
    CReportFieldValues values(*m_manager, columns);
    for (std::size_t i = 0; i < count; ++i) {
        const ReportRow& row = *m_sorted[m_cursor++];
        m_current = &row;
        rows.push_back(ReportRowOut {values.BuildRow(row), imageIndexOf(row)});
    }
    return S_OK;
}

void CReportState::ResetCursor()
{
    std::lock_guard lock(m_lock);
    m_cursor = 0;
    m_current = nullptr;
}

HRESULT CReportState::ReadNextNode(const std::function<void(const CGraphNode&)>& read)
{
    std::lock_guard lock(m_lock);
    if (m_cursor >= m_sorted.size() || !m_manager)
        return S_FALSE;
    CDoorLock graphLock(m_manager->link_graph().symbol_table_door, __FILE_NAME__, __LINE__);
    if (dropStaleRows())
        return S_FALSE;
    m_current = m_sorted[m_cursor++];
    // The callback runs with m_lock held, and that mutex is not recursive: calling a locking
    // method of this object from it would deadlock.
    read(*m_current->node);
    return S_OK;
}

int CReportState::Count()
{
    std::lock_guard lock(m_lock);
    // Stale rows are dropped first so that they are not counted.
    if (m_manager) {
        CDoorLock graphLock(m_manager->link_graph().symbol_table_door, __FILE_NAME__, __LINE__);
        dropStaleRows();
    }
    return static_cast<int>(m_sorted.size());
}

int CReportState::Search(const std::string& key)
{
    std::lock_guard lock(m_lock);
    if (!m_manager)
        return -1;
    CDoorLock graphLock(m_manager->link_graph().symbol_table_door, __FILE_NAME__, __LINE__);
    if (dropStaleRows())
        return -1;
    // The rows are ordered by their sort key, not by this key, so the search is linear. The cursor
    // stays where it is, and the index found can be passed to Reset.
    for (std::size_t i = 0; i < m_sorted.size(); ++i)
        if (CReportFieldValues::KeyOf(*m_sorted[i]) == key)
            return static_cast<int>(i);
    return -1;
}

int CReportState::Type()
{
    std::lock_guard lock(m_lock);
    return m_type;
}


std::vector<std::string> CReportState::FieldTexts(CSiteManager& manager, const std::vector<ReportColumn>& columns,
                                                  int field)
{
    std::vector<std::string> texts;
    CDoorLock graphLock(manager.link_graph().symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNodePtrList nodes;
    manager.all_nodes_of(nodes, CFilter(), false);
    CReportFieldValues values(manager, columns);
    // Each temporary row carries just its node, with no problem flag or texts. Equal and empty
    // results stay in the list, one per node.
    for (CGraphNode* node : nodes)
        texts.push_back(values.FieldText(field, ReportRow(node)));
    return texts;
}
