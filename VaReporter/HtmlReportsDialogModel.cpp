/*
 * Holds the dialog's working state apart from the options record. The constructor fills the fields
 * from the options and saves the column table as XML; customising then edits the shared table
 * directly. Ok checks the fields and copies them to the options only after every check has passed,
 * while Cancel restores the table from the saved XML. Layouts written while customising go to the
 * ini file at once, and Cancel touches only the table in memory.
 */
#include "HtmlReportsDialogModel.h"

#include "HtmlReportsStrings.h"
#include "ReportCatalogue.h"
#include "Reporter.h"

#include "FilePath.h"
#include "FolderBrowser.h"
#include "FolderCreation.h"
#include "framework/MessageBoxRouter.h"

#include <algorithm>

namespace {

using platform::framework::ShowMessageBox;

constexpr unsigned kWarning = platform::framework::MB_OK | platform::framework::MB_ICONWARNING;

// The switches of the options record in the order of the dialog's check boxes.
constexpr int HTMLReportOptions::* kSwitches[HtmlReportsDialogModel::kReports] = {
    &HTMLReportOptions::brokenLinks,  &HTMLReportOptions::pagesWithBrokenLinks,
    &HTMLReportOptions::failedVettics, &HTMLReportOptions::slowPages,
    &HTMLReportOptions::permanentlyMovedPages, &HTMLReportOptions::orphanFiles,
};
// Indexed by Report, whose order differs from the type numbers: FailedVettics at index 2 is 42 and
// SlowPages at index 3 is 41. Sorting the list would attach layouts to the wrong reports.
constexpr int kReportTypes[HtmlReportsDialogModel::kReports] = {39, 40, 42, 41, 43, 44};
// The order in which "Customize Selected Reports" visits the ticked reports.
constexpr HtmlReportsDialogModel::Report kCustomizeOrder[] = {
    HtmlReportsDialogModel::BrokenLinks, HtmlReportsDialogModel::PagesWithBrokenLinks,
    HtmlReportsDialogModel::FailedVettics, HtmlReportsDialogModel::SlowPages,
    HtmlReportsDialogModel::MovedPages, HtmlReportsDialogModel::Orphans,
};

// The problems field as a decimal number; anything but digits counts as 0.
int ProblemsOf(const std::string& text)
{
    // The length limit also keeps std::stoi from overflowing. "0050" gives 50, while "-5", " 50"
    // and "12345" give 0, which Ok refuses.
    if (text.empty() || text.size() > HtmlReportsDialogModel::kMaxProblemsDigits ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(text);
}

}  // namespace

HtmlReportsDialogModel::HtmlReportsDialogModel(HTMLReportOptions& options, bool httpSite, ColumnInfoArray& columns)
    : m_options(options), m_columns(columns)
{
    // Taken before anything can edit the table, since Cancel restores exactly this text.
    m_columns.write_xml(m_columnsAtStart);
    folder = options.reportFolder;
    for (int report = 0; report < kReports; ++report) {
        checked[report] = options.*kSwitches[report] != 0;
        enabled[report] = true;
    }
    // An HTTP site has no orphan files to find, a local site no moved pages.
    const Report off = httpSite ? Orphans : MovedPages;
    // Cleared even when the options had the switch on, so a successful Ok stores 0 for it unless
    // the box is ticked again.
    checked[off] = false;
    enabled[off] = false;
    problemsPerPage = std::to_string(options.problemsPerPage);
}

int HtmlReportsDialogModel::ReportTypeOf(Report report)
{
    return kReportTypes[report];
}

std::string HtmlReportsDialogModel::LayoutSectionOf(Report report)
{
    std::string title = reporter::ReportSectionName(ReportTypeOf(report));
    std::erase(title, '&');
    return title;
}

std::string HtmlReportsDialogModel::TidyFolder(const std::string& text)
{
    const char* blanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    std::string tidy = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    const std::size_t last = tidy.find_last_of("\\/");
    // Repeats the separator the text used last: "/out/html" becomes "/out/html/" and "C:\site"
    // becomes "C:\site\". Text without a separator is returned without one.
    if (last != std::string::npos && last + 1 != tidy.size())
        tidy += tidy[last];
    return tidy;
}

HtmlReportsDialogModel::Field HtmlReportsDialogModel::Ok()
{
    const int problems = ProblemsOf(problemsPerPage);
    if (problems < 1) {
        ShowMessageBox(HtmlReportsText(IDS_HTML_PROBLEMS_PER_PAGE), kCaption, kWarning);
        return Field::ProblemsPerPage;
    }
    if (folder.empty()) {
        ShowMessageBox(HtmlReportsText(IDS_HTML_NO_FOLDER), kCaption, kWarning);
        return Field::Folder;
    }
    const std::string tidy = TidyFolder(folder);
    // The field takes the tidied text before the remaining checks, so after a later refusal the
    // user sees the path that was tested.
    folder = tidy;
    if (!IsAbsoluteFilePath(tidy)) {
        ShowMessageBox(HtmlReportsText(IDS_HTML_INVALID_PATH), kCaption, kWarning);
        return Field::Folder;
    }
    // The question (or the reason the folder cannot be examined) is the message here.
    if (AskCreateMissingFolder(tidy, false) < 0)
        return Field::Folder;
    if (!CreateFolderPathEx(tidy, false)) {
        ShowMessageBox(HtmlReportsText(IDS_HTML_CANNOT_CREATE_FOLDER), kCaption, kWarning);
        return Field::Folder;
    }
    // The first write to the options; each refusal above returns before it, leaving the record
    // unchanged.
    m_options.reportFolder = tidy;
    for (int report = 0; report < kReports; ++report)
        m_options.*kSwitches[report] = checked[report] ? 1 : 0;
    m_options.problemsPerPage = problems;
    return Field::None;
}

void HtmlReportsDialogModel::Cancel()
{
    m_columns.parse_xml_text(m_columnsAtStart);
}

bool HtmlReportsDialogModel::Browse()
{
    std::string chosen;
    if (!UtlBrowseForFolder(chosen, HtmlReportsText(IDS_HTML_BROWSE_PROMPT)))
        return false;
    folder = chosen;
    return true;
}

// The ticked reports share one table, so each pass puts a report's layout into it, applies that
// report's rules and hands it to the editor before the next pass reuses it.
int HtmlReportsDialogModel::CustomizeSelectedReports(const ReportEditor& editor)
{
    const std::string file = CReporter::GetIniFileName();
    int written = 0;
    for (const Report report : kCustomizeOrder) {
        if (!checked[report])
            continue;
        const int type = ReportTypeOf(report);
        const std::string section = LayoutSectionOf(report);
        // The stored layout applies to the table's own columns, so that fields added since it
        // was stored are kept; the report's rules hold over what was stored.
        if (m_columns.merge_from_ini(section, file, false))
            reporter::SetRequiredFieldsForReport(m_columns, type);
        else
            reporter::SetDefaultColumns(m_columns, type, true);
        // Without the editor's OK the stored section is left as it was and the next report
        // follows.
        if (!editor(m_columns, type))
            continue;
        // A failed write is shown but does not stop the loop; the result counts successful writes
        // only.
        if (m_columns.save_to_ini(section, file))
            ++written;
        else
            ShowMessageBox("The layout of " + section + " could not be written to " + file + ".", kCaption, kWarning);
    }
    return written;
}
