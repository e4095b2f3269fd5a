#pragma once

// The site page of the server check without its window: the web addresses it offers from the
// desktop program's history, the source a stored site text stands for, and the save that
// normalises the typed address.

#include "WizardMessage.h"

#include <string>
#include <vector>

class EventSitePageLogic {
public:
    enum Source { kNoSource, kWebAddress, kLocalSite, kSavedSiteMap, kNoCopy };

    // The desktop program's remembered addresses ("History-0" to "History-19", or the
    // statistics history "StatsHistory-N") of its profile's Settings section: up to the
    // first missing value, empty ones skipped.
    static std::vector<std::string> ReadHistory(bool statistics = false);
    // The history's web addresses, in history order.
    static std::vector<std::string> OfferedAddresses(const std::vector<std::string>& history);
    static Source SourceOf(const std::string& site);
    // The address box's entry that begins with the site text, or the text itself.
    static std::string ShownAddress(const std::string& site, const std::vector<std::string>& offered);

    // Takes the typed address into site: refused when empty; scheme and host lower-cased
    // (the path keeps its case), backslashes made '/', "http://" put before any text that
    // is not a web address.
    static WizardRefusal Save(const std::string& typed, std::string& site);
    // Takes the typed log location (a web or FTP address, or a folder) into location, trimmed
    // of blanks: refused when empty.
    static WizardRefusal SaveLogLocation(const std::string& typed, std::string& location);
};
