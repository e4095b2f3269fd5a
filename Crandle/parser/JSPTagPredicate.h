#pragma once

// The callback of the server-page parser: called once per directive ("<%@ name ... %>") or
// self-closing action ("<jsp:name ... />") found, it adds the values of the attributes that
// name a URL for that tag to the candidate set.

#include <map>
#include <set>
#include <string>
#include <string_view>

#include <boost/regex.hpp>

class JSPTagPredicate {
public:
    // Builds the tag table: tag name (case-sensitive) → attributes whose values are URLs.
    explicit JSPTagPredicate(std::set<std::string>& candidates);

    // One tag found: its whole text and its name (the directive's, or the action's with its
    // "jsp:" prefix). Exceptions go to the caller.
    void found(std::string_view tag, std::string_view name);

private:
    std::set<std::string>& m_candidates;
    std::map<std::string, std::set<std::string>> m_tagTable;
    std::map<std::string, boost::regex> m_attributeExpressions;  // compiled once per attribute name
};
