#pragma once

// The text of a profile (INI) file, read and changed by the rules of the private-profile
// functions: "[section]" lines open sections, "key=value" lines hold values, lines starting
// with ';' are comments. Section and key names compare without regard to ASCII case and are
// trimmed of blanks, as are values; a value in matching double or single quotes loses them
// on reading. With duplicates the first section of a name is the one read and written, and
// within it the first key of a name. Changes keep every other line as it was.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::profile {

class ProfileText {
public:
    static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

    ProfileText() = default;
    // Lines may end in LF or CR LF.
    explicit ProfileText(std::string_view text);

    // The value of the key, or nothing when the section or key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // The value cut to maxLength characters, or the default when the key is missing.
    std::string getString(std::string_view section, std::string_view key, std::string_view defaultValue,
                          std::size_t maxLength = kNoLimit) const;
    // The value's leading decimal integer (blanks, a sign, digits; 0 when there are none,
    // kept within the 32-bit range), or the default when the key is missing or its value
    // is empty.
    int getInt(std::string_view section, std::string_view key, int defaultValue) const;
    bool hasSection(std::string_view section) const;
    // The names of the section headers in file order (duplicates too).
    std::vector<std::string> sectionNames() const;

    // Sets the value: replaces the first key of that name in the first section of that
    // name, else adds the key at the end of that section, else adds the section at the end.
    // False, nothing changed, for a name or value that a profile line cannot hold (empty or
    // bracketed section names, keys with '=', line breaks anywhere, names that start with
    // ';' or '[').
    bool set(std::string_view section, std::string_view key, std::string_view value);
    // Removes the first key of that name from the first section of that name; false when
    // there is none.
    bool removeKey(std::string_view section, std::string_view key);
    // Removes the first section of that name with all its lines; false when there is none.
    bool removeSection(std::string_view section);

    // The whole text, each line ending in LF.
    std::string text() const;
    std::size_t lineCount() const { return m_lines.size(); }

private:
    // The index of the first header line of the section, or nothing.
    std::optional<std::size_t> findSection(std::string_view section) const;
    // The end of the section that starts at header (the next header or the end).
    std::size_t sectionEnd(std::size_t header) const;
    std::optional<std::size_t> findKey(std::size_t header, std::string_view key) const;

    std::vector<std::string> m_lines;
};

// True when the two names are equal without regard to ASCII case.
bool ProfileNamesEqual(std::string_view a, std::string_view b);

}  // namespace platform::profile
