#pragma once

// What a finished (or stopped) scan found, read from the site graph: the pages and other
// files, broken links with the pages that link to them, broken anchors, orphans,
// redirects, the links robots.txt kept out of the scan and the external links. Every list
// is sorted; addresses are the URL texts of the graph.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

class CSiteManager;

struct ScanFindings {
    struct BrokenLink {
        std::string url;
        int status = 0;  // the HTTP status of the last request; 0 when there was no answer
        std::vector<std::string> sources;
        bool operator==(const BrokenLink&) const = default;
    };
    struct BrokenAnchor {
        std::string source;  // the page with the link
        std::string link;    // the link, "page#anchor"
        bool operator==(const BrokenAnchor&) const = default;
    };
    struct Redirect {
        std::string from;
        std::string to;
        bool operator==(const Redirect&) const = default;
    };

    std::vector<std::string> pages;  // valid internal pages
    std::vector<std::string> files;  // other valid internal files (images and the like)
    std::vector<BrokenLink> brokenLinks;
    std::vector<BrokenAnchor> brokenAnchors;
    std::vector<std::string> orphans;
    std::vector<Redirect> redirects;
    std::vector<std::string> excluded;   // kept out by robots.txt
    std::vector<std::string> externals;  // links that leave the site
    std::size_t notChecked = 0;          // links the scan did not get to (stopped, level limit)
    // The start page when the scan ended without fetching it (its server refused or could not
    // be found while other workers were idle); empty otherwise.
    std::string unfetchedStart;
};

// Reads the findings from the manager's graph; the crawl must not be running.
ScanFindings CollectScanFindings(CSiteManager& manager);

// The plain-text report: one section per list, then the totals. outcome says how the scan
// ended ("completed", "stopped", ...).
void PrintScanReport(std::ostream& out, const ScanFindings& findings, const std::string& startPage,
                     const std::string& outcome);
