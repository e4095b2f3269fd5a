/*
 * Keeps the file list as a deque of rows in display order, plus a map from entry index to the
 * row's current line. Adding a file fills both, and search results find their row through the map
 * even after a sort. Sorting and removing move rows, so both rebuild the map before they return.
 * One direction bit per column remembers how its next sort runs.
 */
#include "FindListRows.h"

#include "VarloRunTime.h"

#include <algorithm>

namespace {

// Text returns a reference, so the empty answer has to be an object that outlives the call.
const std::string kNoText;

// Byte strings, byte by byte as unsigned values; a text before every longer one it begins.
bool TextBefore(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Where char is signed, bytes from 0x80 up would otherwise compare as negative and sort
        // ahead of ASCII.
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

}  // namespace

int CFindListRows::AddFile(int entryIndex, const std::string& file)
{
    FindListRow row;
    row.file = file;
    row.entryIndex = entryIndex;
    m_rows.push_back(std::move(row));
    m_lineOfEntry[entryIndex] = m_rows.size() - 1;
    return static_cast<int>(m_rows.size() - 1);
}

std::optional<int> CFindListRows::UpdateFileResult(int entryIndex, const std::string& status, int count)
{
    const auto found = m_lineOfEntry.find(entryIndex);
    if (found == m_lineOfEntry.end())
        return std::nullopt;
    FindListRow& row = m_rows[found->second];
    row.matches = "Found " + std::to_string(count);
    row.count = count;
    row.status = status;
    return static_cast<int>(found->second);
}

const std::string& CFindListRows::Text(std::size_t line, int column) const
{
    const FindListRow& row = m_rows[line];
    switch (column) {
    case kFileColumn:
        return row.file;
    case kMatchesColumn:
        return row.matches;
    case kStatusColumn:
        return row.status;
    default:
        return kNoText;
    }
}

bool CFindListRows::SortByColumn(int column)
{
    if (column < kFileColumn || column > kStatusColumn) {
        RuntimeError("Predicate LVItemCmp in CDlgFindReplace was improperly created.");
        return false;
    }
    const unsigned bit = 1u << column;
    // The bit is read before it is flipped: column 1 has bit 2, so from 0 the first sort is
    // descending and leaves 2, the second is ascending and leaves 0.
    const bool ascending = (m_sortDirections & bit) != 0;
    m_sortDirections ^= bit;
    // The matches column compares counts (a line not searched yet counts 0), then texts.
    const auto before = [column](const FindListRow& a, const FindListRow& b) {
        // Equal counts fall through to the texts, so ascending puts an unsearched "0" before
        // "Found 0".
        if (column == kMatchesColumn && a.count != b.count)
            return a.count < b.count;
        const std::string& x = column == kFileColumn ? a.file : column == kMatchesColumn ? a.matches : a.status;
        const std::string& y = column == kFileColumn ? b.file : column == kMatchesColumn ? b.matches : b.status;
        return TextBefore(x, y);
    };
    // Descending swaps the arguments instead of negating the result, which keeps the ordering
    // strict and leaves equal rows in their present order.
    if (ascending)
        std::stable_sort(m_rows.begin(), m_rows.end(), before);
    else
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](const FindListRow& a, const FindListRow& b) { return before(b, a); });
    Reindex();
    return true;
}

std::optional<int> CFindListRows::RemoveLine(int line)
{
    if (line < 0 || static_cast<std::size_t>(line) >= m_rows.size())
        return std::nullopt;
    const int entry = m_rows[static_cast<std::size_t>(line)].entryIndex;
    m_rows.erase(m_rows.begin() + line);
    Reindex();
    return entry;
}

void CFindListRows::Clear()
{
    m_rows.clear();
    m_lineOfEntry.clear();
}

void CFindListRows::Reindex()
{
    m_lineOfEntry.clear();
    for (std::size_t line = 0; line < m_rows.size(); ++line)
        m_lineOfEntry[m_rows[line].entryIndex] = line;
}
