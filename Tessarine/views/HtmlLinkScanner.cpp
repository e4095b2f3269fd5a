#include "HtmlLinkScanner.h"

#include "VarloRunTime.h"

#include <boost/regex.hpp>

namespace {

// 1: a whole comment (shortest); 2: the attribute; 3: the link between quotes of either kind.
// The match ends at the closing quote, so the next search finds the line's next link.
constexpr const char* kLinkPattern = "(<!--.*?-->)|(href|src)(?: *[=\\(] *)[\"']([^'\"]+)[\"']";

}  // namespace

const char* CHtmlLinkScanner::Pattern()
{
    return kLinkPattern;
}

void CHtmlLinkScanner::Scan()
{
    m_matches.clear();
    if (m_text.empty())
        return;
    try {
        const boost::regex expression(kLinkPattern, boost::regex::perl | boost::regex::icase);
        const char* const begin = m_text.data();
        const char* const end = begin + m_text.size();
        for (boost::cregex_iterator match(begin, end, expression), none; match != none; ++match) {
            if ((*match)[1].matched)
                continue;
            const auto& link = (*match)[3];
            m_matches.push_back({(*match)[2].str(), static_cast<std::size_t>(link.first - begin), link.str()});
        }
    } catch (const std::exception&) {
        RuntimeError("Unknown exception thrown in parseUri()");
    }
}
