#pragma once

// Finds the URLs that the scripts of a page load or navigate to: the SRC of every SCRIPT
// element, and within script texts the strings given to href, location, src, hash, anchor,
// link, load and replace and the first argument of window.open. The parser is itself the
// ordered set of the URLs found, each once.

#include <set>
#include <string>
#include <string_view>

class TJavascriptParser : public std::set<std::string> {
public:
    // An empty set; a given text is parsed at once. pageAddress names the page in traces.
    explicit TJavascriptParser(const char* text = nullptr, std::string_view pageAddress = {});

    // Adds the URLs of a NUL-terminated text, emptying the set first when clear is set; a
    // null text does nothing. SCRIPT elements are found by one linear scan and the link
    // expressions run on each element alone, so a page of any size and with any number of
    // unclosed tags keeps every link of its whole elements. A failure on one element is
    // reported with the page's address and the parse goes on with the next one.
    void parseBuffer(const char* text, bool clear, std::string_view pageAddress = {});
    // The same for the text up to its first NUL byte, if any, adding to the set.
    void parseText(std::string_view text, std::string_view pageAddress = {});
};
