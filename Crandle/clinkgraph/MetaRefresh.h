#pragma once

// The address of a META refresh: "5; URL='next.htm'" names next.htm. The expression is
// compiled once, when the program starts, and shared by every crawl worker.

#include <string>
#include <string_view>

class CMetaRefresh {
public:
    // The expression's text (case-sensitive, the regular-expression library's normal
    // syntax); group 1 is the address.
    static constexpr const char* kExpression = "[0-9]+;[ \\t]*[uU][rR][lL] *= *['\"]?([^'\">]+)";

    // The refresh address of a META content with white space cut at both ends; false when
    // the content names none.
    static bool address_of(std::string_view content, std::string& address);
};
