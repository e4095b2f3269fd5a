/*
 * Turns report data already held by the transformer into HTML files. Each public write method
 * loads a style sheet, sets its parameters and runs one transform per output file; a sheet that
 * fails to load ends that report before any parameter is set. Successful transforms are counted in
 * a shared member, and a written summary also sets a flag. The paged writer and the test for the
 * run's own file names read the same table, so they agree on the names.
 */
#include "HtmlPageWriter.h"

#include "PomviraLib.h"

#include "PathHelpers.h"
#include "RuntimeScope.h"
#include "VarloRunTime.h"

#include <array>
#include <cctype>
#include <ctime>

namespace {

// WritePaged picks a row by the enum's integer value, so a new report kind needs its row at the
// matching position and a larger array size.
struct PagedKind {
    const char* trace;
    const char* sheet;
    const char* fileName;
    const char* failure;
};

// In the order of HtmlPagedReport.
constexpr std::array<PagedKind, 6> kPaged = {{
    {"GenerateBrokenLinksReport()", "broken.xsl", "broken.html",
     "CReporter::GenerateBrokenLinksReport() - failed to generate report"},
    {"GeneratePWBrokenLinksReport()", "pgswbroken.xsl", "pgswbroken.html",
     "CReporter::GeneratePWBrokenLinksReport() - failed to generate report"},
    {"GenerateVetticsReport()", "vettics.xsl", "vettics.html",
     "CReporter::GenerateVetticsReport() - failed to generate report"},
    {"GenerateOrphansReport()", "orphans.xsl", "orphans.html",
     "CReporter::GenerateOrphansReport() - failed to generate report"},
    {"GeneratePermMovedReport()", "permmoved.xsl", "permmoved.html",
     "CReporter::GeneratePermMovedReport() - failed to generate report"},
    {"GenerateSlowPagesReport()", "slowpages.xsl", "slowpages.html",
     "CReporter::GenerateSlowPagesReport() - failed to generate report"},
}};

// IsOwnPageName tests against the same two constants that the writers use, so a renamed page is
// still recognised as the run's own.
constexpr const char* kProblemsFile = "problems.html";
constexpr const char* kSiteStatsFile = "sitestats.html";
constexpr int kDefaultProblemsPerPage = 50;

std::string Joined(const std::string& folder, const std::string& name)
{
    std::string path;
    AppendPathPart(folder, name, path);
    return path;
}

}  // namespace

// Keeps references to the transformer and the options, so both must outlive the writer; only the
// root file name is stored as a copy.
CHtmlPageWriter::CHtmlPageWriter(IPomvira& transformer, const HTMLReportOptions& options, std::string rootFile)
    : m_transformer(transformer), m_options(options), m_rootFile(std::move(rootFile))
{
}

int CHtmlPageWriter::ProblemsPerPage(const HTMLReportOptions& options)
{
    return options.problemsPerPage < 1 ? kDefaultProblemsPerPage : options.problemsPerPage;
}

int CHtmlPageWriter::PageCount(int rowCount, int problemsPerPage)
{
    // Returning 1 makes WritePaged's loop run once, so an empty report still gets its first file.
    // The second test also keeps the division below from dividing by zero.
    if (rowCount < 1 || problemsPerPage < 1)
        return 1;
    // Rounds up without adding to the row count, which could overflow for huge values. 101 rows at
    // 50 per page give 2 + 1 = 3 pages, 100 rows give 2.
    return rowCount / problemsPerPage + (rowCount % problemsPerPage != 0 ? 1 : 0);
}

std::string CHtmlPageWriter::NumberedPagePath(const std::string& basePath, int page)
{
    // The last dot starts the extension, so page 2 of "out/broken.html" becomes
    // "out/broken2.html".
    const std::size_t dot = basePath.rfind('.');
    if (page < 2 || dot == std::string::npos)
        return basePath;
    return basePath.substr(0, dot) + std::to_string(page) + basePath.substr(dot);
}

const std::vector<std::string>& CHtmlPageWriter::PagedFileNames()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid for callers.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const PagedKind& kind : kPaged)
            list.emplace_back(kind.fileName);
        return list;
    }();
    return names;
}

bool CHtmlPageWriter::IsOwnPageName(const std::string& fileName, const std::string& rootFile)
{
    if (fileName == rootFile || fileName == kProblemsFile || fileName == kSiteStatsFile)
        return true;
    for (const std::string& first : PagedFileNames()) {
        const std::size_t dot = first.rfind('.');
        const std::string stem = first.substr(0, dot);
        const std::string extension = first.substr(dot);
        // The length test comes first: it keeps stem and extension from overlapping in a short
        // name, and keeps the unsigned subtractions here and below from wrapping around.
        if (fileName.size() < stem.size() + extension.size() || fileName.compare(0, stem.size(), stem) != 0 ||
            fileName.compare(fileName.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        // Between stem and extension: nothing (the first page) or a page number from 2.
        const std::string digits = fileName.substr(stem.size(), fileName.size() - stem.size() - extension.size());
        if (digits.empty())
            return true;
        // A leading zero is refused because NumberedPagePath does not write one, and the limit of
        // nine digits keeps std::stoi within range. "broken2.html" leaves "2" and matches, while
        // "broken1.html" and "broken02.html" do not.
        bool number = digits.front() != '0' && digits.size() <= 9;
        for (char c : digits)
            number = number && std::isdigit(static_cast<unsigned char>(c));
        if (number && std::stoi(digits) >= 2)
            return true;
    }
    return false;
}

std::string CHtmlPageWriter::OutputPath(const std::string& fileName) const
{
    return Joined(m_options.reportFolder, fileName);
}

bool CHtmlPageWriter::LoadSheet(const char* sheet)
{
    return SUCCEEDED(m_transformer.LoadXSLFile(VARIANT(BSTR(Joined(m_options.templatesFolder, sheet)))));
}

void CHtmlPageWriter::SetInt(const char* name, int value)
{
    m_transformer.AddXSLParameter(name, VARIANT(static_cast<std::int32_t>(value)));
}

void CHtmlPageWriter::SetText(const char* name, const std::string& value)
{
    m_transformer.AddXSLParameter(name, VARIANT(BSTR(value)));
}

// Separate from the counts because the paged reports set the switches alone, while the summary and
// problems pages need both.
void CHtmlPageWriter::SetSwitches()
{
    SetInt("broken", m_options.brokenLinks);
    SetInt("pgswbroken", m_options.pagesWithBrokenLinks);
    SetInt("vettics", m_options.failedVettics);
    SetInt("slowpages", m_options.slowPages);
    SetInt("permmoved", m_options.permanentlyMovedPages);
    SetInt("orphans", m_options.orphanFiles);
}

void CHtmlPageWriter::SetCountsAndSwitches(const HtmlRowCounts& counts)
{
    SetInt("num_orphans", counts.orphans);
    SetInt("num_permmoved", counts.movedPages);
    SetInt("num_slowpages", counts.slowPages);
    SetSwitches();
}

void CHtmlPageWriter::SetTime()
{
    // The local time as ctime writes it: 24 characters and a line break.
    const std::time_t now = std::time(nullptr);
    // ctime_r needs room for at least 26 characters, including the terminating null.
    char text[32] = {};
    // After a failed conversion the buffer's content cannot be relied on, so the page gets an
    // empty time instead.
    if (!ctime_r(&now, text))
        text[0] = '\0';
    SetText("current_time_date", text);
}

// Only a successful transform raises the count. Reporting a failure is left to the callers, since
// each has its own message.
bool CHtmlPageWriter::Transform(const std::string& path)
{
    if (FAILED(m_transformer.TransformToFile(path)))
        return false;
    ++m_pagesWritten;
    return true;
}

void CHtmlPageWriter::WriteSummary(const HtmlRowCounts& counts)
{
    CRuntimeScope scope(crScoping, "GenerateSummaryReport()");
    if (!LoadSheet("summary.xsl"))
        return;
    SetCountsAndSwitches(counts);
    SetTime();
    // The flag is set nowhere else, so it stays false when either the sheet or the transform
    // fails.
    if (Transform(OutputPath(m_rootFile)))
        m_rootWritten = true;
    else
        RuntimeError("CReporter::GenerateSummaryReport() - failed to generate report.");
}

void CHtmlPageWriter::WriteProblems(const HtmlRowCounts& counts)
{
    CRuntimeScope scope(crScoping, "GenerateProblemsReport()");
    if (!LoadSheet("problems.xsl"))
        return;
    SetCountsAndSwitches(counts);
    SetTime();
    SetText("root_report", m_rootFile);
    if (!Transform(OutputPath(kProblemsFile)))
        RuntimeError("CReporter::GenerateProblemsReport() - failed to generate report.");
}

void CHtmlPageWriter::WriteSiteStats()
{
    CRuntimeScope scope(crScoping, "GenerateSiteStatsReport()");
    if (!LoadSheet("sitestats.xsl"))
        return;
    SetText("root_report", m_rootFile);
    SetTime();
    if (!Transform(OutputPath(kSiteStatsFile)))
        RuntimeError("CReporter::GenerateSiteStatsReport() - failed to generate report.");
}

void CHtmlPageWriter::WritePaged(HtmlPagedReport report, int rowCount)
{
    // The enum value is used directly as the array index, so only the six named values may be
    // passed.
    const PagedKind& kind = kPaged[static_cast<std::size_t>(report)];
    CRuntimeScope scope(crScoping, kind.trace);
    if (!LoadSheet(kind.sheet))
        return;
    const int perPage = ProblemsPerPage(m_options);
    const int pages = PageCount(rowCount, perPage);
    // Values shared by all pages are set once, before the loop, and only "page_number" changes per
    // pass. This relies on the transformer keeping its parameters from one transform to the next.
    SetSwitches();
    SetTime();
    SetText("root_report", m_rootFile);
    SetInt("num_entries", perPage);
    SetInt("total_num_pages", pages);
    const std::string base = OutputPath(kind.fileName);
    // With 120 rows and 50 per page this writes broken.html, broken2.html and broken3.html. A page
    // that fails is reported and the loop goes on to the next one.
    for (int page = 1; page <= pages; ++page) {
        SetInt("page_number", page);
        if (!Transform(NumberedPagePath(base, page)))
            RuntimeError("%s", kind.failure);
    }
}
