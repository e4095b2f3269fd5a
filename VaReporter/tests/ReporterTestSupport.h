#pragma once

// What the reporter's tests share: a column table of the engine's 39 built-in fields and
// the selected field ids of a table in column order.

#include "ColumnInfoArray.h"

#include <string>
#include <vector>

namespace reportertest {

inline ColumnInfoArray BuiltInFieldTable()
{
    std::vector<std::string> titles;
    std::vector<std::int32_t> aligns;
    std::vector<std::int32_t> ids;
    for (std::int32_t id = 0; id <= 38; ++id) {
        titles.push_back("Field " + std::to_string(id));
        aligns.push_back(id % 3);
        ids.push_back(id);
    }
    ColumnInfoArray table;
    table.set_from_safearrays(titles, aligns, ids);
    return table;
}

inline std::vector<std::int32_t> SelectedIds(const ColumnInfoArray& table)
{
    std::vector<std::int32_t> ids;
    for (std::int32_t position = 0; position < static_cast<std::int32_t>(table.selected_count()); ++position)
        ids.push_back(table.id_at_position(position));
    return ids;
}

inline std::vector<std::int32_t> VisibleIds(const ColumnInfoArray& table)
{
    std::vector<std::int32_t> ids;
    for (const ColumnInfo& column : table.columns())
        if (!column.hidden)
            ids.push_back(column.id);
    return ids;
}

}  // namespace reportertest
