#pragma once

// One column of a report or list (a plain record): its title, field id, the flags selected
// (shown), required (always shown) and hidden (withheld from the available columns), its
// alignment code and its position among the columns (0 first, -1 while unplaced).

#include "TextOrResource.h"

#include <cstdint>
#include <string>

class CXTagElement;

class ColumnInfo {
public:
    // The id of no column: what lookups answer when they find nothing.
    static constexpr std::int32_t kNoColumn = 79;

    // The default column: empty title, selected, id 79, not required, not hidden, align 0,
    // position 0.
    ColumnInfo() = default;
    // A title below 0x10000 given as a number names a string of the string table; one that
    // cannot be loaded gives an empty title (traced).
    ColumnInfo(TextOrResource title, bool selected, std::int32_t id, bool required, bool hidden, std::int32_t align,
               std::int32_t position);

    // The shared, unchanging default column that lookups return when they find nothing.
    static const ColumnInfo& default_column();

    // "%25.25s\tSel: %d, Req: %d, Hide: %d, pos: %d" with title, selected, required, hidden
    // and position.
    std::string dump() const;

    // Reads a "field" element of the "column_info" XML form: the title from its text; "id",
    // "align" and "order" as leading integers (0 when absent); "sel", "req" and "hide" true
    // exactly when the value is "true".
    static ColumnInfo fromXml(const CXTagElement& element);

    bool operator==(const ColumnInfo& other) const = default;

    std::string title;
    std::int32_t id = kNoColumn;
    bool selected = true;
    bool required = false;
    bool hidden = false;
    std::int32_t align = 0;
    std::int32_t position = 0;
};

// The leading integer of a text as atoi reads it (blanks, a sign, digits; 0 when there are
// none), kept within the 32-bit range.
std::int32_t LeadingInt(const std::string& text);
