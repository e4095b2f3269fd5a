// The template report writer: its set-up on a reporter and an options record, the sentinel
// report, one report section, the executive and site summaries, the site-property lines and
// the template and report files.

#include "HTMLReporter.h"

#include "HTMLReportOptions.h"
#include "Reporter.h"
#include "SitePropertyItem.h"

#include "CrandleClient.h"
#include "Error.h"
#include "FilePath.h"
#include "FolderCreation.h"
#include "RuntimeScope.h"
#include "SiteInfoFolders.h"
#include "TemplateText.h"
#include "VarloRunTime.h"
#include "framework/File.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Paths are joined in a buffer of the system's path length.
constexpr std::uint32_t kMaxPath = 4096;
// Status code for a summary template that could not be read.
constexpr int kFileError = 6;
constexpr int kTagMissing = 80;

// The images address as the templates use it: image names follow it directly, so a folder
// ends in its separator.
std::string FolderAddress(std::string folder)
{
    // "/img" becomes "/img/". An empty folder stays empty, which DoSiteRepeat takes as the sign to
    // use the relative "images/" address.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

// The site-property line that the sentinel report leaves out: the total scan time.
constexpr std::size_t kScanTimeLine = 8;
// The site property that holds the site string of the site manager.
constexpr int kSiteStringProperty = 1;

// A block of a template that belongs to one report.
struct ReportSection {
    // The tag pair marks the block in the template; the report value selects its switch and its
    // row in kReports.
    const char* open;
    const char* close;
    CHTMLReporter::Report report;
};

// The four sections of the sentinel template, in the order they are filled.
constexpr ReportSection kSentinelSections[] = {
    {"<BROKENLINKS_REPORT>", "</BROKENLINKS_REPORT>", CHTMLReporter::kBrokenLinks},
    {"<PAGESWBL_REPORT>", "</PAGESWBL_REPORT>", CHTMLReporter::kPagesWithBrokenLinks},
    {"<SLOWPAGES_REPORT>", "</SLOWPAGES_REPORT>", CHTMLReporter::kSlowPages},
    {"<FAILEDRULES_REPORT>", "</FAILEDRULES_REPORT>", CHTMLReporter::kFailedVettics},
};

// The conditional sections of the executive summary and the problems page, each kept only
// while its report is switched on.
constexpr ReportSection kConditionalSections[] = {
    {"<DOBROKEN>", "</DOBROKEN>", CHTMLReporter::kBrokenLinks},
    {"<DOPAGESWBROKEN>", "</DOPAGESWBROKEN>", CHTMLReporter::kPagesWithBrokenLinks},
    {"<DOSLOW>", "</DOSLOW>", CHTMLReporter::kSlowPages},
    {"<DOPERMMOVED>", "</DOPERMMOVED>", CHTMLReporter::kMovedPages},
    {"<DOVETTIC>", "</DOVETTIC>", CHTMLReporter::kFailedVettics},
    {"<DOORPHANFILES>", "</DOORPHANFILES>", CHTMLReporter::kOrphanFiles},
};

void SetStatus(CError& status, int code)
{
    status.set(code, "UNKNOWN", "UNKNOWN", "UNKNOWN");
}

// A tag that takes no value: removed when present; a missing one sets code 80.
void RemoveTag(std::string& text, std::string_view tag, CError& status)
{
    // The code makes the status not ok, but the line being built is kept and filling goes on.
    if (!CTemplateText::ReplaceTemplateTag(text, tag, ""))
        SetStatus(status, kTagMissing);
}

}  // namespace

// Indexed by the Report value, so the rows must stay in the order of that enumeration, as must the
// arrays in SwitchOf and LinkOf. The number in a row is the report type that DoReport selects
// with, and the last text is shown when the report has no rows.
const CHTMLReporter::ReportFacts CHTMLReporter::kReports[kReportCount] = {
    {"broken.htm", "Broken Links", 39, "tplbroken.htm", "<!--HEADBROKEN-->", "<!--/HEADBROKEN-->",
     "<!--FOOTBROKEN-->", "<!--/FOOTBROKEN-->", "No broken links found on this site."},
    {"pageswbroken.htm", "Pages with Broken Links", 40, "tplpgswbroken.htm", "<!--HEADPAGEWB-->",
     "<!--/HEADPAGEWB-->", "<!--FOOTPAGEWB-->", "<!--/FOOTPAGEWB-->", "No pages with broken links found on this site."},
    {"slowpages.htm", "Slow Pages", 41, "tplslowpages.htm", "<!--HEADSLOW-->", "<!--/HEADSLOW-->",
     "<!--FOOTSLOW-->", "<!--/FOOTSLOW-->", "No slow downloading pages found on this site."},
    {"vettic.htm", "Failed Vettics", 42, "tplvettic.htm", "<!--HEADVETTIC-->", "<!--/HEADVETTIC-->",
     "<!--FOOTVETTIC-->", "<!--/FOOTVETTIC-->", "No failed Vettics found on this site."},
    {"permmoved.htm", "Permanently Moved Pages", 43, "tplpermmoved.htm", "<!--HEADPERMM-->", "<!--/HEADPERMM-->",
     "<!--FOOTPERMM-->", "<!--/FOOTPERMM-->", "No permanently moved pages found on this site."},
    {"orphans.htm", "Orphan Files", 44, "tplorphans.htm", "<!--HEADORPHAN-->", "<!--/HEADORPHAN-->",
     "<!--FOOTORPHAN-->", "<!--/FOOTORPHAN-->", "No Orphan Files were found on this site."},
    // No HTML report type and no template: the set writes no virus pages.
    {"viruses.htm", "Files with Viruses", 0, "", "<!--HEADVIRUS-->", "<!--/HEADVIRUS-->", "<!--FOOTVIRUS-->",
     "<!--/FOOTVIRUS-->", "No Files infected with a Virus were found on this site."},
};

// With a null owner or options nothing is set up, and GenerateSentinelReport then returns 0.
// Otherwise the addresses are stored without copying, so the owner must outlive this object: later
// reports are selected through it.
CHTMLReporter::CHTMLReporter(CReporter* owner, const HTMLReportOptions* options)
{
    if (!owner || !options)
        return;
    m_pOwner = owner;
    m_pOptions = options;
    TakeCreationTime();
    Init();
}

CHTMLReporter::~CHTMLReporter() = default;

void CHTMLReporter::TakeCreationTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    m_values.created = DateTimeValue::fromLocalTime(local);
}

// The array is local, but it points into m_values, so the returned reference stays valid after the
// call. The report must be below kReportCount, as the index is not checked.
bool& CHTMLReporter::SwitchOf(Report report)
{
    TemplateReportSwitches& s = m_values.switches;
    bool* switches[kReportCount] = {&s.brokenLinks,   &s.pagesWithBrokenLinks, &s.slowPages, &s.failedVettics,
                                    &s.permanentlyMoved, &s.orphanFiles,        &s.viruses};
    return *switches[report];
}

// Built like SwitchOf; the entries must follow the same order, or a report would get another one's
// link.
std::string& CHTMLReporter::LinkOf(Report report)
{
    TemplateReportLinks& l = m_values.links;
    std::string* links[kReportCount] = {&l.brokenLinks,      &l.pagesWithBrokenLinks, &l.slowPages, &l.failedVettics,
                                        &l.permanentlyMoved, &l.orphanFiles,          &l.viruses};
    return *links[report];
}

// Fills m_values from the options, the site engine and the scan statistics. The order matters: the
// report folder is set before the links that contain it, and the property list is built before the
// statistics are read.
void CHTMLReporter::Init()
{
    CRuntimeScope scope(crGeneral2, "CHTMLReporter::Init()");
    if (!m_pOwner)
        return;
    // There may be no engine; the site texts below then stay empty and the rest of the set-up
    // still runs.
    m_pSite = m_pOwner->AttachedEngine();
    m_values.mode = 0;
    m_pPropertyList.reset();
    // The flag is static and outlives a single reporter, so it is cleared before the new list is
    // built; otherwise figures loaded for an earlier site could pass as current.
    CSitePropertyItem::s_bStatisticsLoaded = false;
    m_pPropertyList = std::make_unique<CSiteSummaryList>(m_pSite.get());

    SetReportFolder(m_pOptions->reportFolder);
    m_sTemplatesFolder = m_pOptions->templatesFolder;
    m_values.imagesAddress = FolderAddress(m_pOptions->imagesFolder);

    std::string siteString;
    std::string siteProperty;
    std::string endTime;
    if (m_pSite) {
        m_pSite->call([](CCrandleProxy& e) { return e.GetSiteString(); }, siteString);
        m_pSite->call([](CCrandleProxy& e) { return e.GetSiteProp(kSiteStringProperty); }, siteProperty);
        m_pSite->call([](CCrandleProxy& e) { return e.GetEndTime(1); }, endTime);
    }
    // The site's address names the scanned site: escaped as the link's text.
    std::string caption = siteString;
    CTemplateText::EscapeHtmlChars(caption);
    m_values.siteLink = CTemplateText::MakeLink(siteString, caption, "");
    m_values.siteString = siteProperty;
    m_values.endTime = endTime;
    m_values.authorText.clear();
    m_pTable = std::make_unique<CHTMLReportTable>(*m_pOwner, siteProperty);

    // These links are built regardless of the switches. Site Properties and Scan Details lead to
    // the same page under two captions.
    TemplateReportLinks& links = m_values.links;
    links.problemReports = CTemplateText::MakeLink("problem.htm", "Problem Reports", m_sReportFolder);
    links.siteProperties = CTemplateText::MakeLink("sitestats.htm", "Site Properties", m_sReportFolder);
    links.executiveSummary = CTemplateText::MakeLink("summary.htm", "Executive Summary", m_sReportFolder);
    links.scanDetails = CTemplateText::MakeLink("sitestats.htm", "Scan Details", m_sReportFolder);

    SetReportSwitch(kBrokenLinks, m_pOptions->brokenLinks);
    SetReportSwitch(kPagesWithBrokenLinks, m_pOptions->pagesWithBrokenLinks);
    SetReportSwitch(kSlowPages, m_pOptions->slowPages);
    SetReportSwitch(kFailedVettics, m_pOptions->failedVettics);
    SetReportSwitch(kMovedPages, m_pOptions->permanentlyMovedPages);
    SetReportSwitch(kOrphanFiles, m_pOptions->orphanFiles);
    SetReportSwitch(kFilesWithViruses, m_pOptions->filesWithViruses);

    const CStartupParms& parameters = m_pOwner->startupParms();
    m_values.scanForViruses = parameters.m_bScanForViruses != 0;
    m_values.slowThreshold = parameters.m_nSlowThreshold;

    const TSiteCounts& c = CSitePropertyItem::s_Statistics.counts();
    // This sum is the base for both slow pages and pages with broken links, just as links_ serves
    // both broken and moved links.
    const int pages = static_cast<int>(c.m_kinds[1] + c.m_kinds[10] + c.m_kinds[39] + c.m_kinds[43]);
    const int links_ = static_cast<int>(c.m_internal + c.m_external);
    TemplateReportCounters& n = m_values.counters;
    n.totalVettics = static_cast<int>(c.m_assertions);
    n.failedVettics = static_cast<int>(c.m_failed_assertions);
    n.totalGlobalVettics = static_cast<int>(c.m_global_assertions);
    n.failedGlobalVettics = static_cast<int>(c.m_failed_global_assertions);
    n.pagesWithFailedGlobalVettics = static_cast<int>(c.m_pages_with_failed_global_Vettics);
    // Starts at 0 because the count is known only when the report is run; GenerateSentinelReport
    // then puts the number of rows here.
    n.slowPages = 0;
    // Broken anchors count as broken links: 5 links and 2 anchors give 7.
    n.brokenLinks = static_cast<int>(c.m_broken_links + c.m_broken_anchors);
    n.orphanFiles = 0;
    // Pages with broken anchors are among the pages with broken links already.
    n.pagesWithBrokenLinks = static_cast<int>(c.m_pages_with_broken_links);
    n.filesWithViruses = 0;
    n.movedPages = 0;
    n.pagesBaseOfSlowPages = pages;
    n.linksBaseOfBrokenLinks = links_;
    n.filesBaseOfOrphans = static_cast<int>(c.m_all_files);
    n.filesBaseOfViruses = static_cast<int>(c.m_all_files);
    n.linksBaseOfMovedPages = links_;
    n.pagesBaseOfPagesWithBrokenLinks = pages;
    m_nProblemsPerPage = m_pOptions->problemsPerPage;
}

// Removes one final separator, so "/out/" becomes "/out". Links already made keep the old folder,
// so this has to run before SetReportSwitch.
void CHTMLReporter::SetReportFolder(std::string_view folder)
{
    m_sReportFolder = folder;
    if (!m_sReportFolder.empty() && (m_sReportFolder.back() == '/' || m_sReportFolder.back() == '\\'))
        m_sReportFolder.pop_back();
}

// Sets switch and link together, so a report that is off has an empty link. A non-zero value
// counts as on.
void CHTMLReporter::SetReportSwitch(Report report, int on)
{
    SwitchOf(report) = on != 0;
    LinkOf(report) = on ? CTemplateText::MakeLink(kReports[report].fileName, kReports[report].caption, m_sReportFolder)
                        : std::string();
}

// Fills one template with up to four report sections and both summaries, then writes it to the
// target. Returns 1 once the file is written and 0 when the owner, the folder, the template or the
// write fails. A bad status does not end the run: it skips the remaining sections and summaries,
// but the tags are still replaced and the document is written.
int CHTMLReporter::GenerateSentinelReport(const std::string& templatesFolder, const std::string& target,
                                          const std::string& imagesAddress)
{
    CRuntimeScope scope(crGeneral2, "GenerateSentinelReport()");
    if (!m_pOwner)
        return 0;
    // Mode and images address stay in m_values after this call; DoSiteRepeat reads both.
    m_values.mode = kSentinelMode;
    m_values.imagesAddress = FolderAddress(imagesAddress);
    // Done first, so that a target whose folder cannot be made ends the run before a report is
    // selected.
    if (!UTL::CreateFolderPath(target, true))
        return 0;

    // Without a templates folder the shipped templates serve.
    const std::string folder = templatesFolder.empty() ? GetTemplateFolder() : templatesFolder;
    char path[kMaxPath] = {};
    std::uint32_t size = kMaxPath;
    std::string document;
    if (!UTL::MakePath(false, path, size, {folder, "tplsentinel.htm"}) || !ReadTemplate(path, document))
        return 0;
    CError status;
    status.clear();

    for (const ReportSection& section : kSentinelSections) {
        const ReportFacts& facts = kReports[section.report];
        // DoReport returns the previous count when its selection fails. Without this reset, 12
        // slow pages followed by a failed selection would be stored as 12 failed Vettics.
        if (section.report == kFailedVettics)
            m_nLastRowCount = 0;
        std::string text;
        std::size_t position = 0;
        // Extraction cuts the block out of the document and notes its place. It therefore comes
        // before the switch test: a report that is off leaves no trace of its block.
        if (!CTemplateText::ExtractSection(document, text, position, section.open, section.close))
            continue;
        if (!SwitchOf(section.report) || (section.report != kBrokenLinks && !status.is_ok()))
            continue;
        const int rows = DoReport(facts.reportType, 0, 0, "", 1, facts.noRows, document, text, position, status);
        // The counters are stored before ReplaceTags runs, since the site tags take their values
        // from m_values.
        if (section.report == kSlowPages)
            m_values.counters.slowPages = rows;
        else if (section.report == kFailedVettics)
            m_values.counters.failedVettics = rows;
    }
    // The document is not empty here, so both summaries work on it in place and write no file of
    // their own. They get false for replaceTags because the whole document is done once below.
    if (status.is_ok())
        GenerateExecutiveSummary(status, document, false);
    if (status.is_ok())
        GenerateSiteSummary(status, document, false);
    ReplaceTags(document, status);

    try {
        WriteWholeFile(target, document);
    } catch (const CFileException& error) {
        RuntimeTrace(crGeneral2, "The report %s could not be written: %s", target.c_str(),
                     CFileException::CauseText(error.m_cause));
        return 0;
    }
    return 1;
}

// Selects a report on the owner, fills the section with its rows and puts it back at the position
// it was cut from. On failure nothing is inserted and m_nLastRowCount is returned, which may still
// be the count of an earlier report.
int CHTMLReporter::DoReport(int reportType, int sortField, int filterField, const std::string& filterText, int flag,
                            const std::string& noRowsMessage, std::string& document, std::string& section,
                            std::size_t position, CError& status)
{
    CRuntimeScope scope(crGeneral2, "CHTMLReporter::DoReport()");
    if (FAILED(m_pOwner->SelectReport2(reportType, sortField, filterField, filterText, flag)))
        return m_nLastRowCount;
    // The enumeration is reset after the selection so that FillTable starts at the first row.
    if (FAILED(m_pOwner->NumberOfItemsInReport(m_nLastRowCount)) || FAILED(m_pOwner->EnumReset()))
        return m_nLastRowCount;
    // Also called for zero rows, when the message takes the place of the table.
    m_pTable->FillTable(section, status, noRowsMessage, m_nLastRowCount);
    CTemplateText::InsertText(document, position, section);
    return m_nLastRowCount;
}

void CHTMLReporter::ReplaceTags(std::string& text, CError& status) const
{
    ReplaceVARLOTags(text, status);
    ReplaceSiteTags(text, m_values, status);
}

// Works in two ways. An empty text means a page of its own: the template is read and the result
// written to summary.htm. A text with content is changed in place and left to the caller. The
// write is not guarded here, so a CFileException reaches the caller.
void CHTMLReporter::GenerateExecutiveSummary(CError& status, std::string& text, bool replaceTags)
{
    CRuntimeScope scope(crGeneral2, "GenerateExecutiveSummary()");
    const bool own = text.empty();
    if (own && !ReadTemplate(TemplatePath("tplsummary.htm"), text)) {
        SetStatus(status, kFileError);
        return;
    }
    // Sections that are off go first, so their tags are no longer there to be replaced.
    KeepSwitchedSections(text);
    if (replaceTags)
        ReplaceTags(text, status);
    if (own)
        WriteReportFile(text, "summary.htm");
}

// Chooses between its own page and the caller's text as GenerateExecutiveSummary does.
void CHTMLReporter::GenerateSiteSummary(CError& status, std::string& text, bool replaceTags)
{
    CRuntimeScope scope(crGeneral2, "GenerateSiteSummary()");
    const bool own = text.empty();
    if (own && !ReadTemplate(TemplatePath("tplsite.htm"), text)) {
        SetStatus(status, kFileError);
        return;
    }
    // This call clears the status at its start, so a code set earlier does not survive it.
    DoSiteRepeat(text, status);
    if (replaceTags)
        ReplaceTags(text, status);
    if (own)
        WriteReportFile(text, "sitestats.htm");
}

void CHTMLReporter::KeepSwitchedSections(std::string& text)
{
    for (const ReportSection& section : kConditionalSections) {
        std::string content;
        std::size_t position = 0;
        // The switch is tested after the extraction, so a block that is off has already been cut
        // out and simply is not put back.
        if (CTemplateText::ExtractSection(text, content, position, section.open, section.close) &&
            SwitchOf(section.report))
            CTemplateText::InsertText(text, position, content);
    }
}

// Writes one line for each site property, using the SPECIAL block for headings and the REPEAT
// block for data. Both blocks are patterns and are cut from the text; the lines go in where REPEAT
// stood, or at the end of the text if there is none.
void CHTMLReporter::DoSiteRepeat(std::string& text, CError& status)
{
    CRuntimeScope scope(crGeneral2, "DoSiteRepeat()");
    status.clear();
    std::string special;
    std::string repeat;
    std::size_t unused = 0;
    std::size_t at = 0;
    // SPECIAL is cut out before the place of REPEAT is noted. The other way round, a SPECIAL block
    // standing earlier in the text would shift that place by its length.
    CTemplateText::ExtractSection(text, special, unused, "<SPECIAL>", "</SPECIAL>");
    if (!CTemplateText::ExtractSection(text, repeat, at, "<REPEAT>", "</REPEAT>"))
        at = text.size();
    if (!m_pPropertyList)
        return;
    for (std::size_t i = 0; i < m_pPropertyList->count(); ++i) {
        // Counted from 0, so the ninth property is the one left out.
        if (m_values.mode == kSentinelMode && i == kScanTimeLine)
            continue;
        const CSitePropertyItem& item = m_pPropertyList->item(i);
        // Values name the scanned site (its address, server, folders): escaped first.
        std::string label = item.m_sLabel;
        CTemplateText::EscapeHtmlChars(label);
        std::string value = item.GetValueText();
        CTemplateText::EscapeHtmlChars(value);
        std::string line;
        if (item.m_nStyle != CSitePropertyItem::kData) {
            line = special;
            if (!label.empty())
                CTemplateText::ReplaceTemplateTag(line, "<STATTEXT>", label);
            else
                RemoveTag(line, "<STATTEXT>", status);
        } else {
            line = repeat;
            // Icon 3 with the address "/img/" gives "/img/sitepropimage3.gif", and with no address
            // "images/sitepropimage3.gif". The number follows the address directly, which is why
            // FolderAddress adds the separator.
            if (item.m_nIcon != 0) {
                const std::string number = std::to_string(item.m_nIcon);
                const std::string image =
                    m_values.imagesAddress.empty()
                        ? "<IMG SRC=\"images/sitepropimage" + number + ".gif\">"
                        : "<IMG SRC=\"" + m_values.imagesAddress + "sitepropimage" + number + ".gif\">";
                CTemplateText::ReplaceTemplateTag(line, "<ICONIMAGE>", image);
            } else {
                RemoveTag(line, "<ICONIMAGE>", status);
            }
            CTemplateText::ReplaceTemplateTag(line, "<STATTEXT>", label);
        }
        // The result is ignored, so a pattern without this tag sets no code, unlike the tags
        // handled by RemoveTag.
        CTemplateText::ReplaceTemplateTag(line, "<STATDATA>", value);
        // Each insertion returns the place for the next line, which keeps the lines in list order.
        at = CTemplateText::InsertText(text, at, line);
    }
}

// Uses the folder from the options, not the one passed to GenerateSentinelReport, which joins its
// own path.
std::string CHTMLReporter::TemplatePath(std::string_view name) const
{
    char buffer[kMaxPath] = {};
    std::uint32_t size = kMaxPath;
    UTL::MakePath(false, buffer, size, {m_sTemplatesFolder, name});
    return buffer;
}

std::string CHTMLReporter::ReportPath(std::string_view name) const
{
    char buffer[kMaxPath] = {};
    std::uint32_t size = kMaxPath;
    UTL::MakePath(false, buffer, size, {m_sReportFolder, name});
    return buffer;
}

bool CHTMLReporter::ReadTemplate(const std::string& path, std::string& text)
{
    // Only a regular file is a template: a folder opens as a stream but fails on its read.
    std::error_code ec;
    // The error code overload reports a file system failure as "not a regular file" instead of
    // throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    // The caller's text is replaced only after a full read; on failure it keeps what it had.
    // Binary mode leaves the template's line ends as they are.
    text = std::move(content);
    return true;
}

void CHTMLReporter::WriteReportFile(std::string_view text, std::string_view name) const
{
    WriteWholeFile(ReportPath(name), text);
}

// Replaces an existing file. Failures come out as CFileException, which GenerateSentinelReport
// turns into a traced 0.
void CHTMLReporter::WriteWholeFile(const std::string& path, std::string_view text)
{
    CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
    file.Write(text.data(), text.size());
    file.Close();
}
