/*
 * Holds the table in an optional, so a table not yet built and one emptied by removals are the
 * same state, which look-up and removal test first.
 */
#include "ScanExtensionTable.h"

#include "ElementKinds.h"

#include <algorithm>
#include <cctype>

void CScanExtensionTable::build_extension_table(const std::vector<std::string>* htmlExtensions)
{
    m_table.emplace();
    if (!htmlExtensions)
        return;
    for (const std::string& extension : *htmlExtensions) {
        if (CExtensionTable::is_built_in(extension))
            continue;
        std::string lower = extension;
        // The lambda takes unsigned char because std::tolower is undefined for negative values
        // other than EOF, which a plain char may give.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        m_table->set_kind(lower, kElementHtml);
    }
}

int CScanExtensionTable::ExtensionTable_Lookup(std::string_view extension, int& kind) const
{
    return m_table ? m_table->lookup(extension, kind) : 0;
}

void CScanExtensionTable::remove_extension(const std::string& extension)
{
    if (m_table && m_table->remove(extension) && m_table->empty())
        m_table.reset();
}
