#include "AliasPageLogic.h"

std::vector<std::string> CAliasPageLogic::Lines() const
{
    std::vector<std::string> lines;
    for (const TAliasEntry& entry : m_record->aliases)
        lines.push_back(entry.reference + " - " + entry.alias);
    return lines;
}

bool CAliasPageLogic::Add()
{
    if (m_sReference.empty() || m_sAlias.empty())
        return false;
    m_record->aliases.push_back({m_sReference, m_sAlias});
    m_sReference.clear();
    m_sAlias.clear();
    return true;
}

// The fields take the entry's own texts rather than the line cut at " - ", so a location
// that holds " - " itself comes back whole.
bool CAliasPageLogic::Remove(int line)
{
    auto& aliases = m_record->aliases;
    if (line < 0 || line >= static_cast<int>(aliases.size()))
        return false;
    m_sReference = aliases[line].reference;
    m_sAlias = aliases[line].alias;
    aliases.erase(aliases.begin() + line);
    return true;
}
