#pragma once

// The rows of the find dialog's file list, without a window toolkit: one row per listed
// file with its matches and status texts, looked up by the document's entry index, sorted
// by a column (each click turns the direction, the first one descending; the matches column
// by count), and removed by line. The list control shows them as they stand, copying
// nothing.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

struct FindListRow {
    std::string file;
    std::string matches = "0";
    std::string status = "Not Searched Yet";
    int entryIndex = 0;
    int count = 0;
};

class CFindListRows {
public:
    enum Column : int { kFileColumn = 0, kMatchesColumn = 1, kStatusColumn = 2 };

    // Appends a row; its line.
    int AddFile(int entryIndex, const std::string& file);
    // The entry's row reads "Found <count>" and the status; its line, none for an unknown entry.
    std::optional<int> UpdateFileResult(int entryIndex, const std::string& status, int count);
    // Sorts by the column; false (rows left as they are) for an unknown column.
    bool SortByColumn(int column);
    // Removes the line's row; the entry index it had, none for a line out of range.
    std::optional<int> RemoveLine(int line);
    void Clear();

    std::size_t Count() const { return m_rows.size(); }
    const FindListRow& Row(std::size_t line) const { return m_rows[line]; }
    // The text of a line's column ("" for an unknown column).
    const std::string& Text(std::size_t line, int column) const;
    // Bit c set: column c is sorted descending now.
    unsigned SortDirections() const { return m_sortDirections; }

private:
    void Reindex();

    std::deque<FindListRow> m_rows;
    std::unordered_map<int, std::size_t> m_lineOfEntry;
    unsigned m_sortDirections = 0;
};
