// The list view's rules: cell sorting by data type, the landing column of a dragged heading,
// rows per page and page starts, the context menu of a row, and the printed layout of
// selected rows in column bands.

#include "GridRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

namespace {

std::vector<std::string> Sorted(int type, std::vector<std::string> cells, bool descending)
{
    std::stable_sort(cells.begin(), cells.end(), [&](const std::string& a, const std::string& b) {
        return CompareGridCells(type, a, b, descending) < 0;
    });
    return cells;
}

TEST(GridRules, CellsSortByTheirColumnsDataType)
{
    // Numbers by value; empty cells and cells without a number after every number.
    EXPECT_EQ(Sorted(2, {"10", "", "9", "nan", "x", "-1.5"}, false),
              (std::vector<std::string>{"-1.5", "9", "10", "", "nan", "x"}));
    EXPECT_EQ(Sorted(3, {"10", "", "9", "nan"}, true), (std::vector<std::string>{"", "nan", "10", "9"}));
    // Texts: empty cells last when ascending.
    EXPECT_EQ(Sorted(1, {"b", "", "a"}, false), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(Sorted(4, {"10", "9"}, false), (std::vector<std::string>{"10", "9"}));
    // The order is a strict weak order for numbers mixed with junk (sorting relies on it).
    const std::vector<std::string> cells {"nan", "1", "", "x", "2", "nan", "inf", "-inf"};
    for (const auto& a : cells)
        for (const auto& b : cells)
            EXPECT_EQ(CompareGridCells(5, a, b, false), -CompareGridCells(5, b, a, false)) << a << " " << b;
}

TEST(GridRules, ADraggedHeadingLandsByTheHalfOfTheHeadingItIsReleasedOver)
{
    // Heading 5 spans x 500..600: the left half gives 4, the right half 5.
    EXPECT_EQ(HeadingMoveTarget(2, 5, 520, 500, 600), 4);
    EXPECT_EQ(HeadingMoveTarget(2, 5, 580, 500, 600), 5);
    // Released on the right half of heading 1 (100..200): its own place.
    EXPECT_EQ(HeadingMoveTarget(2, 1, 180, 100, 200), 2);
    EXPECT_EQ(HeadingMoveTarget(2, 1, 120, 100, 200), 1);
}

TEST(GridRules, RowsPerPageAndPageStartsStayInRange)
{
    EXPECT_EQ(ClampItemsPerPage(0), 1);
    EXPECT_EQ(ClampItemsPerPage(-5), 1);
    EXPECT_EQ(ClampItemsPerPage(999999999), kMaxItemsPerPage);
    EXPECT_EQ(ClampItemsPerPage(20), 20);
    EXPECT_EQ(PageStartRow(3, 20), 60);
    EXPECT_EQ(PageStartRow(999999998, kMaxItemsPerPage), std::nullopt);
    EXPECT_EQ(PageStartRow(-1, 20), std::nullopt);
    EXPECT_EQ(PageStartRow(INT_MAX, 1), INT_MAX);
}

TEST(GridRules, SelectedRowsPrintOnceInColumnBands)
{
    // Three rows of a report four columns wide, two of which fit the paper.
    const std::vector<int> widths {100, 120, 90, 150};
    auto pages = LayoutSelectionPages({2, 5, 7}, widths, 250, 40, true);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].rows, (std::vector<int>{2, 5, 7}));
    EXPECT_EQ(pages[0].firstColumn, 0);
    EXPECT_EQ(pages[0].endColumn, 2);
    EXPECT_EQ(pages[1].rows, (std::vector<int>{2, 5, 7}));
    EXPECT_EQ(pages[1].firstColumn, 2);
    EXPECT_EQ(pages[1].endColumn, 4);
    // A narrower paper: the last column needs a page of its own.
    pages = LayoutSelectionPages({2, 5, 7}, widths, 230, 40, true);
    EXPECT_EQ(pages.size(), 3u);

    // Page by page, every row with every column exactly once, also when a page holds one
    // row besides the heading, or less than that, and a column is wider than the paper.
    for (int rowsPerPage : {0, 1, 2, 3, 50}) {
        const std::vector<int> rows {0, 1, 2, 3, 4, 5, 6};
        const std::vector<int> wide {400, 50, 50, 0, 500};
        std::multiset<std::pair<int, int>> printed;
        for (const PrintedPage& page : LayoutSelectionPages(rows, wide, 300, rowsPerPage, true)) {
            EXPECT_FALSE(page.rows.empty());
            EXPECT_LT(page.firstColumn, page.endColumn);
            for (int row : page.rows)
                for (int column = page.firstColumn; column < page.endColumn; ++column)
                    printed.insert({row, column});
        }
        EXPECT_EQ(printed.size(), rows.size() * wide.size()) << rowsPerPage;
        const std::set<std::pair<int, int>> distinct(printed.begin(), printed.end());
        EXPECT_EQ(distinct.size(), printed.size());
    }
    EXPECT_TRUE(LayoutSelectionPages({}, widths, 250, 40, true).empty());
}

}  // namespace

// The row's menu: viewing needs one good page, the Open With entries an editable page (the
// text editors no image), Fix Link a local site and one row that names a broken link.
TEST(GridRules, TheRowMenuFollowsTheSelectionThePageAndTheSite)
{
    const auto input = [](auto change) {
        ListMenuInput in;
        in.selectedRows = 1;
        in.canEdit = true;
        in.localSite = true;
        change(in);
        return in;
    };
    const struct {
        const char* what;
        ListMenuInput in;
        bool openWithGreyed, textEditorsGreyed, viewSourceGreyed, viewBrowserGreyed, activeEnabled, propertiesGreyed,
            fixShown, fixEnabled;
        const char* refresh;
    } cases[] = {
        {"one good page", input([](ListMenuInput&) {}), false, false, false, false, false, false, true, false,
         "Refres&h State"},
        {"an image", input([](ListMenuInput& i) { i.isImage = true; }), false, true, false, false, false, false, true,
         false, "Refres&h State"},
        {"active content", input([](ListMenuInput& i) { i.activeContent = true; }), false, false, false, false, true,
         false, true, false, "Refres&h State"},
        {"the missing page", input([](ListMenuInput& i) { i.status = 0; i.canEdit = false; }), true, false, true, false,
         false, false, true, true, "Refres&h State"},
        {"a page naming a broken link", input([](ListMenuInput& i) { i.namesBrokenLink = true; }), false, false, false,
         false, false, false, true, true, "Refres&h State"},
        {"two rows", input([](ListMenuInput& i) { i.selectedRows = 2; i.status = 0; i.allUnverified = true; }), true,
         false, true, true, false, true, true, false, "&Verify Links"},
        {"a web site", input([](ListMenuInput& i) { i.localSite = false; i.status = 0; }), false, false, true, false,
         false, false, false, false, "Refres&h State"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ListMenuState menu = ListMenuRules(c.in);
        EXPECT_EQ(menu.openWithGreyed, c.openWithGreyed);
        EXPECT_EQ(menu.textEditorsGreyed, c.textEditorsGreyed);
        EXPECT_EQ(menu.viewSourceGreyed, c.viewSourceGreyed);
        EXPECT_EQ(menu.viewBrowserGreyed, c.viewBrowserGreyed);
        EXPECT_EQ(menu.activeContentEnabled, c.activeEnabled);
        EXPECT_EQ(menu.propertiesGreyed, c.propertiesGreyed);
        EXPECT_EQ(menu.fixLinkShown, c.fixShown);
        EXPECT_EQ(menu.fixLinkEnabled, c.fixEnabled);
        EXPECT_EQ(menu.refreshText, c.refresh);
        EXPECT_EQ(menu.deployBlock, c.in.localSite);
    }
}
