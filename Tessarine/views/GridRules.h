#pragma once

// The list view's rules without a window toolkit: how report cells sort, where a dragged
// heading lands, how many rows a page may hold, which entries of the context menu a row
// offers, and how the selected rows of a wide report are laid out on printed pages in column
// bands.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The order of two cells of a column whose data type is given (1 text, 2/3/5 numbers, 4 and
// others text): negative, 0 or positive. Descending exchanges the cells first. Number cells
// that hold no number (empty, "nan", words) sort as empty cells: after every number.
int CompareGridCells(int dataType, const std::string& a, const std::string& b, bool descending);

// The column a heading pressed at column pressed and released over column released lands
// on: the release point's x against the middle of the released heading's left and right
// edges decides between the column and its neighbour.
int HeadingMoveTarget(int pressed, int released, int x, int left, int right);

// Rows per page: 1 to kMaxItemsPerPage.
inline constexpr int kMaxItemsPerPage = 10000;
int ClampItemsPerPage(long long value);
// The first row of a page of the given size; none when it lies beyond what an int row
// number can hold.
std::optional<int> PageStartRow(long long page, int itemsPerPage);

// One printed page of the selection: the rows (indices into the grid) and the columns
// [firstColumn, endColumn) it shows.
struct PrintedPage {
    std::vector<int> rows;
    int firstColumn = 0;
    int endColumn = 0;
};

// Lays out the selected rows on pages: each page holds up to rowsPerPage rows (the heading,
// when printed, takes one of them) of one band, with the columns that fit the printable
// width from the band's next column (at least one); a band's rows go on as many pages as
// its columns need, then the next rows start a new band. Every selected row and column is
// printed exactly once, and the page count is the number of pages.
std::vector<PrintedPage> LayoutSelectionPages(const std::vector<int>& selectedRows, const std::vector<int>& columnWidths,
                                              int printableWidth, int rowsPerPage, bool heading);

// What the context menu of a row is built from: the selected rows, the right-clicked row's
// page (the document's selected page) and the site.
struct ListMenuInput {
    int selectedRows = 0;
    bool canEdit = false;          // the page may be opened for editing
    bool isImage = false;
    int status = 1;                // the page's link state (0 broken)
    bool activeContent = false;
    bool allUnverified = false;    // every selected row shows the unverified link picture
    bool localSite = false;
    bool marked = false;           // the row's path is marked for deployment
    bool anyMarked = false;
    bool canEnterDefects = false;  // the defect-entry tool was found and a site map is present
    bool namesBrokenLink = false;  // the row names one broken link of its page
};

struct ListMenuState {
    bool openWithGreyed = false;  // the whole Open With entry
    bool textEditorsGreyed = false;  // Open with Text Editor, Open with Word Processor
    std::string refreshText;
    bool viewSourceGreyed = false;
    bool viewBrowserGreyed = false;
    bool activeContentEnabled = false;
    bool propertiesGreyed = false;
    bool copyPlural = false;
    bool deployBlock = false;  // Mark, Unmark and Deploy are offered
    bool deployGreyed = false;
    bool markGreyedChecked = false;
    bool unmarkGreyedChecked = false;
    bool defectsGreyed = false;
    bool fixLinkShown = false;
    bool fixLinkEnabled = false;
};

// The row's menu: a broken link of one row can be fixed on a local site, whether the row is
// the missing page itself or a page with the link.
ListMenuState ListMenuRules(const ListMenuInput& input);
