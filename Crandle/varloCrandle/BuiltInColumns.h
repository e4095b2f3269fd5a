#pragma once

// The report columns of the 39 built-in fields (ids 0 to 38): title, alignment and the
// layout a new column table starts with (position = id, only field 0 selected and required);
// and the snapshot of a column table that a report operation reads its columns from.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class ColumnInfoArray;

namespace reportfields {

constexpr int kBuiltInFieldCount = 39;
constexpr int kFirstCustomField = 39;
constexpr int kLastCustomField = 78;
constexpr int kNoField = 79;

// Alignment codes of a column.
enum Alignment : int { kAlignLeft = 0, kAlignRight = 1, kAlignCentre = 2 };

struct BuiltInColumn {
    int id;
    unsigned titleText;  // the string-table number of the title
    int alignment;
};

// One entry per built-in field, in id order.
const std::array<BuiltInColumn, kBuiltInFieldCount>& BuiltInColumns();

// A column of the column table as a report operation reads it.
struct ReportColumn {
    std::string title;
    int id = kNoField;
    int alignment = kAlignLeft;
    bool selected = false;
    bool required = false;
    bool hidden = false;
    int position = 0;
};

// Adds the built-in columns to the table: position = id, only field 0 selected and required.
void FillBuiltInColumns(ColumnInfoArray& table);
// The table's columns in position order.
std::vector<ReportColumn> ColumnsInPositionOrder(const ColumnInfoArray& table);

}  // namespace reportfields
