#pragma once

// The report columns of the 39 built-in fields (ids 0 to 38): title, alignment and the
// layout a new column table starts with (position = id, only field 0 selected and required).

#include <array>
#include <string>
#include <vector>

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

// A column of a report's column table.
struct ReportColumn {
    std::string title;
    int id = kNoField;
    int alignment = kAlignLeft;
    bool selected = false;
    bool required = false;
    bool hidden = false;
};

// The built-in columns with their titles, position = id, only field 0 selected and required.
std::vector<ReportColumn> DefaultReportColumns();

}  // namespace reportfields
