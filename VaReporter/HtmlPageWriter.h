#pragma once

// The pages of one HTML report run: each page kind's style sheet from the templates folder,
// its parameters and its output file(s) in the report folder, transformed by the run's
// transformer from the XML the run has just loaded into it. A paged report gets one file
// per page of problems (broken.html, broken2.html, ...), each a transform of the whole XML
// with its own "page_number"; the style sheet picks the rows of its page.

#include "HTMLReportOptions.h"

#include <string>
#include <vector>

struct IPomvira;

// The row counts the summary and problems pages show (0 when the run did not dump the
// report, -1 when counting failed).
struct HtmlRowCounts {
    int orphans = 0;
    int movedPages = 0;
    int slowPages = 0;
};

// The six problem reports a run splits into pages.
enum class HtmlPagedReport { BrokenLinks, PagesWithBrokenLinks, Vettics, Orphans, PermanentlyMoved, SlowPages };

class CHtmlPageWriter {
public:
    // rootFile is the summary's file name (no folder).
    CHtmlPageWriter(IPomvira& transformer, const HTMLReportOptions& options, std::string rootFile);

    void WriteSummary(const HtmlRowCounts& counts);
    void WriteProblems(const HtmlRowCounts& counts);
    void WriteSiteStats();
    // The report's pages for rowCount rows (-1 when the count failed).
    void WritePaged(HtmlPagedReport report, int rowCount);

    int pagesWritten() const { return m_pagesWritten; }
    bool rootWritten() const { return m_rootWritten; }

    // The problems a page holds: the options' number, or 50 when that is below 1 (the
    // dialog refuses such a value; a profile or parameter file can still hold one).
    static int ProblemsPerPage(const HTMLReportOptions& options);
    // Pages for rowCount rows: one when there is none (or the count failed).
    static int PageCount(int rowCount, int problemsPerPage);
    // The path of page p of a report whose first page is basePath: p's digits before the
    // path's last "." from the second page on (unchanged when it has none).
    static std::string NumberedPagePath(const std::string& basePath, int page);
    // The first page's file name of each paged report, in the order of HtmlPagedReport.
    static const std::vector<std::string>& PagedFileNames();
    // True for a file name the run writes with this root file name: the root file,
    // problems.html, sitestats.html and every page of the six paged reports.
    static bool IsOwnPageName(const std::string& fileName, const std::string& rootFile);

private:
    // Loads the page kind's style sheet; false when it cannot (the transformer has logged
    // why).
    bool LoadSheet(const char* sheet);
    void SetInt(const char* name, int value);
    void SetText(const char* name, const std::string& value);
    void SetCountsAndSwitches(const HtmlRowCounts& counts);
    void SetSwitches();
    void SetTime();
    bool Transform(const std::string& path);
    std::string OutputPath(const std::string& fileName) const;

    IPomvira& m_transformer;
    const HTMLReportOptions& m_options;
    std::string m_rootFile;
    int m_pagesWritten = 0;
    bool m_rootWritten = false;
};
