#pragma once

// Finds what the directives and actions of a server page name: included files, error pages,
// tag libraries, forwarded and included pages and plug-in archives. The candidates go into
// the caller's set, which the caller resolves against the page afterwards.

#include <set>
#include <string>
#include <string_view>

class CJSPParser {
public:
    explicit CJSPParser(std::set<std::string>& candidates) : m_candidates(candidates) {}

    // Adds the candidates of a NUL-terminated page text to the bound set; a null text does
    // nothing. Self-closing actions ("<jsp:name ... />") and directives ("<%@ name ... %>")
    // are found by one linear scan, whatever the page's size and its unclosed tags; the
    // attribute expressions run on each tag alone. A failure on one tag is reported with the
    // page's address (pageAddress) and the parse goes on.
    void ParserBuffer(const char* text, std::string_view pageAddress = {});

private:
    std::set<std::string>& m_candidates;
};
