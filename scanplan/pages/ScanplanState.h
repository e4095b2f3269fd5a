#pragma once

// What the scan-parameter sheet and its pages share while the sheet is open: the parameter
// record that every page edits in place, the local-scan flag that decides the page set, the
// caller's flags word and the sheet's own values that travel in the envelope beside the
// record (the Reports and Recovery pages edit those).

#include "StartupParameters.h"

#include <string>

// The caller's flags word (nWathParams).
enum ScanplanFlags : int {
    kHideShowAtStartup = 0x01,
    kHideStart = 0x02,
    kOtherApplicationName = 0x04,
    kUrlReadOnly = 0x08,
    kOpenRuleRelative = 0x10,
    kOpenRuleGlobal = 0x20,
    kOpenPageTen = 0x80,
    kShowCustomRules = 0x100,
};

struct CScanplanState {
    // The application name the pages put into their messages and file filters.
    static constexpr const char* kApplicationName = "VARLO Tessarine";
    static constexpr const char* kOtherApplicationName = "Morvane Hollisk";

    TStartupParameters record;
    // True while the parameters describe a local scan (a start file on disk).
    bool localScan = false;
    int flags = 0;
    // A page's path relative to the site root (the rule page's path under flag 0x10).
    std::string selectedPage;
    std::string applicationName = kApplicationName;

    // The envelope's SPLN values beside the record.
    int doReport = 0;
    std::string reportName;
    int doSaveMap = 0;
    std::string siteMap;

    bool HasFlag(int flag) const { return (flags & flag) != 0; }
};
