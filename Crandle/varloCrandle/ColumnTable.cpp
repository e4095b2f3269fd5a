/*
 * Creates the process-wide column table on first use and guards its one-time fill.
 */
#include "ColumnTable.h"

void CColumnTable::fill_once(const std::function<void(ColumnInfoArray&)>& fill)
{
    std::lock_guard lock(m_lock);
    if (m_filled)
        return;
    // Set before fill runs, so a fill that throws is not repeated.
    m_filled = true;
    fill(m_table);
}

CColumnTable& ReportColumnTable()
{
    static CColumnTable table;
    return table;
}
