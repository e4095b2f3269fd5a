// The paged template report set: an executive summary, a problems page, a site statistics
// page and, for each report switched on, numbered pages of a fixed number of rows linked by
// Previous and Next, all in the report folder.

#include "HTMLReporter.h"

#include "HTMLReportOptions.h"
#include "Reporter.h"

#include "Error.h"
#include "PathHelpers.h"
#include "RuntimeScope.h"
#include "TemplateText.h"
#include "UndoFolders.h"
#include "UrlText.h"
#include "VarloRunTime.h"
#include "framework/File.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Used twice per cell: the path is shortened towards this many characters, and what is still
// longer gets its line breaks at the same width.
constexpr std::size_t kCellWidth = 55;
// Rows per page when the options give none.
constexpr int kDefaultRowsPerPage = 50;
// The images are numbered from 0, so the names run from sitepropimage0.gif to sitepropimage14.gif.
constexpr int kSitePropertyImages = 15;
// Rows asked of the engine per call. It is independent of the page size: at 50 rows per page one
// full batch fills four pages.
constexpr int kRowBatch = 200;

// The reports of the set in the order they are written.
constexpr CHTMLReporter::Report kPagedOrder[] = {
    CHTMLReporter::kBrokenLinks,   CHTMLReporter::kSlowPages,  CHTMLReporter::kPagesWithBrokenLinks,
    CHTMLReporter::kFailedVettics, CHTMLReporter::kMovedPages, CHTMLReporter::kOrphanFiles,
};

// Replaces an existing target. The error code form of the copy reports a missing or locked file
// without throwing, so a failed image costs a trace line and the report goes on.
void CopyOver(const std::string& from, const std::string& to)
{
    std::error_code failure;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, failure);
    if (failure)
        RuntimeTrace(crGeneral3, "Image %s not copied: %s", from.c_str(), failure.message().c_str());
}

// The site string without its last character when that is "/" or "\".
std::string WithoutFinalSlash(std::string text)
{
    // The empty test must come first, because back() on an empty string is undefined. One
    // character goes at most: "a//" becomes "a/".
    if (!text.empty() && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return text;
}

}  // namespace

// Runs the steps in a fixed order: old files out, images in, report pages, then the three single
// pages. Without an owner it returns an empty path and leaves pages untouched.
std::string CHTMLReporter::GenerateReports(std::string& mainPage, std::vector<std::string>* pages)
{
    CRuntimeScope scope(crGeneral2, "CHTMLReporter::GenerateReports");
    mainPage.clear();
    if (!m_pOwner)
        return mainPage;
    CError status;
    status.clear();
    TakeCreationTime();
    {
        // Must precede the writing. If the last run made five pages of a report and this one makes
        // two, pages three to five would otherwise stay in the folder.
        CRuntimeScope cleanup(crGeneral2, "Old Standard reports cleanup");
        RemoveOldReports();
    }
    {
        CRuntimeScope images(crGeneral2, "Image dump");
        DumpImages();
        DumpSiteReportImages();
    }
    {
        // The reports come before the summary and problems pages because GenerateReportPages
        // stores row counts that the tags of those pages use.
        CRuntimeScope reports(crGeneral2, "Multiple page reports");
        bool first = true;
        for (const Report report : kPagedOrder) {
            // WriteReportPages clears the status when it starts, so an earlier failure has to be
            // tested here, before the next report could wipe it out. Once one report has failed,
            // the remaining ones are skipped.
            if (!SwitchOf(report) || (!first && !status.is_ok()))
                continue;
            first = false;
            GenerateReportPages(report, status);
        }
    }
    // The empty text tells the two generators below to read their own template and write their own
    // file.
    std::string text;
    if (status.is_ok())
        GenerateExecutiveSummary(status, text, true);
    if (status.is_ok())
        GenerateProblemsPage(status);
    // Emptied again, since text left over from the executive summary would make
    // GenerateSiteSummary work on that text in place instead of writing its page.
    text.clear();
    if (status.is_ok())
        GenerateSiteSummary(status, text, true);

    mainPage = ReportPath("summary.htm");
    if (pages)
        *pages = {mainPage, ReportPath("problem.htm"), ReportPath("sitestats.htm")};
    return mainPage;
}

// Goes through all the reports, not just those switched on, so a report that is now off loses its
// old pages too.
void CHTMLReporter::RemoveOldReports() const
{
    std::error_code ec;
    for (const ReportFacts& facts : kReports) {
        // Every file whose name is the report's base name, anything, then ".htm".
        const std::string base = ReportBaseName(facts.fileName);
        // The matches are collected first and removed after the walk, so the folder does not
        // change under the iterator.
        std::vector<fs::path> old;
        for (fs::directory_iterator it(m_sReportFolder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // The length test keeps the base name and the ending from overlapping in a short file
            // name.
            if (name.size() >= base.size() + 4 && name.starts_with(base) && name.ends_with(".htm") &&
                it->is_regular_file(ec))
                old.push_back(it->path());
        }
        for (const fs::path& file : old)
            fs::remove(file, ec);
        ec.clear();
    }
    for (const char* name : {"summary.htm", "problem.htm", "sitestats.htm"})
        fs::remove(ReportPath(name), ec);
}

void CHTMLReporter::DumpImages() const
{
    CRuntimeScope scope(crGeneral2, "CHTMLReporter::DumpImages()");
    if (!CreatePathFolders(m_sReportFolder + "/images/"))
        return;
    CopyOver(m_sTemplatesFolder + "/images/VARLOHeader.jpg", m_sReportFolder + "/images/VARLOHeader.jpg");
}

void CHTMLReporter::DumpSiteReportImages() const
{
    CRuntimeScope scope(crGeneral2, "CHTMLReporter::DumpSiteReportImages()");
    if (!CreatePathFolders(m_sReportFolder + "/images/"))
        return;
    for (int n = 0; n < kSitePropertyImages; ++n) {
        const std::string name = "/images/sitepropimage" + std::to_string(n) + ".gif";
        CopyOver(m_sTemplatesFolder + name, m_sReportFolder + name);
    }
}

void CHTMLReporter::RemoveImages(std::string_view folder) const
{
    const std::string root = folder.empty() ? m_sReportFolder : std::string(folder);
    RemoveFolderTree(root + "/images/*.*", false);
}

// Leaves the engine's enumeration at its first row and the row count in m_nLastRowCount;
// WriteReportPages and WriteTableValues depend on both. A missing template sets the status, which
// stops the later reports. A report that cannot be selected, counted or reset returns with the
// status as it was and writes no page.
void CHTMLReporter::GenerateReportPages(Report report, CError& status)
{
    const ReportFacts& facts = kReports[report];
    std::string templ;
    if (!ReadTemplate(TemplatePath(facts.templateName), templ)) {
        status.set(6, "UNKNOWN", "UNKNOWN", "UNKNOWN");
        return;
    }
    if (FAILED(m_pOwner->SelectReport2(facts.reportType, 0, 0, "", 1)) ||
        FAILED(m_pOwner->NumberOfItemsInReport(m_nLastRowCount)) || FAILED(m_pOwner->EnumReset()))
        return;
    // These counts are the reports' rows, for the tags of the pages made after them.
    TemplateReportCounters& counters = m_values.counters;
    if (report == kSlowPages)
        counters.slowPages = m_nLastRowCount;
    else if (report == kMovedPages)
        counters.movedPages = m_nLastRowCount;
    else if (report == kOrphanFiles)
        counters.orphanFiles = m_nLastRowCount;
    WriteReportPages(report, templ, status);
}

// The page file of a report being written: its number, the texts every page starts and
// ends with, and the open file.
struct CHTMLReporter::PageFile {
    const CHTMLReporter& writer;
    const ReportFacts& facts;
    std::string pageHead;
    // Kept with its navigation and page number tags unfilled; finish() fills a copy for each page.
    std::string pageFoot;
    // Written again at the top of each following page, so it is built once and kept.
    std::string tableHead;
    std::string tableFoot;
    // Counts from 1 and is raised just before the next file is opened.
    int page = 1;
    // Null between finish() and the next open(); write() needs an open file.
    std::unique_ptr<CFile> file;

    // The first page keeps the plain name, which is where links from other pages lead. Later ones
    // put the number before the ending: for "x.htm", page 3 is "x3.htm". RemoveOldReports finds
    // the pages by this pattern, so the two must change together.
    std::string fileName(int number) const
    {
        if (number <= 1)
            return facts.fileName;
        return ReportBaseName(facts.fileName) + std::to_string(number) + ".htm";
    }
    void open()
    {
        file = std::make_unique<CFile>(writer.ReportPath(fileName(page)),
                                       CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
    }
    void write(std::string_view text) { file->Write(text.data(), text.size()); }
    // Ends the page with the table foot and the page foot, its navigation and its number of
    // pages filled in; last tells whether a page follows.
    void finish(int pages, bool last)
    {
        // Four cases: a lone page, the first, a middle one and the last. A direction without a
        // page is shown as grey text instead of a link. On page 2 of 3, Previous leads to the
        // plain file name and Next to the name with 3.
        std::string navigation;
        if (page == 1 && last)
            navigation = CTemplateText::MakeGrey("Previous Next");
        else if (page == 1)
            navigation = CTemplateText::MakeGrey("Previous ") + "<a href = \"" + fileName(2) + "\">Next</a>";
        else if (!last)
            navigation = "<a href = \"" + fileName(page - 1) + "\">Previous</a> <a href =\"" + fileName(page + 1) +
                         "\">Next</a>";
        else
            navigation = "<a href = \"" + fileName(page - 1) + "\">Previous</a>" + CTemplateText::MakeGrey(" Next");
        std::string foot = pageFoot;
        CTemplateText::ReplaceTemplateTag(foot, "<PREVIOUSNEXT>", navigation);
        CTemplateText::ReplaceTemplateTag(foot, "<PAGESTAG>",
                                          "Page " + std::to_string(page) + " of " + std::to_string(pages));
        write(tableFoot);
        write(foot);
        file->Close();
        file.reset();
    }
};

// Uses up templ piece by piece: page head and foot are cut out first, then the table head and
// foot, and what remains goes to WriteTableValues for its row blocks.
void CHTMLReporter::WriteReportPages(Report report, std::string& templ, CError& status)
{
    const ReportFacts& facts = kReports[report];
    status.clear();
    PageFile pages {*this, facts, {}, {}, {}, {}, 1, nullptr};
    pages.open();
    CreateMainHeaderAndFooter(templ, pages.pageHead, pages.pageFoot, status);
    pages.write(pages.pageHead);
    // An empty report still gets its first page, with the report's message in place of the table,
    // so a link to it finds a file.
    if (m_nLastRowCount == 0) {
        pages.write(CTemplateText::MakeBold(facts.noRows));
        pages.write(pages.pageFoot);
        pages.file->Close();
        return;
    }
    std::string head;
    std::size_t unused = 0;
    CTemplateText::ExtractSection(templ, head, unused, facts.headOpen, facts.headClose);
    CTemplateText::ExtractSection(templ, pages.tableFoot, unused, facts.footOpen, facts.footClose);
    pages.tableHead = m_pTable->CreateTableHeader(head);
    pages.write(pages.tableHead);
    WriteTableValues(pages, templ);
}

// The tags are filled in the whole template before it is cut, so the head, the foot and the
// remaining table part are all covered by one pass.
void CHTMLReporter::CreateMainHeaderAndFooter(std::string& templ, std::string& head, std::string& foot,
                                              CError& status) const
{
    CRuntimeScope scope(crGeneral2, "CreateMainHeaderAndFooter()");
    ReplaceTags(templ, status);
    std::size_t unused = 0;
    CTemplateText::ExtractSection(templ, head, unused, "<!--HEADER-->", "<!--/HEADER-->");
    CTemplateText::ExtractSection(templ, foot, unused, "<!--FOOTER-->", "<!--/FOOTER-->");
}

void CHTMLReporter::WriteTableValues(PageFile& pages, std::string& templ)
{
    CRuntimeScope scope(crGeneral2, "WriteTableValues()");
    std::size_t unused = 0;
    const CHTMLReportTable::RowBlocks blocks = CHTMLReportTable::CutRowBlocks(templ, unused);

    // The default also keeps a zero out of the division and the remainder below.
    const int perPage = m_nProblemsPerPage > 0 ? m_nProblemsPerPage : kDefaultRowsPerPage;
    const int total = m_nLastRowCount;
    // Rounds up: 101 rows at 50 per page give (101 + 49) / 50 = 3 pages.
    const int pageCount = (total + perPage - 1) / perPage;
    int written = 0;
    bool open = true;
    std::vector<ReporterRow> rows;
    while (m_pOwner->EnumNext(kRowBatch, rows) == S_OK && !rows.empty()) {
        for (const ReporterRow& row : rows) {
            // A new page is opened when a row arrives for it, not when the last one fills up. So
            // 100 rows at 50 per page end with two pages and no empty third.
            if (!open) {
                ++pages.page;
                pages.open();
                pages.write(pages.pageHead);
                pages.write(pages.tableHead);
                open = true;
            }
            std::string line = blocks.rowStart;
            for (std::size_t column = 0; column < row.texts.size(); ++column)
                line += PageCell(row.texts[column], column, blocks.cell);
            line += blocks.rowEnd;
            pages.write(line);
            ++written;
            if (written % perPage == 0) {
                // With 120 rows at 50 per page this closes pages 1 and 2, and the call after the
                // loop closes page 3. The larger of the two numbers is passed so that a page
                // number never exceeds the page total if more rows arrive than were counted.
                pages.finish(std::max(pageCount, pages.page), written >= total);
                open = false;
            }
        }
        rows.clear();
    }
    // The last page when it is not full, or when the engine gave fewer rows than it counted.
    if (open)
        pages.finish(std::max(pageCount, pages.page), true);
}

std::string CHTMLReporter::PageCell(const std::string& cellText, std::size_t column,
                                    const std::string& cellTemplate) const
{
    const std::string& site = m_values.siteString;
    const std::string siteBase = WithoutFinalSlash(site);
    std::string text = cellText;
    if (!site.empty() && text.starts_with(site))
        text.erase(0, siteBase.size());
    // The shown text is escaped; the href is made from the address itself (its quotes
    // percent-encoded), so that the link leads where the address does.
    const bool whole = HasKnownScheme(text) || text == "n/a";
    // Shortening comes before escaping, so the width is measured on the characters a reader sees
    // and no escape sequence is cut apart.
    const std::string shown =
        CTemplateText::EscapedWithLineBreaks(ShortenPath(whole ? text : m_pTable->CreateDisplayText(text), kCellWidth),
                                             kCellWidth);
    std::string value = shown;
    // Other columns show plain text. An address within the site is linked with the site base in
    // front; one that is still whole brings its own scheme and gets no base.
    if (static_cast<int>(column) == m_pTable->PathColumn())
        value = CTemplateText::MakeLink(whole ? text : CreateHTMLText(text), shown, whole ? std::string() : siteBase);
    std::string filled = cellTemplate;
    CTemplateText::ReplaceTags(filled, {{"<ALIGN>", std::string(m_pTable->AlignmentText(column)), true},
                                        {"<CAPTION>", value, true}});
    return filled;
}

void CHTMLReporter::GenerateProblemsPage(CError& status)
{
    std::string text;
    if (!ReadTemplate(TemplatePath("tplproblem.htm"), text)) {
        status.set(6, "UNKNOWN", "UNKNOWN", "UNKNOWN");
        return;
    }
    // The block is cut out and put back at the same place, which drops its two markers and keeps
    // its content.
    std::string table;
    std::size_t position = 0;
    if (CTemplateText::ExtractSection(text, table, position, "<DOTABLE>", "</DOTABLE>"))
        CTemplateText::InsertText(text, position, table);
    // Sections of reports that are off go first, so tags are filled only in what stays on the
    // page.
    KeepSwitchedSections(text);
    ReplaceTags(text, status);
    WriteReportFile(text, "problem.htm");
}

std::string CHTMLReporter::ReportBaseName(std::string_view fileName)
{
    // Cuts by length without looking at the ending: "x.html" would give "x.". A name under four
    // characters gives an empty string.
    return fileName.size() < 4 ? std::string() : std::string(fileName.substr(0, fileName.size() - 4));
}

std::string CHTMLReporter::CreateHTMLText(std::string_view address)
{
    CRuntimeScope scope(crGeneral2, "CHTMLReporter::CreateHTMLText()");
    if (address.empty()) {
        RuntimeTrace(crGeneral2, "CHTMLReporter::CreateHTMLText() - Report Text Empty ???");
        return "??";
    }
    const std::string from(address);
    RuntimeTrace(crGeneral3, "Create HTML text from: %s", from.c_str());
    // Without a slash the address is used as it is. Otherwise everything before the first slash is
    // dropped: "abc/d.htm" becomes "/d.htm".
    std::string href = from;
    const std::size_t slash = from.find('/');
    if (slash != std::string::npos) {
        href = from.substr(slash);
        // A browser reads an href that starts with "//" as the name of another host, so one of the
        // two slashes is taken away.
        if (href.starts_with("//"))
            href.erase(0, 1);
        if (!HasKnownScheme(href) && !href.starts_with("/"))
            href.insert(0, "/");
    }
    std::string out;
    // Quotes would end the attribute that holds the href. A percent sign is copied unchanged, so
    // an address that is already encoded is not encoded twice.
    for (const char c : href) {
        if (c == '"')
            out += "%22";
        else if (c == '\'')
            out += "%27";
        else
            out += c;
    }
    RuntimeTrace(crGeneral3, "HTML text: %s", out.c_str());
    return out;
}

// The scheme with its "//", or an "Owner:" part up to the first slash, is set aside and kept
// whole. Folders are then dropped from the left until the rest fits. The last name is never cut,
// so the result can be longer than width.
std::string CHTMLReporter::ShortenPath(std::string_view text, std::size_t width)
{
    std::string prefix;
    std::string rest(text);
    if (HasKnownScheme(text)) {
        const std::size_t at = rest.find("//");
        if (at != std::string::npos) {
            prefix = rest.substr(0, at + 2);
            rest.erase(0, at + 2);
        }
    } else if (text.starts_with("Owner:")) {
        const std::size_t at = rest.find('/');
        prefix = rest.substr(0, at);
        rest.erase(0, prefix.size());
    }
    // Guards the unsigned subtraction, which would wrap to a huge number when the prefix is wider
    // than width.
    const std::size_t room = width > prefix.size() ? width - prefix.size() : 0;
    for (;;) {
        // The search starts at 5 to pass the slash of a ".../" already put in front, so each round
        // shortens the text and the loop ends. At width 20, "/alpha/beta/gamma/file.htm" (26)
        // becomes ".../beta/gamma/file.htm" (23), then ".../gamma/file.htm" (18).
        const std::size_t slash = rest.size() > 5 ? rest.find('/', 5) : std::string::npos;
        if (rest.size() <= room || slash == std::string::npos)
            break;
        rest = "..." + rest.substr(slash);
    }
    return prefix + rest;
}
