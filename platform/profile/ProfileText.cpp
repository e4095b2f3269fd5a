/*
 * Holds a profile as a list of lines without their line ends and searches that list anew on each
 * call. Lookups go from findSection to findKey, which stops at sectionEnd, and HeaderName and
 * KeyOf decide what a single line means. No positions are kept between calls, so set and the
 * remove methods can insert or erase lines freely. Lines that are neither header nor key stay in
 * the list and come out again in text().
 */
#include "ProfileText.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace platform::profile {

namespace {

// The result is a view into the caller's characters and must not outlive them.
std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The section name of a header line, or nothing for any other line.
std::optional<std::string_view> HeaderName(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    // "[ Main ] x" gives "Main", and so does "[Main" without a closing bracket. "[]" gives an
    // empty name but still counts as a header and ends the section before it.
    const std::size_t close = line.find(']');
    return Trim(close == std::string_view::npos ? line : line.substr(0, close));
}

// Both views point into the parsed line and are valid only while that line is unchanged.
struct KeyLine {
    std::string_view name;
    std::string_view value;
};

// The name and value of a key line; a line without '=' is a key with an empty value.
// Comments and blank lines are none.
std::optional<KeyLine> KeyOf(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '[')
        return std::nullopt;
    // Only the first '=' separates, so "a=b=c" has the name "a" and the value "b=c".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return KeyLine {line, {}};
    return KeyLine {Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

std::string Unquoted(std::string_view value)
{
    // Takes off one matching pair; the size check keeps a lone quote from counting as both ends.
    // Blanks inside the quotes survive, because trimming came before.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// A line break inside a stored line would split it in two when the file is next parsed.
bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

bool ProfileNamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts are needed because std::tolower is undefined for negative values, which a
        // plain char outside ASCII may have.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

ProfileText::ProfileText(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        m_lines.emplace_back(line);
        // After a last line without LF this passes the size and ends the loop. "a\n" gives one
        // line, not a second empty one.
        start = end + 1;
    }
}

std::vector<std::string> ProfileText::sectionNames() const
{
    std::vector<std::string> names;
    for (const std::string& line : m_lines)
        if (const auto name = HeaderName(line))
            names.emplace_back(*name);
    return names;
}

std::optional<std::size_t> ProfileText::findSection(std::string_view section) const
{
    const std::string_view wanted = Trim(section);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const auto name = HeaderName(m_lines[i]);
        if (name && ProfileNamesEqual(*name, wanted))
            return i;
    }
    return std::nullopt;
}

// Returns the index after the section's last line, which is the line count for the last section.
// Blank lines and comments before the next header belong to the section.
std::size_t ProfileText::sectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < m_lines.size() && !HeaderName(m_lines[i]))
        ++i;
    return i;
}

std::optional<std::size_t> ProfileText::findKey(std::size_t header, std::string_view key) const
{
    const std::string_view wanted = Trim(key);
    const std::size_t end = sectionEnd(header);
    // Starts after the header, so keys that stand before the first header of the file are never
    // found.
    for (std::size_t i = header + 1; i < end; ++i) {
        const auto line = KeyOf(m_lines[i]);
        if (line && ProfileNamesEqual(line->name, wanted))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> ProfileText::value(std::string_view section, std::string_view key) const
{
    const auto header = findSection(section);
    if (!header)
        return std::nullopt;
    const auto line = findKey(*header, key);
    if (!line)
        return std::nullopt;
    // KeyOf cannot be empty here, since findKey chose the line by its result.
    return Unquoted(KeyOf(m_lines[*line])->value);
}

std::string ProfileText::getString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                   std::size_t maxLength) const
{
    std::string text = value(section, key).value_or(std::string(defaultValue));
    // The limit counts bytes and applies to the default as well: "abcdef" with a limit of 3 gives
    // "abc".
    if (text.size() > maxLength)
        text.resize(maxLength);
    return text;
}

int ProfileText::getInt(std::string_view section, std::string_view key, int defaultValue) const
{
    const auto text = value(section, key);
    if (!text || text->empty())
        return defaultValue;
    // "12abc" gives 12 and "abc" gives 0. strtoll stops at its own limits on overflow, so the
    // checks below also catch longer numbers: "3000000000" gives 2147483647.
    const long long number = std::strtoll(text->c_str(), nullptr, 10);
    if (number > INT_MAX)
        return INT_MAX;
    if (number < INT_MIN)
        return INT_MIN;
    return static_cast<int>(number);
}

bool ProfileText::hasSection(std::string_view section) const
{
    return findSection(section).has_value();
}

bool ProfileText::set(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view sectionName = Trim(section);
    const std::string_view keyName = Trim(key);
    // All checks come before the first change, so a refusal leaves the lines alone. Line breaks
    // are looked for in the untrimmed name, because Trim would already have removed a '\r' at its
    // ends.
    if (sectionName.empty() || sectionName.find_first_of("[]") != std::string_view::npos || HasLineBreak(section))
        return false;
    if (keyName.empty() || keyName.find('=') != std::string_view::npos || keyName.front() == ';' ||
        keyName.front() == '[' || HasLineBreak(key) || HasLineBreak(value))
        return false;
    std::string line = std::string(keyName) + "=" + std::string(value);
    const auto header = findSection(sectionName);
    if (!header) {
        // Puts one blank line before the new section unless the text is empty or already ends in
        // one.
        if (!m_lines.empty() && !Trim(m_lines.back()).empty())
            m_lines.emplace_back();
        m_lines.push_back("[" + std::string(sectionName) + "]");
        m_lines.push_back(std::move(line));
        return true;
    }
    if (const auto existing = findKey(*header, keyName)) {
        // The stored spelling of the name stays.
        m_lines[*existing] = std::string(KeyOf(m_lines[*existing])->name) + "=" + std::string(value);
        return true;
    }
    // After the section's last non-blank line, so that a blank line before the next
    // section stays where it was.
    std::size_t at = sectionEnd(*header);
    // With the header at 0, keys at 1 and 2, a blank at 3 and the next header at 4, at moves from
    // 4 to 3 and the blank line ends up after the new key. The lower bound keeps the key behind
    // its own header when the section has only blank lines.
    while (at > *header + 1 && Trim(m_lines[at - 1]).empty())
        --at;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    return true;
}

bool ProfileText::removeKey(std::string_view section, std::string_view key)
{
    const auto header = findSection(section);
    if (!header)
        return false;
    const auto line = findKey(*header, key);
    if (!line)
        return false;
    // Only the first match goes; a later duplicate in the section is then the one that value()
    // finds.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*line));
    return true;
}

bool ProfileText::removeSection(std::string_view section)
{
    const auto header = findSection(section);
    if (!header)
        return false;
    // The range runs from the header up to, but not including, the next header, so comments and
    // blank lines in between go too.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*header),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd(*header)));
    return true;
}

// The last line gets an LF even if the parsed text had none, and CR LF becomes LF. No lines give
// an empty string.
std::string ProfileText::text() const
{
    std::string out;
    for (const std::string& line : m_lines) {
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace platform::profile
