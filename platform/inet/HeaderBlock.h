#pragma once

// The lines of one response header block (status line first) kept in one text, each line
// followed by CR LF, with the positions where the lines start: no string per line, and an
// object that is cleared and filled again for each response keeps its room.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::inet::detail {

class HeaderBlock {
public:
    void clear();
    bool empty() const { return m_starts.empty(); }
    std::size_t size() const { return m_starts.size(); }

    // Adds a line, given without its line end.
    void add(std::string_view line);
    // Appends text to the last line (a folded header's continuation).
    void extendLast(std::string_view more);

    // The index-th line without its line end.
    std::string_view line(std::size_t index) const;
    // Every line, each followed by CR LF.
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
    std::vector<std::size_t> m_starts;
};

}  // namespace platform::inet::detail
