/*
 * Keeps a list's column widths and display positions and converts both to and from comma-separated
 * text. In memory both are indexed by column; only the width text goes through m_slots, which maps
 * a storage slot to its column. A stored text is parsed completely before any member changes, so a
 * malformed one leaves the layout as it was. Positions read or set later pass through
 * SetPositions, which keeps them a permutation, and DisplayOrder relies on that for its indexing.
 */
#include "ColumnLayout.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <optional>

namespace {

// Exactly count decimal numbers separated by commas (blanks around them allowed), nothing
// else.
std::optional<std::vector<int>> ReadNumbers(std::string_view text, std::size_t count)
{
    // from_chars accepts a minus sign, so negative numbers pass here and the callers deal with
    // them. An empty field or a value too large for int refuses the whole text. With a count of 2,
    // "150, 160" is read, while "150", "150," and "1,2,3" are refused.
    std::vector<int> numbers;
    std::size_t pos = 0;
    while (numbers.size() < count) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        int value = 0;
        const auto [end, error] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
        if (error != std::errc())
            return std::nullopt;
        numbers.push_back(value);
        pos = static_cast<std::size_t>(end - text.data());
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        if (numbers.size() < count) {
            if (pos >= text.size() || text[pos] != ',')
                return std::nullopt;
            ++pos;
        }
    }
    if (pos != text.size())
        return std::nullopt;
    return numbers;
}

bool IsPermutation(const std::vector<int>& values)
{
    // Sorted, a permutation of n indexes reads 0 to n-1. {0, 0, 2} fails at index 1, so duplicates
    // and out-of-range values are both caught.
    std::vector<int> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i] != static_cast<int>(i))
            return false;
    }
    return true;
}

std::string JoinNumbers(const std::vector<int>& numbers)
{
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        text += (i ? "," : "") + std::to_string(numbers[i]);
    return text;
}

} // namespace

ColumnLayout::ColumnLayout(std::vector<ListColumn> columns, std::vector<int> storageSlots)
    : m_columns(std::move(columns)), m_slots(std::move(storageSlots))
{
    if (m_slots.empty()) {
        m_slots.resize(m_columns.size());
        std::iota(m_slots.begin(), m_slots.end(), 0);
    }
    for (const ListColumn& column : m_columns)
        m_widths.push_back(column.defaultWidth);
    m_positions.resize(m_columns.size());
    std::iota(m_positions.begin(), m_positions.end(), 0);
}

void ColumnLayout::ReadWidths(std::string_view text)
{
    const auto numbers = ReadNumbers(text, m_slots.size());
    if (!numbers)
        return;
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        const auto column = static_cast<std::size_t>(m_slots[slot]);
        // In the event list slot 0 belongs to column 1 and slot 5 to column 0, so the last number
        // of the text is the width of Name.
        m_widths[column] = (*numbers)[slot] > 0 ? (*numbers)[slot] : m_columns[column].defaultWidth;
    }
}

void ColumnLayout::ReadOrder(std::string_view text)
{
    if (const auto numbers = ReadNumbers(text, m_columns.size()))
        SetPositions(*numbers);
}

std::string ColumnLayout::WidthsText() const
{
    std::vector<int> stored;
    for (int column : m_slots) {
        const int width = m_widths[static_cast<std::size_t>(column)];
        // ReadWidths turns 0 into the default, so a Name column squeezed shut and stored as 0
        // would come back 150 wide; 5 keeps it narrow.
        stored.push_back(width > 0 ? width : 5);
    }
    return JoinNumbers(stored);
}

std::string ColumnLayout::OrderText() const
{
    return JoinNumbers(m_positions);
}

std::vector<int> ColumnLayout::DisplayOrder() const
{
    // Inverts m_positions: {2, 0, 1} shows column 0 last and gives {1, 2, 0}.
    std::vector<int> order(m_positions.size());
    for (std::size_t column = 0; column < m_positions.size(); ++column)
        order[static_cast<std::size_t>(m_positions[column])] = static_cast<int>(column);
    return order;
}

bool ColumnLayout::SetPositions(const std::vector<int>& positions)
{
    if (positions.size() != m_columns.size() || !IsPermutation(positions))
        return false;
    m_positions = positions;
    return true;
}

ColumnLayout EventListColumns()
{
    return ColumnLayout({{"Name", 150},
                         {"URL/Application path", 160},
                         {"Action", 120},
                         {"Scheduled at", 200},
                         {"Last Started", 150},
                         {"Last Finished", 150}},
                        {1, 2, 3, 4, 5, 0});
}

ColumnLayout EventLogColumns()
{
    return ColumnLayout({{"Time", 150}, {"Status", 220}, {"Action", 140}, {"Name", 250}});
}
