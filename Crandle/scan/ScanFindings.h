#pragma once

// What a finished (or stopped) scan found, read from the site graph: the pages and other
// files, broken links with the pages that link to them, broken anchors, orphans,
// redirects, the links robots.txt kept out of the scan and the external links. Every list
// is sorted. Addresses are views of the URL texts in the graph the findings were read
// from: they are valid while that graph lives and its nodes keep their addresses.

#include "ShownText.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CSiteManager;

struct ScanFindings {
    using Address = std::string_view;
    struct BrokenLink {
        Address url;
        int status = 0;  // the HTTP status of the last request; 0 when there was no answer
        std::string reason;  // why the link is broken, for the user
        std::vector<Address> sources;
        // Links into the missing page with a fragment ("page#name"), by their page; listed
        // here rather than as broken anchors of a page that does not exist.
        std::vector<std::string> anchors;
        bool operator==(const BrokenLink&) const = default;
    };
    struct BrokenAnchor {
        Address source;      // the page with the link
        std::string link;    // the link, "page#anchor"
        bool operator==(const BrokenAnchor&) const = default;
    };
    struct Redirect {
        Address from;
        std::string to;  // the target's address, or the alias's own text when it has no node
        bool operator==(const Redirect&) const = default;
    };

    std::vector<Address> pages;  // valid internal pages
    std::vector<Address> files;  // other valid internal files (images and the like)
    std::vector<BrokenLink> brokenLinks;
    std::vector<BrokenAnchor> brokenAnchors;  // one per link the graph holds
    std::vector<Address> orphans;
    // Orphans can be known only where the scan sees every file of the site (a local
    // folder); over the network the list stays empty and the report says so.
    bool orphansKnown = true;
    std::vector<Redirect> redirects;
    std::vector<Address> excluded;   // kept out by robots.txt
    std::vector<Address> externals;  // links that leave the site
    std::vector<Address> otherSchemes;  // links of schemes the scan does not follow (irc:, tel:)
    // Pages that were fetched and still deserve a word (cut at the read limit): (address,
    // warning).
    std::vector<std::pair<std::string, std::string>> warnings;
    std::size_t notChecked = 0;          // links the scan did not get to (stopped, level limit)
    // The start page when it could not be fetched (never fetched, or broken), with why;
    // empty when it was fetched.
    std::string unreachableStart;
    std::string unreachableReason;

    // Findings read where no list of nodes can be had (the engine server's answers over the
    // bus): the lists stay empty, the report says why with this text and marks each list's
    // section, and the totals give the counts below, "not known" where they are -1.
    std::string listsMissing;
    struct Counts {
        long brokenLinks = -1;
        long externals = -1;
    } counts;
};

// "[404] not found", "[404]" or "time-out: ...": the status of the answer, if any, and why.
std::string StatusAndReasonText(int status, const std::string& reason);

// Reads the findings from the manager's graph, in one walk of its nodes; the crawl must not
// be running. The addresses point into the graph (see above).
ScanFindings CollectScanFindings(CSiteManager& manager);

// The plain-text report: the problems (broken links with their reasons, broken anchors,
// orphans, redirects, exclusions) and the totals first, then the pages and files found.
// outcome says how the scan ended ("completed", "stopped", ...). The text is written to out in
// pieces of about 64 KiB.
void PrintScanReport(std::ostream& out, const ScanFindings& findings, const std::string& startPage,
                     const std::string& outcome);
