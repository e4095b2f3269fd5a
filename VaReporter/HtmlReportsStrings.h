#pragma once

// The texts of the HTML Reports dialog by number (the reporter's string table).

#include <string>

enum HtmlReportsStringId : unsigned {
    IDS_HTML_BROWSE_PROMPT = 11160,
    IDS_HTML_PROBLEMS_PER_PAGE = 11390,
    IDS_HTML_NO_FOLDER = 11411,
    IDS_HTML_INVALID_PATH = 11412,
    IDS_HTML_CANNOT_CREATE_FOLDER = 11413,
};

std::string HtmlReportsText(HtmlReportsStringId id);
