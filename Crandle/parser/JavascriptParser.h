#pragma once

// Finds the URLs that the scripts of a page load or navigate to: the SRC of every SCRIPT
// element, and within script texts the strings given to href, location, src, hash, anchor,
// link, load and replace and the first argument of window.open. The parser is itself the
// ordered set of the URLs found, each once.

#include <set>
#include <string>

class TJavascriptParser : public std::set<std::string> {
public:
    // An empty set; a given text is parsed at once.
    explicit TJavascriptParser(const char* text = nullptr);

    // Adds the URLs of a NUL-terminated text, emptying the set first when clear is set; a
    // null text does nothing. A failure is reported; what was added stays.
    void parseBuffer(const char* text, bool clear);
};
