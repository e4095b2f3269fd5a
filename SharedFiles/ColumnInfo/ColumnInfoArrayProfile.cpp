// The profile (INI) form of the column table: saving, loading and merging a section.

#include "ColumnInfoArray.h"

#include "VarloRunTime.h"
#include "profile/PrivateProfile.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t kEntryLength = 62;

// Drops the text up to and including the next '~'; without one the text stays.
void CutAfterTilde(std::string& text)
{
    const std::size_t tilde = text.find('~');
    if (tilde != std::string::npos)
        text.erase(0, tilde + 1);
}

// Reads one "%d~%s~%d~%d~%d~%d~%d" entry into the working column; what the entry lacks is
// read from what is left of it.
void ParseEntry(std::string text, int version, ColumnInfo& column)
{
    column.selected = LeadingInt(text) != 0;
    CutAfterTilde(text);
    column.title = text.substr(0, text.find('~'));
    CutAfterTilde(text);
    column.id = LeadingInt(text);
    CutAfterTilde(text);
    column.required = LeadingInt(text) != 0;
    CutAfterTilde(text);
    column.align = LeadingInt(text);
    CutAfterTilde(text);
    column.position = LeadingInt(text);
    if (version > 0) {
        CutAfterTilde(text);
        column.hidden = LeadingInt(text) != 0;
    }
}

}  // namespace

bool ColumnInfoArray::save_to_ini(const std::string& section, const std::string& file) const
{
    std::string error;
    const bool saved = platform::profile::UpdatePrivateProfile(file, [&](platform::profile::ProfileText& text) {
        bool ok = text.set(section, "ci_version", "1") && text.set(section, "Size", std::to_string(m_columns.size()));
        int i = 0;
        for (const ColumnInfo& c : m_columns) {
            char entry[32];
            std::snprintf(entry, sizeof entry, "~%d~%d~%d~%d~%d", c.id, c.required ? 1 : 0, c.align, c.position,
                          c.hidden ? 1 : 0);
            ok = ok && text.set(section, std::to_string(i++), (c.selected ? "1~" : "0~") + c.title + entry);
        }
        return ok;
    }, &error);
    if (!saved)
        RuntimeError("ColumnInfoArray::save_to_ini(): section %s of %s not written: %s", section.c_str(), file.c_str(),
                     error.c_str());
    return saved;
}

bool ColumnInfoArray::read_ini_columns(const std::string& section, const std::string& file, ColumnInfoArray& into)
{
    const platform::profile::ProfileText text = platform::profile::ReadPrivateProfile(file);
    const int version = text.getInt(section, "ci_version", 0);
    const int size = text.getInt(section, "Size", 0);
    if (size <= 0)
        return false;
    into.clear();
    ColumnInfo working;
    // No file holds more entries than lines: a corrupt size ends there instead of walking
    // billions of missing keys.
    const std::size_t entries = std::min(static_cast<std::size_t>(size), text.lineCount());
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string entry = text.getString(section, std::to_string(i), "", kEntryLength);
        if (entry.empty())
            continue;
        ParseEntry(entry, version, working);
        into.add(working);
    }
    return true;
}

bool ColumnInfoArray::load_from_ini(const std::string& section, const std::string& file)
{
    ColumnInfoArray stored;
    if (!read_ini_columns(section, file, stored))
        return false;
    // The stored table takes this one's place; its indexes point into its own list.
    m_columns.swap(stored.m_columns);
    m_byId.swap(stored.m_byId);
    m_byTitle.swap(stored.m_byTitle);
    m_byPosition.swap(stored.m_byPosition);
    return true;
}

bool ColumnInfoArray::merge_from_ini(const std::string& section, const std::string& file, bool writeBack)
{
    ColumnInfoArray stored;
    if (!read_ini_columns(section, file, stored))
        return false;
    unselect_all();
    bool matched = false;
    for (const auto& [title, column] : m_byTitle) {
        const ColumnInfo* saved = stored.find_title(title);
        if (!saved)
            continue;
        if (!matched) {
            for (ColumnInfo& c : m_columns)
                c.position = -1;
            matched = true;
        }
        *column = *saved;
    }
    if (matched) {
        // A stored id may differ from the column's: the indexes follow the columns.
        rebuild_indexes();
        fill_positions();
        rebuild_position_index();
        renumber();
        if (writeBack)
            save_to_ini(section, file);
    }
    return true;
}
