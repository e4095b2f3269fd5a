/*
 * Keeps the columns in a linked list and finds them through three maps of pointers into that list.
 * add() fills list and maps together, and code that removes columns must bring the maps back in
 * line before the next lookup. Flags decide the order: renumber() groups selected, available and
 * hidden columns into consecutive positions and then rebuilds the position map, while some bulk
 * changes leave that call to their caller. Copying goes through XML text, written by write_xml()
 * and read back by read_xml(), so that the new table's maps point to its own columns.
 */
#include "ColumnInfoArray.h"

#include "VarloRunTime.h"
#include "XTag.h"

#include <algorithm>
#include <set>

namespace {

const char* kConflictMessage =
    "ColumnInfoArray::add(). Trying to add column with conflicting properties:\nNew ------> %s\nExisting -> %s";

// ColumnInfo::fromXml() takes exactly "true" as true, so this spelling is part of the stored form.
const char* BoolText(bool flag)
{
    return flag ? "true" : "false";
}

}  // namespace

// A memberwise copy would leave the maps pointing into the other table's list; assign() fills them
// afresh.
ColumnInfoArray::ColumnInfoArray(const ColumnInfoArray& other)
{
    assign(other);
}

ColumnInfoArray& ColumnInfoArray::operator=(const ColumnInfoArray& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

// The maps hold non-const pointers, so even this const lookup yields a column that the setters can
// change. The pointer is good until the column leaves the list.
ColumnInfo* ColumnInfoArray::find_id(std::int32_t id) const
{
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

// Searches by the title as it was when indexed; after a column's title changes, rebuild_indexes()
// has to run before it is found under the new one.
ColumnInfo* ColumnInfoArray::find_title(const std::string& title) const
{
    const auto it = m_byTitle.find(title);
    return it == m_byTitle.end() ? nullptr : it->second;
}

// The key need not equal the column's own position: add() can file a column under another key
// until the index is rebuilt.
ColumnInfo* ColumnInfoArray::find_position(std::int32_t position) const
{
    const auto it = m_byPosition.find(position);
    return it == m_byPosition.end() ? nullptr : it->second;
}

void ColumnInfoArray::report_conflict(const ColumnInfo& added, const ColumnInfo& existing) const
{
    RuntimeError(kConflictMessage, added.dump().c_str(), existing.dump().c_str());
}

bool ColumnInfoArray::add(const ColumnInfo& column)
{
    // Both checks come before anything is stored, so a refused column leaves the table untouched.
    if (const ColumnInfo* existing = find_id(column.id)) {
        report_conflict(column, *existing);
        return false;
    }
    if (const ColumnInfo* existing = find_title(column.title)) {
        report_conflict(column, *existing);
        return false;
    }
    // List nodes stay where they are, so the pointers taken here survive the adding and removing
    // of other columns.
    ColumnInfo& added = m_columns.emplace_back(column);
    m_byId[added.id] = &added;
    m_byTitle[added.title] = &added;
    // A taken position puts the new column at the end of the index until the next
    // renumbering; its own position value stays as given.
    if (m_byPosition.count(added.position))
        m_byPosition[static_cast<std::int32_t>(m_columns.size()) - 1] = &added;
    else
        m_byPosition[added.position] = &added;
    return true;
}

void ColumnInfoArray::clear()
{
    m_byId.clear();
    m_byTitle.clear();
    m_byPosition.clear();
    m_columns.clear();
}

// A miss shows in the id 79 and not in the flags, since the default column counts as selected.
const ColumnInfo& ColumnInfoArray::column_of_id(std::int32_t id) const
{
    const ColumnInfo* column = find_id(id);
    return column ? *column : ColumnInfo::default_column();
}

const ColumnInfo& ColumnInfoArray::column_of_title(TextOrResource title) const
{
    const ColumnInfo* column = find_title(title.text());
    return column ? *column : ColumnInfo::default_column();
}

const ColumnInfo& ColumnInfoArray::column_at_position(std::int32_t position) const
{
    const ColumnInfo* column = find_position(position);
    return column ? *column : ColumnInfo::default_column();
}

std::int32_t ColumnInfoArray::id_of_title(TextOrResource title) const
{
    const ColumnInfo* column = find_title(title.text());
    return column ? column->id : ColumnInfo::kNoColumn;
}

std::int32_t ColumnInfoArray::id_at_position(std::int32_t position) const
{
    const ColumnInfo* column = find_position(position);
    return column ? column->id : ColumnInfo::kNoColumn;
}

// Does not go through column_of_id(): the default column has position 0, which is also a real
// place, so a miss needs its own answer.
std::int32_t ColumnInfoArray::position_of(std::int32_t id) const
{
    const ColumnInfo* column = find_id(id);
    return column ? column->position : -1;
}

std::size_t ColumnInfoArray::selected_count() const
{
    return static_cast<std::size_t>(
        std::count_if(m_columns.begin(), m_columns.end(), [](const ColumnInfo& c) { return c.selected; }));
}

// Tests the pointer because the default column is selected, whereas an absent id must answer
// false.
bool ColumnInfoArray::is_selected(std::int32_t id) const
{
    const ColumnInfo* column = find_id(id);
    return column && column->selected;
}

bool ColumnInfoArray::is_required(std::int32_t id) const
{
    const ColumnInfo* column = find_id(id);
    return column && column->required;
}

bool ColumnInfoArray::is_hidden(std::int32_t id) const
{
    const ColumnInfo* column = find_id(id);
    return column && column->hidden;
}

bool ColumnInfoArray::is_selected_by_title(TextOrResource title) const
{
    const ColumnInfo* column = find_title(title.text());
    return column && column->selected;
}

bool ColumnInfoArray::is_required_by_title(TextOrResource title) const
{
    const ColumnInfo* column = find_title(title.text());
    return column && column->required;
}

// The flag decides the column's group, so its place changes too: with A, B, C selected at 0, 1, 2,
// unselecting A gives B 0, C 1 and A 2.
void ColumnInfoArray::set_selected(std::int32_t id, bool flag)
{
    if (ColumnInfo* column = find_id(id)) {
        column->selected = flag;
        renumber();
    }
}

void ColumnInfoArray::set_selected_by_title(TextOrResource title, bool flag)
{
    if (ColumnInfo* column = find_title(title.text())) {
        column->selected = flag;
        renumber();
    }
}

// The position is the one before the call. Renumbering may give that number to another column, so
// a loop over positions must allow for it.
void ColumnInfoArray::set_selected_at(std::int32_t position, bool flag)
{
    if (ColumnInfo* column = find_position(position)) {
        column->selected = flag;
        renumber();
    }
}

void ColumnInfoArray::set_required(std::int32_t id, bool flag)
{
    if (ColumnInfo* column = find_id(id)) {
        column->required = flag;
        // Clearing the flag leaves selected and hidden as they are.
        if (flag) {
            column->selected = true;
            column->hidden = false;
        }
        renumber();
    }
}

void ColumnInfoArray::hide(std::int32_t id)
{
    if (ColumnInfo* column = find_id(id)) {
        // selected has to go as well: renumber() tests it first and would otherwise keep the
        // column among the shown ones.
        column->selected = false;
        column->hidden = true;
        renumber();
    }
}

void ColumnInfoArray::unhide(std::int32_t id)
{
    if (ColumnInfo* column = find_id(id)) {
        // selected is left alone, so a column hidden by hide() comes back as available, not as
        // shown.
        column->hidden = false;
        renumber();
    }
}

// Positions keep their old values, so a caller that relies on selected columns coming first has to
// call renumber() once the flags are final.
void ColumnInfoArray::unselect_all()
{
    for (ColumnInfo& column : m_columns)
        column.selected = false;
}

void ColumnInfoArray::unhide_all()
{
    for (ColumnInfo& column : m_columns)
        column.hidden = false;
}

void ColumnInfoArray::clear_required()
{
    for (ColumnInfo& column : m_columns)
        column.required = false;
}

void ColumnInfoArray::select_required()
{
    for (ColumnInfo& column : m_columns)
        column.selected = column.required;
    renumber();
}

void ColumnInfoArray::apply_required()
{
    for (ColumnInfo& column : m_columns) {
        if (column.required) {
            // selected is not touched: a required column that was unselected becomes available,
            // not shown.
            column.hidden = false;
        } else {
            column.selected = false;
            column.hidden = true;
        }
    }
}

// Leaves the positions as they were, like apply_required(); the grouping holds again after
// renumber().
void ColumnInfoArray::select_visible()
{
    for (ColumnInfo& column : m_columns) {
        if (!column.hidden)
            column.selected = true;
    }
}

// Within a group the earlier order is kept. For example A selected at 0, B hidden at 1, C
// available at 2 and D selected at 3 become A 0, D 1, C 2, B 3.
void ColumnInfoArray::renumber()
{
    // The walk order: the position index, then any column it lost (two columns once shared
    // a position), in list order, so that no column drops out of the numbering.
    std::vector<ColumnInfo*> order;
    std::set<const ColumnInfo*> indexed;
    for (const auto& [position, column] : m_byPosition) {
        order.push_back(column);
        indexed.insert(column);
    }
    for (ColumnInfo& column : m_columns) {
        if (!indexed.count(&column))
            order.push_back(&column);
    }
    // One counter runs through all three passes, so each group starts where the one before ended.
    // The passes walk the order taken above, which changing positions cannot disturb.
    std::int32_t counter = -1;
    for (ColumnInfo* column : order) {
        if (column->selected)
            column->position = ++counter;
    }
    for (ColumnInfo* column : order) {
        if (!column->selected && !column->hidden)
            column->position = ++counter;
    }
    for (ColumnInfo* column : order) {
        if (!column->selected && column->hidden)
            column->position = ++counter;
    }
    // The index keys are still the old positions and must follow the new ones.
    rebuild_position_index();
}

void ColumnInfoArray::rebuild_position_index()
{
    m_byPosition.clear();
    for (ColumnInfo& column : m_columns)
        m_byPosition[column.position] = &column;
}

void ColumnInfoArray::rebuild_indexes()
{
    m_byId.clear();
    m_byTitle.clear();
    for (ColumnInfo& column : m_columns) {
        // emplace keeps the first column of an equal id or title, whereas the position index keeps
        // the last.
        m_byId.emplace(column.id, &column);
        m_byTitle.emplace(column.title, &column);
    }
    rebuild_position_index();
}

void ColumnInfoArray::fill_positions()
{
    std::set<std::int32_t> used;
    for (const ColumnInfo& column : m_columns) {
        if (column.position != -1)
            used.insert(column.position);
    }
    std::int32_t next = 0;
    for (ColumnInfo& column : m_columns) {
        if (column.position != -1)
            continue;
        // Positions 2, -1, 0, -1 become 2, 1, 0, 3: the first gap is 1, and the next search passes
        // over 1 and 2.
        while (used.count(next))
            ++next;
        column.position = next;
        used.insert(next);
    }
}

bool ColumnInfoArray::move_column(std::int32_t from, std::int32_t to)
{
    if (from == to)
        return true;
    ColumnInfo* moved = find_position(from);
    ColumnInfo* target = find_position(to);
    if (!moved || !target)
        return true;
    if (!moved->selected || !target->selected) {
        RuntimeError("Moving unselected fields:\nsource -> %s\ntarget -> %s", moved->dump().c_str(),
                     target->dump().c_str());
        return false;
    }
    // find_position() reads the index as it stood before the move, so the positions changed in the
    // loop do not mislead it. Moving 0 to 2 in A B C D gives B 0, C 1, A 2 and leaves D at 3.
    if (to > from) {
        for (std::int32_t p = from + 1; p <= to; ++p) {
            if (ColumnInfo* column = find_position(p))
                column->position = p - 1;
        }
    } else {
        // The other direction shifts up: moving 2 to 0 in A B C gives C 0, A 1, B 2.
        for (std::int32_t p = to; p < from; ++p) {
            if (ColumnInfo* column = find_position(p))
                column->position = p + 1;
        }
    }
    moved->position = to;
    rebuild_position_index();
    return true;
}

std::int32_t ColumnInfoArray::add_custom_column(const ColumnInfo& column)
{
    std::int32_t id = kFirstCustomId;
    // Gaps are filled first: with 39 and 41 in use the new column gets 40.
    while (id <= kLastCustomId && find_id(id))
        ++id;
    if (id > kLastCustomId)
        return ColumnInfo::kNoColumn;
    // A taken title would make add() refuse after the other columns had moved.
    if (const ColumnInfo* existing = find_title(column.title)) {
        ColumnInfo refused = column;
        refused.id = id;
        report_conflict(refused, *existing);
        return ColumnInfo::kNoColumn;
    }
    auto firstUnselected = std::find_if(m_byPosition.begin(), m_byPosition.end(),
                                        [](const auto& entry) { return !entry.second->selected; });
    std::int32_t place = static_cast<std::int32_t>(m_columns.size());
    // With two selected columns at 0 and 1 and unselected ones at 2 and 3, the new column takes 2
    // and the others go to 3 and 4.
    if (firstUnselected != m_byPosition.end()) {
        place = firstUnselected->second->position;
        for (auto it = firstUnselected; it != m_byPosition.end(); ++it)
            ++it->second->position;
    }
    ColumnInfo added = column;
    added.id = id;
    added.position = place;
    // The index still has the keys from before the shift, so add() can find the place taken and
    // use a spare key. The rebuild that follows files all columns under their real positions.
    add(added);
    rebuild_position_index();
    return id;
}

bool ColumnInfoArray::remove_custom(std::int32_t id)
{
    if (!is_custom_id(id))
        return false;
    ColumnInfo* column = find_id(id);
    if (!column)
        return false;
    m_byId.erase(id);
    // The title is read from the column itself, so its list entry has to be the last thing
    // removed.
    m_byTitle.erase(column->title);
    // Searches by pointer, since the key may differ from the column's position.
    for (auto it = m_byPosition.begin(); it != m_byPosition.end();) {
        if (it->second == column)
            it = m_byPosition.erase(it);
        else
            ++it;
    }
    m_columns.remove_if([column](const ColumnInfo& c) { return &c == column; });
    // Closes the gap that the removed column leaves in the numbering.
    renumber();
    return true;
}

bool ColumnInfoArray::remove_title(TextOrResource title)
{
    const ColumnInfo* column = find_title(title.text());
    return column && remove_custom(column->id);
}

void ColumnInfoArray::replace_custom_columns(const std::list<ColumnInfo>& columns)
{
    m_columns.remove_if([](const ColumnInfo& c) { return is_custom_id(c.id); });
    // The maps still point to the columns just removed. They must be rebuilt before renumber(),
    // which reads the position index, and before add() looks for conflicts.
    rebuild_indexes();
    renumber();
    for (const ColumnInfo& column : columns) {
        // Built-in ids in the list are passed over without a report.
        if (is_custom_id(column.id))
            add(column);
    }
    renumber();
}

void ColumnInfoArray::set_from_safearrays(const std::vector<std::string>& titles,
                                          const std::vector<std::int32_t>& aligns,
                                          const std::vector<std::int32_t>& ids)
{
    set_from_arrays(titles, aligns, ids);
}

void ColumnInfoArray::set_from_arrays(const std::vector<std::string>& titles, const std::vector<std::int32_t>& aligns,
                                      const std::vector<std::int32_t>& ids)
{
    // The shortest array sets the count: 5 titles with 3 alignments and 5 ids give 3 columns.
    // Surplus alignments or ids are ignored silently.
    const std::size_t n = std::min({titles.size(), aligns.size(), ids.size()});
    if (n < titles.size())
        RuntimeError("ColumnInfoArray::set_from_arrays(): %zu titles but %zu alignments and %zu ids", titles.size(),
                     aligns.size(), ids.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Ids 0, 7, 9 give a first column that is selected and required and two that are
        // available, at positions 0, 1 and 2.
        const bool first = ids[i] == 0;
        add(ColumnInfo(titles[i], first, ids[i], first, false, aligns[i], static_cast<std::int32_t>(i)));
    }
}

void ColumnInfoArray::write_xml(std::string& out) const
{
    CXTag document;
    // read_xml() takes size as its upper limit, so it has to match the number of fields written
    // below.
    document.insertElementAt("column_info", "", "", true, {{"size", std::to_string(m_columns.size())}});
    for (const ColumnInfo& column : m_columns) {
        document.insertElementAt("field", column.title, "column_info", true,
                                 {{"id", std::to_string(column.id)},
                                  {"sel", BoolText(column.selected)},
                                  {"req", BoolText(column.required)},
                                  {"hide", BoolText(column.hidden)},
                                  {"align", std::to_string(column.align)},
                                  {"order", std::to_string(column.position)}});
    }
    document.toText(out, false);
}

bool ColumnInfoArray::read_xml(CXTag& document, const std::string& elementName)
{
    CXTagNode* table = document.findFirstTag(elementName);
    if (!table)
        return false;
    // Checked before clear(), so that an element without a usable size does not cost the present
    // columns.
    const std::int32_t size = LeadingInt(table->getAttribute("size"));
    if (size <= 0)
        return false;
    clear();
    CXTagIterator it(table);
    // Steps from the table element itself to the one after it.
    ++it;
    // Whichever ends first stops the loop: size 10 with 3 elements reads 3. An element that add()
    // refuses still uses up one of the count.
    for (std::int32_t i = 0; i < size && !it.atEnd(); ++i, ++it)
        add(ColumnInfo::fromXml(*it));
    return true;
}

bool ColumnInfoArray::parse_xml_text(const std::string& text)
{
    CXTag document;
    // A text that is not a whole document leaves the table as it is.
    if (!document.parse(text))
        return false;
    return read_xml(document, "column_info");
}

bool ColumnInfoArray::assign(const ColumnInfoArray& other)
{
    std::string text;
    other.write_xml(text);
    // The text is complete before this point. Clearing here matters for an empty source:
    // read_xml() turns down size 0 and would leave the old columns standing.
    clear();
    return parse_xml_text(text);
}

void ColumnInfoArray::dump() const
{
    // Asks first, so that the text is not built when nothing would be reported.
    if (!RuntimeWouldReport(rlStamped, crGeneral2))
        return;
    std::string text = "Dumping column info:\n";
    for (const ColumnInfo& column : m_columns)
        text += column.dump() + "\n";
    // Passed through "%s" because a title may contain a percent sign, which must not be read as a
    // format.
    RuntimeTrace(crGeneral2, "%s", text.c_str());
}
