/*
 * Edits session ID rules that live in the record as one joined string, with no separate list.
 * ParseRules splits that string anew for Lines and Remove, and notes where each rule lies so that
 * Remove can cut it out exactly. Add writes the same format at the end.
 */
#include "SessionIdPageLogic.h"

namespace {

std::string firstCharacter(const std::string& text)
{
    return text.substr(0, 1);
}

}  // namespace

std::vector<SSessionIdRule> CSessionIdPageLogic::ParseRules(std::string_view joined)
{
    std::vector<SSessionIdRule> rules;
    std::size_t start = 0;
    while (start < joined.size()) {
        const std::size_t end = joined.find("||", start);
        // For "sid|=|/||" end is 7 and next is 9, so text is "sid|=|/" and the length kept for
        // Remove is 9, with both closing bars.
        const std::size_t next = end == std::string_view::npos ? joined.size() : end + 2;
        const std::string_view text = joined.substr(start, (end == std::string_view::npos ? joined.size() : end) - start);
        SSessionIdRule rule;
        const std::size_t first = text.find('|');
        // Without a "|" first is npos and the whole text becomes the name, leaving delimiter and
        // scope empty.
        rule.name = std::string(text.substr(0, first));
        if (first != std::string_view::npos) {
            const std::size_t second = text.find('|', first + 1);
            rule.delimiter = std::string(text.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                                                 : second - first - 1));
            if (second != std::string_view::npos)
                rule.scope = std::string(text.substr(second + 1));
        }
        rule.offset = start;
        rule.length = next - start;
        rules.push_back(std::move(rule));
        start = next;
    }
    return rules;
}

std::vector<std::string> CSessionIdPageLogic::Lines() const
{
    std::vector<std::string> lines;
    for (const SSessionIdRule& rule : ParseRules(m_record->session_id))
        lines.push_back(rule.name + " - " + firstCharacter(rule.delimiter) + " - " + rule.scope);
    return lines;
}

bool CSessionIdPageLogic::Add()
{
    // An empty delimiter would put "||" inside the rule, where ParseRules would end it.
    if (m_sName.empty() || m_sDelimiter.empty() || m_sScope.empty())
        return false;
    m_record->session_id += m_sName + "|" + m_sDelimiter + "|" + m_sScope + "||";
    m_sName.clear();
    return true;
}

bool CSessionIdPageLogic::Remove(int line)
{
    const std::vector<SSessionIdRule> rules = ParseRules(m_record->session_id);
    if (line < 0 || line >= static_cast<int>(rules.size()))
        return false;
    const SSessionIdRule& rule = rules[line];
    m_sName = rule.name;
    m_sDelimiter = firstCharacter(rule.delimiter);
    m_sScope = rule.scope;
    // The offsets fit because the text has not changed since it was parsed above.
    m_record->session_id.erase(rule.offset, rule.length);
    return true;
}
