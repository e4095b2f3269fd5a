#pragma once

// The table from a lower-case file extension to an element kind. A scan builds one from
// the built-in list and the HTML extensions of its parameters; the site manager answers
// ExtensionTable_Lookup from it.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CExtensionTable {
public:
    // The built-in extensions.
    CExtensionTable();

    // Adds each extension the table lacks as an HTML page (kind 1); extensions are
    // lower-cased and a leading "." is dropped.
    void add_html_extensions(const std::vector<std::string>& extensions);

    // 1 and the kind when the lower-case extension is in the table, 0 otherwise.
    int lookup(std::string_view extension, int& kind) const;

    // Gives the extension (taken as it is) the kind, replacing any kind it had.
    void set_kind(const std::string& extension, int kind) { m_kinds[extension] = kind; }
    // Takes the extension (compared exactly) out; true when it was there.
    bool remove(const std::string& extension) { return m_kinds.erase(extension) > 0; }
    bool empty() const { return m_kinds.empty(); }
    // True when the text is one of the built-in extensions, compared exactly.
    static bool is_built_in(std::string_view extension);

private:
    std::unordered_map<std::string, int> m_kinds;
};
