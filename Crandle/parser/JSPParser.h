#pragma once

// Finds what the directives and actions of a server page name: included files, error pages,
// tag libraries, forwarded and included pages and plug-in archives. The candidates go into
// the caller's set, which the caller resolves against the page afterwards.

#include <set>
#include <string>

class CJSPParser {
public:
    explicit CJSPParser(std::set<std::string>& candidates) : m_candidates(candidates) {}

    // Adds the candidates of a NUL-terminated page text to the bound set; a null text does
    // nothing. A failure ends the parse with a warning; what was added stays.
    void ParserBuffer(const char* text);

private:
    std::set<std::string>& m_candidates;
};
