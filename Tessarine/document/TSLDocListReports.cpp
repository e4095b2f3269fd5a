// CTSLDoc: the report generator of the document and the list reports it serves, one page
// of rows at a time.

#include "TSLDoc.h"

#include "ColumnInfoArray.h"
#include "CrandleClient.h"
#include "DocumentStrings.h"
#include "HResultText.h"
#include "ListReportView.h"
#include "ReportComponents.h"
#include "Uri.h"
#include "VaReporterLib.h"
#include "com/ClassRegistry.h"

#include "VarloRunTime.h"

#include <algorithm>
#include <cstdio>

namespace {

// Reports are known by index. A newly made reporter starts on this one; the problems report below
// replaces the view's own choice in UpdateGrid while m_bShowProblems is set.
constexpr int kDefaultReport = 3;
constexpr int kProblemsReport = 23;
constexpr int kFirstReportCommand = 32799;
constexpr int kLastReportCommand = 32836;
// One less than the first command, so indexes count from 1: command 32799 gives report 1 and 32836
// gives report 38.
constexpr int kReportCommandBase = 32798;
// Report commands that do not apply to a kind of site.
constexpr int kNotForLocalSites = 32826;
constexpr int kNotForWebSites = 32828;
// The icons of the path cell of a row marked for deployment.
constexpr int kDeployIconForPage = 14;
constexpr int kDeployIconOther = 16;
constexpr std::uint32_t kListTrace = crG21;  // category bit 20

// Codes other than 1 and 2 mean left, including the 0 that UpdateGrid passes for a column without
// an alignment entry.
IReportGrid::Alignment AlignmentOfCode(int code)
{
    switch (code) {
    case 1: return IReportGrid::kRight;
    case 2: return IReportGrid::kCentre;
    default: return IReportGrid::kLeft;
    }
}

// Rounds up, so 41 rows at 20 a page make (41 + 19) / 20 = 3 pages. Given a row number counted
// from 1 it yields the page holding that row: row 21 gives 40 / 20 = 2. rowsPerPage must not be
// zero; GetNextSet refuses a count below 1 before it comes here.
int PagesOf(int rows, int rowsPerPage)
{
    return (rows + rowsPerPage - 1) / rowsPerPage;
}

// Tries to create the reporter, and on failure registers the components and tries exactly once
// more. When the registration itself fails, the status of the first attempt is what the caller
// sees.
HRESULT CreateReporter(ComPtr<IReporter>& reporter)
{
    void* object = nullptr;
    HRESULT status = platform::com::CoCreateInstance(vareporter::kReporterVersionIndependentProgId,
                                                     vareporter::IID_IReporter, &object);
    if (FAILED(status)) {
        // Not registered yet in this user's store: the component beside the program is.
        std::string reason;
        if (!RegisterReportComponents(reason)) {
            RuntimeWarning(crGeneral2, "CTSLDoc::GetReporter: %s\n", reason.c_str());
            return status;
        }
        status = platform::com::CoCreateInstance(vareporter::kReporterVersionIndependentProgId,
                                                 vareporter::IID_IReporter, &object);
    }
    if (SUCCEEDED(status) && object)
        reporter = ComPtr<IReporter>::Adopt(static_cast<IReporter*>(object));
    // Success without an object becomes E_POINTER, so a caller that sees success can use the
    // reporter without testing it.
    return SUCCEEDED(status) && !object ? E_POINTER : status;
}

}  // namespace

// Makes the reporter on first use and hands out a borrowed pointer, which must not be kept beyond
// ReleaseReporter. Callers must expect null.
IReporter* CTSLDoc::GetReporter()
{
    if (m_pReporter)
        return m_pReporter.get();
    // Without an engine there is nothing to report on: the document is letting its engine
    // go (a view that refreshes while the program ends asks last), or binding it failed,
    // which was told then.
    if (!m_pCrandle) {
        RuntimeTrace(kListTrace, "CTSLDoc::GetReporter: no engine is bound, no reporter is made\n");
        return nullptr;
    }
    ComPtr<IReporter> reporter;
    HRESULT status = CreateReporter(reporter);
    if (FAILED(status)) {
        Fatal(TextWithStatus("Failed to load reporter:\n%s", status));
        return nullptr;
    }
    // The reporter is pointed at the engine by the server name and object path of the document's
    // own client, so the two talk to the same engine object.
    CScanningObjectRef engine(m_pCrandle->serverName(), m_pCrandle->objectPath());
    status = reporter->SetScanningObject(&engine);
    if (FAILED(status)) {
        Fatal(TextWithStatus("Failed to set scanning object:\n%s", status));
        return nullptr;
    }
    status = reporter->SelectReport(kDefaultReport);
    // A missing default report is only logged: the reporter is kept, since UpdateGrid and
    // OnSelectReport choose a report of their own.
    if (FAILED(status))
        RuntimeError("%s\n", TextWithStatus("Failed to set default report:\n%s", status).c_str());
    // Stored only after the engine was set. A failure above leaves the member empty, so the next
    // call starts afresh instead of returning a reporter without an engine.
    m_pReporter = reporter;
    return m_pReporter.get();
}

// Lets go of the engine before the reporter itself. A later GetReporter makes a new reporter if an
// engine is still bound.
void CTSLDoc::ReleaseReporter()
{
    if (!m_pReporter)
        return;
    m_pReporter->ReleaseScanningObject();
    m_pReporter = nullptr;
}

// Brings the reporter to the view's report, sets the headings, then shows a page. With a selected
// page the view is told which page and row to show; without one the first rows are loaded here.
void CTSLDoc::UpdateGrid(IListReportView& view)
{
    IReporter* reporter = GetReporter();
    if (!reporter)
        return;
    // After the engine read files again the report's rows are made anew (its old rows are
    // gone with the nodes they named).
    const bool remake = m_bReportStale;
    // While the document is busy the mark stays set, so later updates make the rows anew again
    // until one runs after the work has ended.
    if (remake && !IsBusy())
        m_bReportStale = false;
    if (m_bShowProblems) {
        reporter->SelectReport(kProblemsReport);
    } else {
        int current = 0;
        // The report is left alone when the reporter is already on it and nothing is stale. If the
        // current type cannot be read, the report is selected as well.
        if (remake || FAILED(reporter->get_ReportType(current)) || current != view.ReportIndex())
            reporter->SelectReport(view.ReportIndex());
    }
    std::vector<std::string> titles;
    std::vector<std::int32_t> aligns;
    std::vector<std::int32_t> required;
    if (SUCCEEDED(reporter->Fields(titles, aligns, required))) {
        IReportGrid& grid = view.Grid();
        grid.SetColumnCount(static_cast<int>(titles.size()));
        for (std::size_t i = 0; i < titles.size(); ++i) {
            // The star belongs to the heading text itself: GetNextSet finds the path column by the
            // heading "Path*", so changing this suffix would cost that column its icons.
            const bool mark = i < required.size() && required[i] != 0;
            grid.SetHeading(static_cast<int>(i), titles[i] + (mark ? "*" : ""),
                            AlignmentOfCode(i < aligns.size() ? aligns[i] : 0));
        }
    }
    // The page that holds the selected page, with the cursor on its row; the page shown
    // before when the report does not list it.
    if (m_pSelectedPage) {
        // Starts at -1, so an answer that leaves the index alone counts as not listed.
        std::int32_t index = -1;
        const HRESULT status = reporter->SearchReport(m_pSelectedPage->normalized(), index);
        // At least 1, because the row count is a divisor below.
        const int rows = std::max(1, view.RowsPerPage());
        if (FAILED(status) || index < 0) {
            view.ShowPage(-1);
        } else {
            // Pages and rows count from 0 here: index 45 with 20 rows a page is page 2, row 5.
            view.ShowPage(index / rows);
            view.GoToRow(index % rows);
        }
        return;
    }
    GetNextSet(view.Grid(), 0, view.RowsPerPage());
    RuntimeTrace(kListTrace, "CTSLDoc::UpdateGrid() - view synchronization ignored... no selected uri available");
}

// Shows up to count rows of the report from the row start, counted from 0. Grid rows are reused:
// existing ones are overwritten, missing ones appended and surplus ones deleted. A false result
// leaves the grid as it was; an empty report is shown as such and gives true.
bool CTSLDoc::GetNextSet(IReportGrid& grid, int start, int count)
{
    IReporter* reporter = GetReporter();
    if (!reporter || count < 1)
        return false;
    int total = 0;
    reporter->NumberOfItemsInReport(total);
    if (total == 0)
        return DisplayEmptyReport(grid);
    if (start >= total) {
        RuntimeWarning(crGeneral1, "CTSLDoc::GetNextSet() - Start position >= number of items in report");
        return false;
    }
    reporter->EnumResetTo(start);
    // The caption counts pages from 1. With start 40, count 20 and 95 rows, PagesOf(41, 20) is 3
    // and PagesOf(95, 20) is 5, so it tells page 3 of 5.
    grid.SetCaption(ReportCaption(total, PagesOf(start + 1, count), PagesOf(total, count)));

    const int pathColumn = grid.FindColumn("Path*");
    std::vector<ReporterRow> rows;
    if (reporter->EnumNext(count, rows) != S_OK)
        rows.clear();
    int i = 0;
    for (; i < count && i < static_cast<int>(rows.size()); ++i) {
        const ReporterRow& row = rows[static_cast<std::size_t>(i)];
        if (i == grid.RowCount())
            grid.AppendRow();
        // Row numbers run through the whole report, not the page: the first row of a page that
        // starts at 40 is headed 41.
        grid.SetRowHeading(i, std::to_string(start + 1 + i));
        for (std::size_t j = 0; j < row.texts.size(); ++j)
            grid.SetCell(static_cast<int>(j), i, row.texts[j]);
        // The mark is looked up by the text shown in the path cell, so the deployment marks must
        // be spelled as the report spells its paths. Without a path column no icon is set.
        if (pathColumn >= 0) {
            int icon = row.image;
            if (static_cast<std::size_t>(pathColumn) < row.texts.size() &&
                m_DeploymentMarks.count(row.texts[static_cast<std::size_t>(pathColumn)]) != 0)
                icon = row.image == 1 ? kDeployIconForPage : kDeployIconOther;
            grid.SetCellIcon(pathColumn, i, icon);
        }
    }
    // Here i is the number of rows just filled; what remains of a longer page is removed from the
    // end.
    while (grid.RowCount() > i)
        grid.DeleteRow(grid.RowCount() - 1);
    grid.FitColumns();
    return true;
}

// Takes away the rows but leaves the column headings, and tells zero rows and pages in the
// caption.
bool CTSLDoc::DisplayEmptyReport(IReportGrid& grid)
{
    RuntimeTrace(kListTrace, "CTSLDoc::DisplayEmptyReport() - Zero items in selected report");
    if (!GetReporter())
        return false;
    grid.SetCaption(ReportCaption(0, 0, 0));
    while (grid.RowCount() > 0)
        grid.DeleteRow(grid.RowCount() - 1);
    return true;
}

// Reads the title from the reporter only if there is one and does not make one. The format must
// take the title, the total, the page and the page count in this order. The 64 extra bytes hold
// the three numbers, at most 11 characters each, and the end mark.
std::string CTSLDoc::ReportCaption(int total, int page, int pages)
{
    std::string title;
    if (m_pReporter)
        m_pReporter->get_Title(title);
    const std::string format = DocumentText(IDS_REPORT_CAPTION);
    std::vector<char> text(format.size() + title.size() + 64);
    std::snprintf(text.data(), text.size(), format.c_str(), title.c_str(), total, page, pages);
    return text.data();
}

// The reporter sorts the whole report, then the same stretch from start is loaded again, so the
// page keeps its place while its rows change. After a failed sort the grid is not touched.
void CTSLDoc::SortList(IListReportView& view, int start, int column, bool descending)
{
    IReporter* reporter = GetReporter();
    if (!reporter)
        return;
    const HRESULT status = reporter->SortAndFilter(column, 0, "", descending ? 2 : 1);
    if (FAILED(status)) {
        RuntimeError("%s\n", TextWithStatus("Failed to sort list view:\n%s", status).c_str());
        return;
    }
    GetNextSet(view.Grid(), start, view.RowsPerPage());
}

bool CTSLDoc::GetReportColumns(ColumnInfoArray& columns)
{
    IReporter* reporter = GetReporter();
    std::string xml;
    if (!reporter || FAILED(reporter->GetColumns(xml)))
        return false;
    return columns.parse_xml_text(xml);
}

// An index of -1 stands for no column and ends the call without a refresh. After a failed move the
// views still reload, so they show the order the reporter really has.
void CTSLDoc::MoveColumn(int from, int to)
{
    if (from == -1 || to == -1)
        return;
    if (IReporter* reporter = GetReporter()) {
        const HRESULT status = reporter->MoveColumn(from, to);
        if (FAILED(status))
            RuntimeError("%s\n", TextWithStatus("Failed to move column in list view:\n%s", status).c_str());
    }
    m_ui.UpdateAllViews(kHintReloadFromDocument);
}

void CTSLDoc::DeleteColumn(int column)
{
    if (IReporter* reporter = GetReporter())
        reporter->DeleteColumn(column);
    m_ui.UpdateAllViews(kHintReloadFromDocument);
}

void CTSLDoc::AddColumn(int field)
{
    if (IReporter* reporter = GetReporter())
        reporter->AddColumn(field);
    m_ui.UpdateAllViews(kHintReloadFromDocument);
}

// Turns a menu command into a report index and brings both the view and the reporter to it;
// commands outside the range are ignored.
void CTSLDoc::OnSelectReport(int command)
{
    if (command < kFirstReportCommand || command > kLastReportCommand)
        return;
    m_nCurrentReportCommand = command;
    m_ui.ShowTab(kTabListView);
    int index = command - kReportCommandBase;
    // The view may answer with another index than the one asked for. The reporter gets that
    // answer, so both stay on the same report.
    if (IListReportView* view = m_ui.ListReportView())
        index = view->SelectReport(index);
    if (IReporter* reporter = GetReporter()) {
        const HRESULT status = reporter->SelectReport(index);
        if (FAILED(status))
            RuntimeError("%s\n", TextWithStatus("IReporter::SelectReport() failed:\n%s", status).c_str());
    }
    m_ui.UpdateAllViews(kHintReloadFromDocument);
}

bool CTSLDoc::OnUpdateSelectReport(int command, bool& checked) const
{
    // Set before the early returns, so the current report keeps its check mark even when its
    // command is disabled.
    checked = command == m_nCurrentReportCommand;
    if (!HasSiteMap())
        return false;
    if (command == kNotForLocalSites && m_ScanParameters.home_page_type == TStartupParameters::kLocalSite)
        return false;
    if (command == kNotForWebSites && m_ScanParameters.home_page_type == TStartupParameters::kHttpSite)
        return false;
    return true;
}

void CTSLDoc::OnCustomizeReport()
{
    IReporter* reporter = GetReporter();
    if (!reporter)
        return;
    IListReportView* view = m_ui.ListReportView();
    // The report on display is selected first, so the customizing applies to what the user sees.
    // Without a view the reporter's current report is taken.
    HRESULT status = view ? reporter->SelectReport(view->ReportIndex()) : S_OK;
    if (SUCCEEDED(status))
        status = reporter->CustomizeReport();
    if (FAILED(status)) {
        RuntimeError("%s\n", TextWithStatus("CustomizeReport() failed:\n%s", status).c_str());
        return;
    }
    m_ui.UpdateAllViews(kHintReloadFromDocument);
}

void CTSLDoc::OnManageCustomReports()
{
    IReporter* reporter = GetReporter();
    if (!reporter)
        return;
    IListReportView* view = m_ui.ListReportView();
    if (view)
        reporter->SelectReport(view->ReportIndex());
    const HRESULT status = reporter->ManageCustomReports();
    if (FAILED(status)) {
        RuntimeError("%s\n", TextWithStatus("CustomizeReport() failed:\n%s", status).c_str());
        return;
    }
    // Only S_OK moves the view to the reporter's report; other success codes just reload the
    // views. Command 0 lies outside the menu's range, so no report command stays checked.
    if (status == S_OK) {
        m_nCurrentReportCommand = 0;
        int type = 0;
        if (view && SUCCEEDED(reporter->get_ReportType(type)))
            view->SetReportIndex(type);
        m_ui.ShowTab(kTabListView);
    }
    m_ui.UpdateAllViews(kHintReloadFromDocument);
}
