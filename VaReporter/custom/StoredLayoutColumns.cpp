/*
 * Removes a custom column's entries from the layout sections of a profile file in a single update.
 * Each distinct section name is handled once: its numbered entries are filtered by title and id,
 * and the survivors are written back without gaps. One success flag is shared by all sections and
 * decides the callback's result.
 */
#include "StoredLayoutColumns.h"

#include "ColumnInfoArray.h"
#include "VarloRunTime.h"
#include "profile/PrivateProfile.h"

#include <algorithm>
#include <vector>

namespace {

using platform::profile::ProfileText;

// Whether a stored entry ("selected~title~id~...") is the custom column of that title.
bool IsEntryOf(const std::string& entry, const std::string& title)
{
    const std::size_t first = entry.find('~');
    if (first == std::string::npos)
        return false;
    const std::size_t second = entry.find('~', first + 1);
    // The title must match exactly, case included: in "1~Size~39~0" the separators sit at 1 and 6,
    // so four characters from index 2 are compared.
    if (second == std::string::npos || entry.compare(first + 1, second - first - 1, title) != 0)
        return false;
    // The title alone is not enough, since a built-in column may carry the same one; the id after
    // it decides.
    return ColumnInfoArray::is_custom_id(LeadingInt(entry.substr(second + 1)));
}

// Drops the column's entries from one layout section; true when the section changed.
bool RemoveFromSection(ProfileText& text, const std::string& section, const std::string& title, bool& ok)
{
    const int size = text.getInt(section, "Size", 0);
    if (size <= 0)
        return false;
    // Capping by the line count keeps an oversized "Size" from driving a huge loop.
    const std::size_t entries = std::min(static_cast<std::size_t>(size), text.lineCount());
    std::vector<std::string> kept;
    bool removed = false;
    for (std::size_t i = 0; i < entries; ++i) {
        const auto entry = text.value(section, std::to_string(i));
        if (!entry)
            continue;
        if (IsEntryOf(*entry, title))
            removed = true;
        else
            kept.push_back(*entry);
    }
    if (!removed)
        return false;
    ok = ok && text.set(section, "Size", std::to_string(kept.size()));
    // Survivors move down: with entry 1 of 0-3 removed, 2 and 3 become 1 and 2, and key 3 is
    // dropped below.
    for (std::size_t i = 0; i < kept.size(); ++i)
        ok = ok && text.set(section, std::to_string(i), kept[i]);
    for (std::size_t i = kept.size(); i < entries; ++i)
        text.removeKey(section, std::to_string(i));
    return true;
}

}  // namespace

bool RemoveCustomColumnFromStoredLayouts(const std::string& title, const std::string& iniFile)
{
    if (title.empty())
        return true;
    std::string error;
    bool ok = true;
    const bool written = platform::profile::UpdatePrivateProfile(iniFile, [&](ProfileText& text) {
        std::vector<std::string> done;
        for (const std::string& section : text.sectionNames()) {
            // Only the first section of a name is read, so it alone is changed.
            const bool seen = std::any_of(done.begin(), done.end(), [&](const std::string& name) {
                return platform::profile::ProfileNamesEqual(name, section);
            });
            if (seen)
                continue;
            done.push_back(section);
            RemoveFromSection(text, section, title, ok);
        }
        // Stays true when nothing matched; after one failed set, later ones are skipped.
        return ok;
    }, &error);
    if (!written)
        RuntimeError("RemoveCustomColumnFromStoredLayouts(): column %s not removed from %s: %s", title.c_str(),
                     iniFile.c_str(), error.empty() ? "an entry could not be written" : error.c_str());
    return written;
}
