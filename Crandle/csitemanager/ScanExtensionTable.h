#pragma once

// The extension table of one scan: it gives an element kind to a file-name extension. It is
// empty until the engine builds it when a scan starts, from the built-in extensions and the
// extra HTML extensions of the scan parameters. CSiteManager::build_extension_table and
// CSiteManager::ExtensionTable_Lookup forward here.

#include "ExtensionTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CScanExtensionTable {
public:
    CScanExtensionTable() = default;

    // Fills the table with the built-in extensions, then gives each extra extension (the
    // parameters' HTML_extensions, or none) kind 1, a page: one that equals a built-in
    // extension exactly is skipped, any other is lower-cased first and then replaces the
    // kind that text had (so "GIF" makes gif files pages, while "gif" changes nothing).
    // Every build starts from an empty table.
    void build_extension_table(const std::vector<std::string>* htmlExtensions);

    // 1 and the kind when the extension is in the table (compared exactly, so "HTM" is not
    // "htm"); 0 when it is not or the table has not been built.
    int ExtensionTable_Lookup(std::string_view extension, int& kind) const;

    // Takes the extension (compared exactly) out of the table; the table goes when its last
    // entry does, and a later look-up finds nothing until the next build.
    void remove_extension(const std::string& extension);

private:
    std::optional<CExtensionTable> m_table;
};
