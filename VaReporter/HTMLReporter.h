#pragma once

// The template report writer: makes HTML reports by filling template files with the data
// of the reporter's bound site. Its live use is the sentinel report (one template,
// "tplsentinel.htm", becomes one file with up to four problem tables, the executive summary,
// the site-property lines and the site tags); it also makes the older paged report set (a
// folder of an executive summary, a problems page, a site page and numbered pages per
// problem report, linked by Previous and Next).
//
// A writer lives for one report: built on a reporter (bound to an engine object) and an
// options record, both of which must outlive it. All work happens on one text in memory;
// each file is written once. Every text of the scanned site is escaped before it enters a
// template.

#include "HTMLReportTable.h"
#include "SiteTags.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCrandleClient;
class CError;
class CFile;
class CReporter;
class CSiteSummaryList;
struct HTMLReportOptions;

class CHTMLReporter {
public:
    // The problem reports, in the order of their switches and links.
    enum Report : int {
        kBrokenLinks = 0,
        kPagesWithBrokenLinks,
        kSlowPages,
        kFailedVettics,
        kMovedPages,
        kOrphanFiles,
        kFilesWithViruses,
        kReportCount
    };
    // What the writer knows of a report: its file, the caption of its link, its HTML report
    // type and, for the paged set, its template, its table head and foot blocks and its
    // message when it has no rows.
    struct ReportFacts {
        const char* fileName;
        const char* caption;
        int reportType;
        const char* templateName;
        const char* headOpen;
        const char* headClose;
        const char* footOpen;
        const char* footClose;
        const char* noRows;
    };
    static const ReportFacts kReports[kReportCount];
    // The mode of a writer while it makes the sentinel report.
    static constexpr int kSentinelMode = 2;

    // Built on a reporter and its options and set up at once; without either the writer
    // stays empty and makes nothing.
    CHTMLReporter(CReporter* owner, const HTMLReportOptions* options);
    ~CHTMLReporter();
    CHTMLReporter(const CHTMLReporter&) = delete;
    CHTMLReporter& operator=(const CHTMLReporter&) = delete;

    // Takes the site, its property lines, folders, links, switches and counters anew.
    void Init();
    // A final "/" or "\" is dropped.
    void SetReportFolder(std::string_view folder);
    // Stores the switch of a report and makes its link (empty when off).
    void SetReportSwitch(Report report, int on);

    // Fills "tplsentinel.htm" of the templates folder (the shipped one when empty) into the
    // target file, whose folders are made first. 1 when the file was written, else 0.
    int GenerateSentinelReport(const std::string& templatesFolder, const std::string& target,
                               const std::string& imagesAddress);
    // Selects the report on the owner and fills section with its table, then inserts it into
    // document at position; the last row count. A report that cannot be selected, counted
    // or enumerated leaves the section out.
    int DoReport(int reportType, int sortField, int filterField, const std::string& filterText, int flag,
                 const std::string& noRowsMessage, std::string& document, std::string& section, std::size_t position,
                 CError& status);
    // With text empty (the paged set) they read their own template and write their own file
    // ("summary.htm", "sitestats.htm"); otherwise they work on text in place.
    void GenerateExecutiveSummary(CError& status, std::string& text, bool replaceTags);
    void GenerateSiteSummary(CError& status, std::string& text, bool replaceTags);
    // The site-property lines: a copy of the "<SPECIAL>" block per heading, caption or list
    // line, of the "<REPEAT>" block per data line.
    void DoSiteRepeat(std::string& text, CError& status);
    // The whole file into text; false (text unchanged) when it cannot be read.
    static bool ReadTemplate(const std::string& path, std::string& text);
    // Writes the text as the named file of the report folder, created or truncated; raises
    // the framework's file exception when that fails.
    void WriteReportFile(std::string_view text, std::string_view name) const;

    // The count the sentinel report hands back: pages with broken links or anchors.
    int PagesWithBrokenLinks() const { return m_values.counters.pagesWithBrokenLinks; }
    int Mode() const { return m_values.mode; }

    // ---- the paged report set (HTMLReporterPages.cpp) ----

    // Writes the set into the report folder after removing an older one; the path of its
    // main page "summary.htm", also in mainPage. pages, when given, receives exactly the
    // paths of "summary.htm", "problem.htm" and "sitestats.htm".
    std::string GenerateReports(std::string& mainPage, std::vector<std::string>* pages = nullptr);
    // Copy the header image and the site-property images into the report folder's "images".
    void DumpImages() const;
    void DumpSiteReportImages() const;
    // The pages of one report of types 39 to 44 (and the virus report, which the set skips).
    void GenerateReportPages(Report report, CError& status);
    void GenerateProblemsPage(CError& status);
    // Removes the "images" folder of folder (the report folder when empty) with its files.
    void RemoveImages(std::string_view folder = {}) const;
    // The file name without its last four characters (".htm").
    static std::string ReportBaseName(std::string_view fileName);
    // The href of a page address in a report page.
    static std::string CreateHTMLText(std::string_view address);
    // A path shortened to width characters by replacing leading folders with "...".
    static std::string ShortenPath(std::string_view text, std::size_t width);

private:
    struct PageFile;

    void TakeCreationTime();
    bool& SwitchOf(Report report);
    std::string& LinkOf(Report report);
    std::string TemplatePath(std::string_view name) const;
    std::string ReportPath(std::string_view name) const;
    // Cuts out the six conditional sections and puts back those whose report is switched on.
    void KeepSwitchedSections(std::string& text);
    void ReplaceTags(std::string& text, CError& status) const;
    static void WriteWholeFile(const std::string& path, std::string_view text);

    void RemoveOldReports() const;
    void WriteReportPages(Report report, std::string& templ, CError& status);
    void CreateMainHeaderAndFooter(std::string& templ, std::string& head, std::string& foot, CError& status) const;
    void WriteTableValues(PageFile& pages, std::string& templ);
    std::string PageCell(const std::string& text, std::size_t column, const std::string& cellTemplate) const;

    CReporter* m_pOwner = nullptr;
    std::unique_ptr<CCrandleClient> m_pSite;
    std::unique_ptr<CSiteSummaryList> m_pPropertyList;
    const HTMLReportOptions* m_pOptions = nullptr;
    std::string m_sReportFolder;
    std::string m_sTemplatesFolder;
    // The site string, the links, switches and counters, the images address and the mode.
    SiteTagValues m_values;
    int m_nLastRowCount = 0;
    int m_nProblemsPerPage = 0;
    // The report tables of one run (their path column is kept from one to the next).
    std::unique_ptr<CHTMLReportTable> m_pTable;
};
