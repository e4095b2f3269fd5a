#pragma once

// What the document's list reports fill without knowing a window toolkit: the report grid
// (headings, rows of cells, the path column's icons) and the paged list view that owns it.

#include <string>

class IReportGrid {
public:
    enum Alignment : int { kLeft = 0, kRight = 1, kCentre = 2 };

    virtual ~IReportGrid() = default;
    // The columns: their count, then each heading (the title, the alignment of the column).
    virtual void SetColumnCount(int count) = 0;
    virtual void SetHeading(int column, const std::string& title, Alignment alignment) = 0;
    // The position of the column with that heading, -1 when there is none.
    virtual int FindColumn(const std::string& heading) const = 0;
    // Rows: how many there are, one more at the end, one less at row.
    virtual int RowCount() const = 0;
    virtual void AppendRow() = 0;
    virtual void DeleteRow(int row) = 0;
    // The heading cell of a row (its number in the report).
    virtual void SetRowHeading(int row, const std::string& text) = 0;
    virtual void SetCell(int column, int row, const std::string& text) = 0;
    virtual void SetCellIcon(int column, int row, int icon) = 0;
    // Every column as wide as its heading and contents.
    virtual void FitColumns() = 0;
    // The list view's caption over the grid.
    virtual void SetCaption(const std::string& caption) = 0;
};

class IListReportView {
public:
    virtual ~IListReportView() = default;
    virtual IReportGrid& Grid() = 0;
    virtual int RowsPerPage() const = 0;
    // The report the view shows (the reporter's report index).
    virtual int ReportIndex() const = 0;
    virtual void SetReportIndex(int index) = 0;
    // Shows a page (zero-based) again from the document; -1 the current one.
    virtual void ShowPage(int page) = 0;
    // Moves the grid's cursor to a row of the page shown.
    virtual void GoToRow(int row) = 0;
    // Selects a report, goes to its first page, refreshes; the index it now shows.
    virtual int SelectReport(int index) = 0;
};
