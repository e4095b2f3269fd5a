#pragma once

// The report state of one engine object: the current report's rows in build order, their
// sorted order, the enumeration cursor and the image mode of the report. The columns that
// choose and order a row's fields are those of the process's column table. Rows point into
// the graph: when nodes have left it since the report was built (a rescan removed pages),
// the report is dropped before any row is read, and reads as empty until selected again. The rows point into the graph of the site manager
// they were built over; the state keeps that manager alive until the next selection or Release.
//
// Every operation locks the state; those that read the graph hold its "symbol_table_door".

#include "BuiltInColumns.h"
#include "ReportBuilder.h"
#include "ReportRow.h"

#include "com/HResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CGraphNode;
class CSiteManager;
class CStartupParms;

// One row handed out by the enumeration.
struct ReportRowOut {
    std::vector<std::string> texts;  // the selected columns' texts in column order
    int imageIndex = 0;
};

class CReportState {
public:
    // Report types the engine knows: 1 to 86 (only 1 to 44 build rows).
    static constexpr int kFirstReportType = 1;
    static constexpr int kLastReportType = 86;

    CReportState();

    // Builds a report: E_INVALIDARG for a type outside 1 to 86 (the report is then
    // empty), S_FALSE when a rule report stopped at its row limit, else S_OK.
    HRESULT Select(std::shared_ptr<CSiteManager> manager, const CStartupParms& params, int type,
                   const ReportSelection& selection);
    // Drops the rows and the site manager they point into: the report reads as empty until
    // selected again. A load that replaces the manager calls it first.
    void Release();
    // Narrows and re-sorts the current report in place; false when it had no rows.
    bool Refilter(const ReportSelection& selection);
    // Selects the columns ids in that order and puts the cursor at row index. E_INVALIDARG
    // (nothing changed) for an id that names no column or an index outside 0 to the number
    // of rows. clearHidden also clears every column's hidden flag.
    HRESULT Reset(const std::vector<int>& ids, bool clearHidden, std::int64_t index);
    // Up to max rows from the cursor on; S_FALSE (no rows) at the end.
    HRESULT Next(int max, std::vector<ReportRowOut>& rows);
    // The per-node lists' walk: ResetCursor puts the cursor at the first row and keeps the
    // column selection; ReadNextNode consumes one row without building it and runs read on
    // its node under the report's and the graph's locks (S_OK), or answers S_FALSE at the end.
    void ResetCursor();
    HRESULT ReadNextNode(const std::function<void(const CGraphNode&)>& read);
    int Count();
    // The index of the first sorted row whose key is key (exact); -1 when none.
    int Search(const std::string& key);
    int Type();
    // The process's column table (ReportColumnTable) in position order; the built-in columns
    // are put into it when the first report state is made.
    static std::vector<reportfields::ReportColumn> Columns();

    // The field text of field for every node the site manager's graph holds (aliases left
    // out); what the field's value list is made of.
    static std::vector<std::string> FieldTexts(CSiteManager& manager, const std::vector<reportfields::ReportColumn>& columns,
                                               int field);

private:
    void sortRows(int flags);
    // Drops the rows when nodes have left the graph since they were built; true then. The
    // caller holds the graph's lock.
    bool dropStaleRows();
    int imageIndexOf(const ReportRow& row) const;

    std::mutex m_lock;
    std::shared_ptr<CSiteManager> m_manager;
    int m_type = 0;
    int m_imageMode = 0;
    std::vector<ReportRow> m_rows;          // build order
    std::vector<const ReportRow*> m_sorted; // the rows in their final order
    std::size_t m_cursor = 0;
    std::uint64_t m_releasedAtBuild = 0;  // the graph's released_nodes() when built
    const ReportRow* m_current = nullptr;
};
