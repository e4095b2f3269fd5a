#pragma once

// The texts of the properties sheet of one item of the site map (a page, file, folder or
// external link), computed from the engine's properties record without a window toolkit.

#include "ViewRecords.h"

#include <array>
#include <string>

// The sheet's texts by number: 1 the caption, 107 the name of an external site, 109 of a
// folder's default document, 111 the label of a folder's contents, 113/114/116 the reasons
// a server could not be reached, 117 "not available", 119 a size, 121/123/124 download
// times, 126 a folder's contents.
std::string PropertiesText(unsigned id);

struct FilePropertiesTexts {
    // General page.
    int image = 0;             // index in the kind images (link-state images for external items)
    std::string location;      // the folder part of the item's address
    std::string name;          // the item's name
    std::string kind;          // the description of the item's kind
    std::string size;          // a file's length, a folder's size
    std::string contents;      // a file's total size, a folder's files and subfolders
    std::string contentsLabel; // "" keeps the page's own label; a folder's label
    std::string returnCode;    // the HTTP result or why there was none
    std::string downloadTime;  // at 28.8 kbit/s
    std::string redirection;
    std::string created;
    std::string modified;
    bool folderLayout = false;       // the rows of a file's result, time and redirection hide
    bool attributesEnabled = false;  // only for reachable items of a local-folder site
    std::array<bool, 4> attributes {};  // read-only, hidden, system, folder bits of a local file
    // HTML page (none for kind 20).
    bool hasHtmlPage = true;
    std::string inbound, outbound, external;
    std::string author, generator, metaData;
};

// itemText is the item's address: for a folder its own URL without the final slash, else the
// page's path form. homePageType is the site's kind (2 a local folder).
FilePropertiesTexts MakeFilePropertiesTexts(const tagFileProperties& record, const std::string& itemText,
                                            int homePageType);

// The download time at 28.8 kbit/s of seconds as the sheet shows it.
std::string DownloadTimeText(double seconds);
// A date of the record (seconds since 1970, UTC) as local date and time; "not available"
// for 0 and for a value the calendar cannot show.
std::string PropertiesDateText(std::int64_t seconds);
