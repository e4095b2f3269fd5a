#pragma once

// The callback of the server-page parser: called once per directive ("<%@ name ... %>") or
// self-closing action ("<jsp:name ... />") found, it adds the values of the attributes that
// name a URL for that tag to the candidate set.

#include <map>
#include <set>
#include <string>

#include <boost/regex.hpp>

class JSPTagPredicate {
public:
    // Builds the tag table: tag name (case-sensitive) → attributes whose values are URLs.
    explicit JSPTagPredicate(std::set<std::string>& candidates);

    // Always asks for the next match.
    bool operator()(const boost::match_results<const char*>& match);

private:
    std::set<std::string>& m_candidates;
    std::map<std::string, std::set<std::string>> m_tagTable;
};
