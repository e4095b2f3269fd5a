/*
 * Searches a content text for the refresh expression and hands back its first group, trimmed;
 * without a match the caller's address stays untouched.
 */
#include "MetaRefresh.h"

#include <boost/regex.hpp>

namespace {

// Built during static initialisation: a bad expression stops the program at its start.
const boost::regex kRefresh(CMetaRefresh::kExpression, boost::regex::normal);

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

bool CMetaRefresh::address_of(std::string_view content, std::string& address)
{
    boost::match_results<std::string_view::const_iterator> match;
    if (!boost::regex_search(content.begin(), content.end(), match, kRefresh))
        return false;
    // Group 1 holds at least one character whenever the expression matches, so its first iterator
    // can be dereferenced.
    std::string_view found(&*match[1].first, static_cast<std::size_t>(match[1].length()));
    while (!found.empty() && IsWhite(found.front()))
        found.remove_prefix(1);
    while (!found.empty() && IsWhite(found.back()))
        found.remove_suffix(1);
    address.assign(found);
    // A quoted address of blanks alone still counts as found, with an empty result.
    return true;
}
