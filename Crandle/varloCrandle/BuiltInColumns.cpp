#include "BuiltInColumns.h"

#include "ReportTexts.h"

#include "ColumnInfoArray.h"

#include <algorithm>

namespace reportfields {

const std::array<BuiltInColumn, kBuiltInFieldCount>& BuiltInColumns()
{
    static const std::array<BuiltInColumn, kBuiltInFieldCount> columns {{
        {0, 8023, kAlignLeft},     // Path
        {1, 8025, kAlignLeft},     // File Name
        {2, 8026, kAlignCentre},   // Extension
        {3, 8027, kAlignCentre},   // HTTP Code
        {4, 8028, kAlignLeft},     // Title
        {5, 8029, kAlignLeft},     // Author
        {6, 8030, kAlignCentre},   // Background
        {7, 8031, kAlignRight},    // Size
        {8, 8032, kAlignCentre},   // Last Modified
        {9, 8033, kAlignCentre},   // Created
        {10, 8034, kAlignRight},   // Total Size
        {11, 8035, kAlignCentre},  // Inbound Links
        {12, 8036, kAlignCentre},  // Outbound Links
        {13, 8037, kAlignCentre},  // External Links
        {14, 8043, kAlignCentre},  // Inbound Anchors
        {15, 8044, kAlignCentre},  // Outbound Anchors
        {16, 8038, kAlignCentre},  // Actual Speed
        {17, 8039, kAlignCentre},  // 28.8 bps Speed
        {18, 8040, kAlignCentre},  // ISDN Speed
        {19, 8041, kAlignCentre},  // T1 Speed
        {20, 8045, kAlignCentre},  // Width
        {21, 8046, kAlignCentre},  // Height
        {22, 8050, kAlignLeft},    // Vettic Type
        {23, 8051, kAlignLeft},    // Vettic Value
        {24, 8052, kAlignLeft},    // Defect
        {25, 8053, kAlignLeft},    // Defect Info
        {26, 8116, kAlignLeft},    // Status
        {27, 8117, kAlignLeft},    // Location
        {28, 8118, kAlignLeft},    // Robot Text Excluded
        {29, 8119, kAlignLeft},    // Content Type
        {30, 8120, kAlignLeft},    // CGI Uses Post
        {31, 8121, kAlignLeft},    // Redirection Location
        {32, 8122, kAlignLeft},    // Level Found
        {33, 8123, kAlignLeft},    // Request Time
        {34, 8124, kAlignLeft},    // Read Time
        {35, 8125, kAlignLeft},    // Tries
        {36, 8126, kAlignLeft},    // Unable To Connect Reason
        {37, 8127, kAlignLeft},    // Generator
        {38, 8128, kAlignLeft},    // File Attributes
    }};
    return columns;
}

void FillBuiltInColumns(ColumnInfoArray& table)
{
    for (const BuiltInColumn& column : BuiltInColumns()) {
        const bool first = column.id == 0;
        table.add(ColumnInfo(ReportText(column.titleText), first, column.id, first, false, column.alignment, column.id));
    }
}

std::vector<ReportColumn> ColumnsInPositionOrder(const ColumnInfoArray& table)
{
    std::vector<ReportColumn> columns;
    for (const ColumnInfo& column : table.columns())
        columns.push_back(ReportColumn {column.title, column.id, column.align, column.selected, column.required,
                                        column.hidden, column.position});
    std::stable_sort(columns.begin(), columns.end(),
                     [](const ReportColumn& a, const ReportColumn& b) { return a.position < b.position; });
    return columns;
}

}  // namespace reportfields
