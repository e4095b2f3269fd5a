#pragma once

// The columns of a list whose widths (and, where the user may drag them, positions) are
// kept in the profile. Each named column keeps its own width and display position, so a
// layout comes back as the user left it however the columns were dragged.
//
// The stored texts are comma-separated decimal numbers: the widths in the list's storage
// order (slot i holds the width of column slots[i]) and the position of each column by its
// index.

#include <string>
#include <string_view>
#include <vector>

struct ListColumn {
    std::string heading;
    int defaultWidth = 0;
};

class ColumnLayout {
public:
    // storageSlots: for each stored width, the column it belongs to; empty means column
    // order.
    ColumnLayout(std::vector<ListColumn> columns, std::vector<int> storageSlots = {});

    // Reads the stored widths; a missing, short or malformed text leaves the defaults, a
    // negative or zero width gives the column's default. An order text that is not a
    // permutation of the column indexes leaves the columns in index order.
    void ReadWidths(std::string_view text);
    void ReadOrder(std::string_view text);

    // The texts to store; a width of 0 (a column squeezed shut) is stored as 5.
    std::string WidthsText() const;
    std::string OrderText() const;

    std::size_t Count() const { return m_columns.size(); }
    const ListColumn& Column(std::size_t index) const { return m_columns[index]; }
    int Width(std::size_t index) const { return m_widths[index]; }
    int Position(std::size_t index) const { return m_positions[index]; }
    // The column indexes from the leftmost display position to the rightmost.
    std::vector<int> DisplayOrder() const;

    // What the list shows when it closes: the width and position of each column by index.
    void SetWidth(std::size_t index, int width) { m_widths[index] = width; }
    // False, changing nothing, when positions is not a permutation of the indexes.
    bool SetPositions(const std::vector<int>& positions);

private:
    std::vector<ListColumn> m_columns;
    std::vector<int> m_slots;
    std::vector<int> m_widths;
    std::vector<int> m_positions;
};

// The main window's event list: Name, URL/Application path, Action, Scheduled at, Last
// Started, Last Finished; the stored widths ("MonitorColumnWidth") begin with the second
// column and end with the first.
ColumnLayout EventListColumns();
// The event log dialog: Time, Status, Action, Name ("LogColumnWidth", "LogColumnOrder").
ColumnLayout EventLogColumns();
