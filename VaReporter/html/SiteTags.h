#pragma once

// The single tags of the template reports that become site and product values: the maker
// tag "<VARLOWEBSITE>" and the site tags ("<DOCUMENT_TITLE>", "<NUMBROKENLINKS>", the
// report links, counts and percentages ...). The template writer keeps the values of one
// run in a SiteTagValues record and replaces the tags of its document in one pass.

#include "DateText.h"

#include <string>
#include <vector>

class CError;
struct TemplateTagValue;

// The writer's switches of the seven reports.
struct TemplateReportSwitches {
    bool brokenLinks = false;
    bool pagesWithBrokenLinks = false;
    bool slowPages = false;
    bool failedVettics = false;
    bool permanentlyMoved = false;
    bool orphanFiles = false;
    bool viruses = false;
};

// The writer's report links (HTML made by CTemplateText::MakeLink); a report whose switch
// is off has an empty link.
struct TemplateReportLinks {
    std::string brokenLinks;
    std::string pagesWithBrokenLinks;
    std::string slowPages;
    std::string failedVettics;
    std::string permanentlyMoved;
    std::string orphanFiles;
    std::string viruses;
    std::string problemReports;
    std::string siteProperties;
    std::string executiveSummary;
    std::string scanDetails;
};

// The writer's counters and the bases of their percentages.
struct TemplateReportCounters {
    int totalVettics = 0;
    int failedVettics = 0;
    int totalGlobalVettics = 0;
    int failedGlobalVettics = 0;
    int pagesWithFailedGlobalVettics = 0;
    int slowPages = 0;
    int brokenLinks = 0;
    int orphanFiles = 0;
    int pagesWithBrokenLinks = 0;
    int filesWithViruses = 0;
    int movedPages = 0;
    int pagesBaseOfSlowPages = 0;
    int linksBaseOfBrokenLinks = 0;
    int filesBaseOfOrphans = 0;
    int filesBaseOfViruses = 0;
    int linksBaseOfMovedPages = 0;
    int pagesBaseOfPagesWithBrokenLinks = 0;
};

// Everything the site tags are made from.
struct SiteTagValues {
    std::string siteString;     // the site manager's site string, as text (escaped here)
    std::string siteLink;       // HTML: a link to the site, its caption escaped
    std::string authorText;     // always empty
    std::string endTime;        // the scan's end date and time as text
    DateTimeValue created;      // when the writer was built
    std::string imagesAddress;  // prefix of image references; may be empty
    TemplateReportSwitches switches;
    TemplateReportLinks links;
    TemplateReportCounters counters;
    bool scanForViruses = false;  // the scan parameters' virus switch
    int slowThreshold = 0;        // the scan parameters' slow-download threshold
    int mode = 0;                 // 2 while the sentinel report is made
};

// Every "<VARLOWEBSITE>" becomes a link to the maker's web address, which is also its
// text. The status ends good (code 82).
void ReplaceVARLOTags(std::string& document, CError& status);
// The site tags of the document replaced, in one pass (values are not searched again);
// tags that are absent are no error. The status ends good (code 82).
void ReplaceSiteTags(std::string& document, const SiteTagValues& values, CError& status);
// The table ReplaceSiteTags works from, in the order of its tags.
std::vector<TemplateTagValue> SiteTagTable(const SiteTagValues& values);
