#include "PatternRuleCache.h"

std::shared_ptr<const boost::regex> CPatternRuleCache::expression_of(const std::string& target, bool caseSensitive)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    auto& slot = m_expressions[{target, caseSensitive}];
    if (!slot) {
        auto flags = boost::regex::extended & ~(boost::regex::no_bk_refs | boost::regex::no_escape_in_lists);
        if (!caseSensitive)
            flags |= boost::regex::icase;
        try {
            slot = std::make_shared<const boost::regex>(target, flags);
        } catch (...) {
            m_expressions.erase({target, caseSensitive});
            throw;
        }
    }
    return slot;
}
