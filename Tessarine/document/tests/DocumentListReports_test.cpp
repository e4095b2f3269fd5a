// The list reports of a loaded site map, one page at a time through the reporter component:
// headings with their required marks, pages with their captions and row numbers, surplus
// rows removed, a start past the end changing nothing, the empty report, the deployment
// icons, sorting, column commands and the report commands' enabling.

#include "DocumentTestSupport.h"
#include "ScanUi.h"

#include "ListReportView.h"
#include "TSLDoc.h"
#include "Uri.h"
#include "VaReporterLib.h"

#include "ColumnInfoArray.h"
#include "E2eSite.h"

#include <gtest/gtest.h>

#include <map>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using doctest::ScanUi;

// Report indices of the reporter.
constexpr int kAllPagesReport = 3;      // HTML pages
constexpr int kJavaAppletsReport = 9;   // none in the fixture
constexpr int kBrokenLinksReport = 25;  // links not found

// A grid as the list view's would be, kept as texts.
class RecordingGrid : public IReportGrid {
public:
    void SetColumnCount(int count) override { headings.assign(static_cast<std::size_t>(count), {}); }
    void SetHeading(int column, const std::string& title, Alignment alignment) override
    {
        headings.at(static_cast<std::size_t>(column)) = title;
        alignments[column] = alignment;
    }
    int FindColumn(const std::string& heading) const override
    {
        for (std::size_t i = 0; i < headings.size(); ++i)
            if (headings[i] == heading)
                return static_cast<int>(i);
        return -1;
    }
    int RowCount() const override { return static_cast<int>(rows.size()); }
    void AppendRow() override { rows.push_back({}); }
    void DeleteRow(int row) override { rows.erase(rows.begin() + row); }
    void SetRowHeading(int row, const std::string& text) override { rows.at(static_cast<std::size_t>(row)).number = text; }
    void SetCell(int column, int row, const std::string& text) override
    {
        rows.at(static_cast<std::size_t>(row)).cells[column] = text;
    }
    void SetCellIcon(int column, int row, int icon) override
    {
        rows.at(static_cast<std::size_t>(row)).icons[column] = icon;
    }
    void FitColumns() override { ++fits; }
    void SetCaption(const std::string& text) override { caption = text; }

    struct Row {
        std::string number;
        std::map<int, std::string> cells;
        std::map<int, int> icons;
    };
    std::vector<std::string> headings;
    std::map<int, Alignment> alignments;
    std::vector<Row> rows;
    std::string caption;
    int fits = 0;
};

class RecordingListView : public IListReportView {
public:
    IReportGrid& Grid() override { return grid; }
    int RowsPerPage() const override { return rowsPerPage; }
    int ReportIndex() const override { return report; }
    void SetReportIndex(int index) override { report = index; }
    // The view shows a page by asking the document for its rows, as the List View does.
    void ShowPage(int page) override
    {
        pages.push_back(page);
        if (doc)
            doc->GetNextSet(grid, (page < 0 ? 0 : page) * rowsPerPage, rowsPerPage);
    }
    void GoToRow(int row) override { rowsGoneTo.push_back(row); }
    int SelectReport(int index) override
    {
        report = index;
        return index;
    }

    RecordingGrid grid;
    CTSLDoc* doc = nullptr;
    int rowsPerPage = 10;
    int report = kAllPagesReport;
    std::vector<int> pages, rowsGoneTo;
};

class ListReportUi : public ScanUi {
public:
    IListReportView* ListReportView() override { return &view; }
    RecordingListView view;
};

class DocumentListReports : public doctest::DocumentOnPrivateBus<ListReportUi> {
protected:
    int rowsOfReport(int report)
    {
        int rows = -1;
        EXPECT_EQ(doc.GetReporter()->SelectReport(report), S_OK);
        EXPECT_EQ(doc.GetReporter()->NumberOfItemsInReport(rows), S_OK);
        return rows;
    }
};

TEST_F(DocumentListReports, PagesOfAReportCarryTheirCaptionRowNumbersAndNoSurplusRows)
{
    loadFixtureMap(environment.root() / "Fixture.vts");
    const int total = rowsOfReport(kAllPagesReport);
    ASSERT_GT(total, 10) << "the fixture's map should fill more than one page";
    const int pages = (total + 9) / 10;
    RecordingListView& view = ui.view;
    view.doc = &doc;
    RecordingGrid& grid = view.grid;
    // The loaded map's start page is the selected page: the view shows the page of its row,
    // with the cursor on it.
    ASSERT_NE(doc.GetCurrentNode(), nullptr);
    std::int32_t index = -1;
    ASSERT_EQ(doc.GetReporter()->SearchReport(doc.GetCurrentNode()->normalized(), index), S_OK);
    ASSERT_GE(index, 0);
    doc.UpdateGrid(view);
    ASSERT_FALSE(view.pages.empty());
    EXPECT_EQ(view.pages.back(), index / 10);
    ASSERT_FALSE(view.rowsGoneTo.empty());
    EXPECT_EQ(view.rowsGoneTo.back(), index % 10);
    ASSERT_GT(grid.rows.size(), static_cast<std::size_t>(index % 10));
    EXPECT_EQ(grid.rows[static_cast<std::size_t>(index % 10)].cells.at(grid.FindColumn("Path*")),
              doc.GetCurrentNodeUrl());
    // Without a selected page the report starts at its first row.
    doc.ForgetSiteAddresses();
    doc.UpdateGrid(view);

    // headings: required columns marked, one of them the path
    ASSERT_FALSE(grid.headings.empty());
    const int path = grid.FindColumn("Path*");
    ASSERT_GE(path, 0);
    std::string title;
    ASSERT_EQ(doc.GetReporter()->get_Title(title), S_OK);
    EXPECT_EQ(grid.caption, title + ": " + std::to_string(total) + " items, page 1 of " + std::to_string(pages));
    ASSERT_EQ(grid.rows.size(), 10u);
    EXPECT_EQ(grid.rows[0].number, "1");
    EXPECT_EQ(grid.rows[9].number, "10");
    EXPECT_EQ(grid.rows[0].cells.size(), grid.headings.size());

    // the last page: its rows only, the others of the grid removed
    const int lastStart = (pages - 1) * 10;
    ASSERT_TRUE(doc.GetNextSet(grid, lastStart, 10));
    EXPECT_EQ(grid.rows.size(), static_cast<std::size_t>(total - lastStart));
    EXPECT_EQ(grid.rows.front().number, std::to_string(lastStart + 1));
    EXPECT_EQ(grid.caption, title + ": " + std::to_string(total) + " items, page " + std::to_string(pages) + " of " +
                                std::to_string(pages));

    // past the end: nothing changes
    const auto before = grid.rows.size();
    const std::string caption = grid.caption;
    EXPECT_FALSE(doc.GetNextSet(grid, total, 10));
    EXPECT_EQ(grid.rows.size(), before);
    EXPECT_EQ(grid.caption, caption);

    // a path marked for deployment: icon 14 for a page (image 1), 16 otherwise
    ASSERT_TRUE(doc.GetNextSet(grid, 0, 10));
    std::map<std::string, int> images;
    std::vector<ReporterRow> rows;
    doc.GetReporter()->EnumResetTo(0);
    ASSERT_EQ(doc.GetReporter()->EnumNext(10, rows), S_OK);
    for (const ReporterRow& row : rows)
        images[row.texts.at(static_cast<std::size_t>(path))] = row.image;
    for (const auto& [marked, image] : images)
        doc.DeploymentMarks().insert(marked);
    ASSERT_TRUE(doc.GetNextSet(grid, 0, 10));
    for (const RecordingGrid::Row& row : grid.rows) {
        const int image = images.at(row.cells.at(path));
        EXPECT_EQ(row.icons.at(path), image == 1 ? 14 : 16) << row.cells.at(path);
    }
}

TEST_F(DocumentListReports, SortingColumnsAndTheEmptyReport)
{
    loadFixtureMap(environment.root() / "Fixture.vts");
    RecordingListView& view = ui.view;
    view.doc = &doc;
    RecordingGrid& grid = view.grid;
    doc.UpdateGrid(view);
    const int path = grid.FindColumn("Path*");
    ASSERT_GE(path, 0);

    // descending, then ascending by the path column
    doc.SortList(view, 0, path, true);
    ASSERT_GE(grid.rows.size(), 2u);
    EXPECT_GE(grid.rows[0].cells.at(path), grid.rows[1].cells.at(path));
    doc.SortList(view, 0, path, false);
    EXPECT_LE(grid.rows[0].cells.at(path), grid.rows[1].cells.at(path));

    // the column table, a column moved and deleted through the reporter
    ColumnInfoArray columns;
    ASSERT_TRUE(doc.GetReportColumns(columns));
    const std::size_t shown = grid.headings.size();
    const std::vector<std::string> headings = grid.headings;
    doc.MoveColumn(-1, 2);  // nothing
    doc.MoveColumn(0, static_cast<int>(shown) - 1);
    doc.UpdateGrid(view);
    EXPECT_EQ(grid.headings.back(), headings.front());
    EXPECT_EQ(ui.hints.back(), kHintReloadFromDocument);

    // a report without rows: the caption with zeros and an empty grid
    doc.OnSelectReport(32798 + kJavaAppletsReport);
    ASSERT_EQ(view.report, kJavaAppletsReport);
    ASSERT_EQ(rowsOfReport(kJavaAppletsReport), 0);
    EXPECT_TRUE(doc.GetNextSet(grid, 0, 10));
    EXPECT_TRUE(grid.rows.empty());
    EXPECT_EQ(grid.caption, "Java Applets: 0 items, page 0 of 0");
}

TEST_F(DocumentListReports, ReportCommandsWaitForASiteMapAndFollowTheKindOfSite)
{
    bool checked = false;
    EXPECT_FALSE(doc.OnUpdateSelectReport(32801, checked));
    EXPECT_TRUE(checked);  // report 3, the initial one
    loadFixtureMap(environment.root() / "Fixture.vts");      // a local folder's map
    EXPECT_TRUE(doc.OnUpdateSelectReport(32801, checked));
    EXPECT_FALSE(doc.OnUpdateSelectReport(32826, checked));
    EXPECT_TRUE(doc.OnUpdateSelectReport(32828, checked));
    doc.GetScanParameters().home_page_type = TStartupParameters::kHttpSite;
    EXPECT_TRUE(doc.OnUpdateSelectReport(32826, checked));
    EXPECT_FALSE(doc.OnUpdateSelectReport(32828, checked));

    // choosing a report: the List View tab, the view's report, the check mark
    doc.OnSelectReport(32798 + kBrokenLinksReport);
    EXPECT_EQ(ui.tabs.back(), kTabListView);
    EXPECT_EQ(ui.view.report, kBrokenLinksReport);
    int type = 0;
    ASSERT_EQ(doc.GetReporter()->get_ReportType(type), S_OK);
    EXPECT_EQ(type, kBrokenLinksReport);
    EXPECT_TRUE(doc.OnUpdateSelectReport(32798 + kBrokenLinksReport, checked));
    EXPECT_TRUE(checked);
    EXPECT_EQ(ui.hints.back(), kHintReloadFromDocument);
}

}  // namespace
