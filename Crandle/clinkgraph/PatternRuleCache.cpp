#include "PatternRuleCache.h"

namespace {

// The rule syntax in the library's Perl-like grammar (without its extensions): outside
// brackets, braces are literal characters, since rules have no repeat counts; inside
// brackets a backslash escapes the next character and "[" is a literal character, since
// rules have no character-class names ("[[:digit:]]" is a set of "[", ":", "d" ... followed
// by "]"). Everything else (groups, "|", "*", "+", "?", back-references) reads as it is.
std::string RuleSyntax(const std::string& target)
{
    std::string out;
    out.reserve(target.size() + 8);
    bool inList = false;
    for (std::size_t i = 0; i < target.size(); ++i) {
        const char c = target[i];
        if (c == '\\' && i + 1 < target.size()) {
            out += c;
            out += target[++i];
            continue;
        }
        if (!inList) {
            if (c == '{' || c == '}') {
                out += '\\';
                out += c;
                continue;
            }
            out += c;
            if (c == '[') {
                inList = true;
                // A "^" and then a "]" right after the opening bracket belong to the set.
                if (i + 1 < target.size() && target[i + 1] == '^')
                    out += target[++i];
                if (i + 1 < target.size() && target[i + 1] == ']')
                    out += target[++i];
            }
            continue;
        }
        if (c == '[') {
            out += "\\[";
            continue;
        }
        out += c;
        if (c == ']')
            inList = false;
    }
    return out;
}

}  // namespace

std::shared_ptr<const boost::regex> CPatternRuleCache::expression_of(const std::string& target, bool caseSensitive)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    auto& slot = m_expressions[{target, caseSensitive}];
    if (!slot) {
        auto flags = boost::regex::extended & ~(boost::regex::no_bk_refs | boost::regex::no_escape_in_lists);
        if (!caseSensitive)
            flags |= boost::regex::icase;
        try {
            slot = std::make_shared<const boost::regex>(RuleSyntax(target), flags);
        } catch (...) {
            m_expressions.erase({target, caseSensitive});
            throw;
        }
    }
    return slot;
}
