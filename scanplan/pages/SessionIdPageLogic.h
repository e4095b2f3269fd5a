#pragma once

// The logic of the "Session IDs" page: rules naming a session identifier in addresses, its
// delimiter and the path it applies to, kept in the record's joined text as
// name "|" delimiter "|" scope "||" per rule.

#include "StartupParameters.h"

#include <string>
#include <string_view>
#include <vector>

struct SSessionIdRule {
    std::string name;
    std::string delimiter;
    std::string scope;
    // Where the rule's text starts in the joined text and how long it is ("||" included).
    std::size_t offset = 0;
    std::size_t length = 0;
};

class CSessionIdPageLogic {
public:
    explicit CSessionIdPageLogic(TStartupParameters& record) : m_record(&record) {}

    // The rules of a joined text in order; a last rule without its "||" runs to the end.
    static std::vector<SSessionIdRule> ParseRules(std::string_view joined);

    // name + " - " + the delimiter's first character + " - " + scope per rule.
    std::vector<std::string> Lines() const;
    // Appends the rule of the three fields (the delimiter as typed) and empties the name;
    // false when any field is empty.
    bool Add();
    // Cuts that rule out of the joined text and puts its name, its delimiter's first
    // character and its scope into the fields; false when the line is out of range.
    bool Remove(int line);

    std::string m_sName;              // "&Name:"
    std::string m_sDelimiter = "=";   // "&Delimiter:"
    std::string m_sScope = "/";       // "Appl&y to:"

private:
    TStartupParameters* m_record;
};
