#pragma once

// The column table of a report or list (ColumnInfoArray): the columns in insertion order,
// with indexes by id, by title (byte-wise, case-sensitive) and by position. Every
// deliverable that shows reports links this code, so its profile (INI) form and its
// "column_info" XML form read and write alike everywhere.
//
// Ids 0 to 38 are built-in columns, 39 to 78 custom columns (at most 40), 79 no column.
// No two columns share an id or a title; positions are made consecutive by renumbering
// (selected columns first, then the available ones, then the hidden ones).
//
// Not locked: a table shared by threads is guarded by its owner.

#include "ColumnInfo.h"
#include "TextOrResource.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

class CXTag;

class ColumnInfoArray {
public:
    static constexpr std::int32_t kFirstCustomId = 39;
    static constexpr std::int32_t kLastCustomId = 78;

    ColumnInfoArray() = default;
    // Copies go through the XML form, as assign() does.
    ColumnInfoArray(const ColumnInfoArray& other);
    ColumnInfoArray& operator=(const ColumnInfoArray& other);
    ~ColumnInfoArray() = default;

    static bool is_custom_id(std::int32_t id) { return id >= kFirstCustomId && id <= kLastCustomId; }

    // Adds a copy. False, reported at error level with both columns' descriptions, when a
    // column with the same id (checked first) or the same title exists.
    bool add(const ColumnInfo& column);
    void clear();

    std::size_t count() const { return m_columns.size(); }
    // The columns in list (insertion) order.
    const std::list<ColumnInfo>& columns() const { return m_columns; }

    // Exact-match lookups; the default column (id 79, empty title), id 79 or position -1
    // when nothing matches.
    const ColumnInfo& column_of_id(std::int32_t id) const;
    const ColumnInfo& column_of_title(TextOrResource title) const;
    const ColumnInfo& column_at_position(std::int32_t position) const;
    std::int32_t id_of_title(TextOrResource title) const;
    std::int32_t id_at_position(std::int32_t position) const;
    std::int32_t position_of(std::int32_t id) const;

    std::size_t selected_count() const;
    // False for an id or title that is not present.
    bool is_selected(std::int32_t id) const;
    bool is_required(std::int32_t id) const;
    bool is_hidden(std::int32_t id) const;
    bool is_selected_by_title(TextOrResource title) const;
    bool is_required_by_title(TextOrResource title) const;

    // Setters: an id, title or position that is not present changes nothing. Those that
    // say so renumber afterwards.
    void set_selected(std::int32_t id, bool flag);                  // renumbers
    void set_selected_by_title(TextOrResource title, bool flag);    // renumbers
    void set_selected_at(std::int32_t position, bool flag);         // renumbers
    // Setting required also selects and unhides the column; renumbers.
    void set_required(std::int32_t id, bool flag);
    void hide(std::int32_t id);    // unselects and hides; renumbers
    void unhide(std::int32_t id);  // renumbers
    void unselect_all();
    void unhide_all();
    void clear_required();
    // selected := required for every column; renumbers.
    void select_required();
    // Every required column is unhidden; every other one unselected and hidden.
    void apply_required();
    // Every column that is not hidden is selected.
    void select_visible();

    // Moves a selected column to the place of another selected one, the columns between
    // shifting by one. True when nothing needs to move (equal positions, a position not
    // indexed); false, reported, when either column is unselected.
    bool move_column(std::int32_t from, std::int32_t to);

    // Gives the column the first custom id no column uses and the place of the first
    // unselected column (that one and all after it move one place on; the end when every
    // column is selected). The id, or 79 when nothing was added: all 40 custom ids in use,
    // or the title taken (reported).
    std::int32_t add_custom_column(const ColumnInfo& column);
    // Removes a custom column and renumbers; false for a built-in id, 79 and an id or title
    // that is not present.
    bool remove_custom(std::int32_t id);
    bool remove_title(TextOrResource title);
    // Removes every custom column, then adds the custom columns of the list (ids 39 to 78,
    // list order); renumbers after each step.
    void replace_custom_columns(const std::list<ColumnInfo>& columns);

    // The three parallel arrays the report-field interface hands out (titles, alignments,
    // ids). Adds, for each index i, a column with that title, align and id, position i, not
    // hidden, selected and required exactly when the id is 0; existing columns stay and
    // conflicts are reported by add(). The safe-array form reads as many columns as there are
    // titles and reports arrays that are shorter (their missing entries add nothing).
    void set_from_safearrays(const std::vector<std::string>& titles, const std::vector<std::int32_t>& aligns,
                             const std::vector<std::int32_t>& ids);
    void set_from_arrays(const std::vector<std::string>& titles, const std::vector<std::int32_t>& aligns,
                         const std::vector<std::int32_t>& ids);

    // The profile (INI) form, in one section of a profile file: "ci_version" = 1, "Size" =
    // the count, and under the keys "0", "1", ... one column each, in list order, as
    // "%d~%s~%d~%d~%d~%d~%d" (selected, title, id, required, align, position, hidden).
    // Titles must not contain '~'. Saving writes all keys in one replacement of the file;
    // false when it could not be written.
    bool save_to_ini(const std::string& section, const std::string& file) const;
    // Replaces the table from the section; false, table unchanged, when "Size" is 0 or
    // absent. Entries are read up to 62 characters; version 0 entries have no hidden flag
    // (the previous entry's stays).
    bool load_from_ini(const std::string& section, const std::string& file);
    // Applies the stored settings to the columns of the same titles (every column is
    // unselected first) and writes the merged table back unless writeBack is off (a dialog
    // that may still be cancelled); false when "Size" is 0 or absent.
    bool merge_from_ini(const std::string& section, const std::string& file, bool writeBack = true);

    // The "column_info" XML form, compact: <column_info size="n"><field id=".." sel=".."
    // req=".." hide=".." align=".." order="..">title</field>...</column_info>.
    void write_xml(std::string& out) const;
    // Replaces the table from the first element of that name and the "size" elements after
    // it in document order; false, table unchanged, when there is none or its size reads 0.
    bool read_xml(CXTag& document, const std::string& elementName);
    // Parses the text and reads its "column_info" element.
    bool parse_xml_text(const std::string& text);
    // Replaces this table by a copy of the other, through the XML form.
    bool assign(const ColumnInfoArray& other);

    // Traces the table in category crGeneral2 when the runtime reports it.
    void dump() const;

    // Numbers the selected columns 0, 1, ... in position order, then the available ones,
    // then the hidden ones, and rebuilds the position index.
    void renumber();
    // Enters every column under its position, in list order (a later one replaces an
    // earlier one at the same position).
    void rebuild_position_index();
    // Gives every column at position -1 the smallest position not yet used (list order).
    void fill_positions();

private:
    // The stored columns of the section, parsed as load_from_ini reads them; false when its
    // "Size" is 0 or absent.
    static bool read_ini_columns(const std::string& section, const std::string& file, ColumnInfoArray& into);
    ColumnInfo* find_id(std::int32_t id) const;
    ColumnInfo* find_title(const std::string& title) const;
    ColumnInfo* find_position(std::int32_t position) const;
    void rebuild_indexes();
    void report_conflict(const ColumnInfo& added, const ColumnInfo& existing) const;

    std::list<ColumnInfo> m_columns;
    std::map<std::int32_t, ColumnInfo*> m_byId;
    std::map<std::string, ColumnInfo*> m_byTitle;
    std::map<std::int32_t, ColumnInfo*> m_byPosition;
};
