#pragma once

// The links of a page's source for the source editor: every href or src attribute with a
// quoted, non-empty value outside HTML comments, with where its value begins (a byte offset
// into the text), in text order. Comments may span lines; a line may hold many links.

#include <cstddef>
#include <string>
#include <vector>

struct LinkMatch {
    std::string attribute;  // "href" or "src" in the letter case of the text
    std::size_t position = 0;
    std::string link;
    bool operator==(const LinkMatch&) const = default;
};

class CHtmlLinkScanner {
public:
    // The text must stay alive and unchanged while the scanner is used.
    explicit CHtmlLinkScanner(const std::string& text) : m_text(text) {}
    // Fills Matches() anew. A failure of the expression library is traced; the links found
    // before it stay.
    void Scan();
    const std::vector<LinkMatch>& Matches() const { return m_matches; }

    // The expression (two quote characters in it).
    static const char* Pattern();

private:
    const std::string& m_text;
    std::vector<LinkMatch> m_matches;
};
