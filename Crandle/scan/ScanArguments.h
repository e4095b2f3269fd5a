#pragma once

// The command line of varlo-scan: the target (a start URL, a local folder or file, or a
// .spln parameter file) and the switches that change the scan.

#include <optional>
#include <string>
#include <vector>

struct ScanArguments {
    std::string target;
    std::optional<int> workers;  // 1 to 9; the parameter file's or 4 when not given
    std::optional<int> level;    // deepest level to crawl; -1 for no limit
    bool noRobots = false;       // robots.txt rules are not honoured
    bool externals = false;      // external links are checked
    bool quiet = false;          // no progress line on stderr
    std::string saveMap;         // site-map file the finished (or stopped) scan is stored in
    std::string loadMap;         // site-map file whose report is printed, without a scan
    bool rescan = false;         // with loadMap: bring the stored map up to date first
    std::vector<std::string> compare;  // baseline and compared site-map files
    std::string reportDir;       // with compare: the folder of the comparison reports
    std::string templateDir;     // with compare or report: the folder of the report templates
    std::string htmlReportDir;   // the folder of the HTML report set of the scanned or loaded map
    std::string siteRoot;        // with a local page or folder: the site's root folder, above the start
    bool help = false;           // --help or -h: show the usage and scan nothing
    bool serverEngine = false;   // --engine=server: the engine server on the session bus scans
};

// Reads the arguments after the program name; false with a message for a missing target
// (none is taken with --load-map), an unknown switch or a value that is missing or out of
// range. With --help or -h the rest is not checked and no target is needed.
bool ParseScanArguments(const std::vector<std::string>& args, ScanArguments& parsed, std::string& message);

// The usage text of the program.
std::string ScanUsageText();
