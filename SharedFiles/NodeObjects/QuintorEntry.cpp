/*
 * Adds path and method pairs to an entry after a linear search, which keeps insertion order and
 * refuses repeats.
 */
#include "QuintorEntry.h"

#include <algorithm>

bool TQuintorEntry::AddPath(const std::string& path, const std::string& method)
{
    const bool present = std::any_of(m_paths.begin(), m_paths.end(), [&](const TQuintorPath& p) {
        return p.path == path && p.method == method;
    });
    if (present)
        return false;
    m_paths.push_back({path, method});
    return true;
}
