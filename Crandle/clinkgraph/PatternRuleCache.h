#pragma once

// The compiled regular expressions of pattern page rules. A rule's target is compiled the
// first time a page needs it, once for each case mode, and shared by every crawl worker
// after that; a bad expression raises boost::regex_error each time it is asked for.

#include <boost/regex.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class CPatternRuleCache {
public:
    // The expression of target: groups, "|", "*", "+", "?", back-references and escapes
    // inside brackets; no repeat counts ("{2}" is literal text) and no character-class names
    // inside brackets. Ignores case unless caseSensitive.
    std::shared_ptr<const boost::regex> expression_of(const std::string& target, bool caseSensitive);

private:
    std::mutex m_mutex;
    std::map<std::pair<std::string, bool>, std::shared_ptr<const boost::regex>> m_expressions;
};
