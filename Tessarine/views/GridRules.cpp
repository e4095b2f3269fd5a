/*
 * Answers the list view's sorting, paging and menu questions from arguments alone, with no state
 * shared between calls. Only cell comparison depends on its surroundings, because strtod and
 * strcoll follow the C locale. CompareGridCells chooses a numeric or a text comparison by data
 * type, LayoutSelectionPages cuts a selection first into row bands and then into column ranges,
 * and ListMenuRules sets flags on a default menu state.
 */
#include "GridRules.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The text as a decimal number; none for an empty text, words, or "nan".
std::optional<double> NumberOf(const std::string& text)
{
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (!*begin)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end == begin || std::isnan(value))
        return std::nullopt;
    // Trailing blanks are allowed but nothing else, so "12 " is 12 while "12 kB" is no number.
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end)
        return std::nullopt;
    return value;
}

int CompareTexts(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b.empty() ? 0 : 1;
    if (b.empty())
        return -1;
    const int order = std::strcoll(a.c_str(), b.c_str());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

int CompareGridCells(int dataType, const std::string& first, const std::string& second, bool descending)
{
    // Swapping the cells reverses the whole order, so empty and non-numeric cells come last when
    // ascending but first when descending.
    const std::string& a = descending ? second : first;
    const std::string& b = descending ? first : second;
    if (dataType == 2 || dataType == 3 || dataType == 5) {
        const std::optional<double> x = NumberOf(a);
        const std::optional<double> y = NumberOf(b);
        if (!x || !y)
            return x ? -1 : (y ? 1 : 0);
        return *x < *y ? -1 : (*x > *y ? 1 : 0);
    }
    return CompareTexts(a, b);
}

int HeadingMoveTarget(int pressed, int released, int x, int left, int right)
{
    // Dragging right from 1 onto 3 with edges 100 and 200, x = 120 gives 2 and x = 150 gives 3.
    // Dragging left from 4 onto 2, x = 180 gives 3.
    const int middle = left + (right - left) / 2;
    if (pressed < released && x < middle)
        return released - 1;
    if (pressed > released && x > middle)
        return released + 1;
    return released;
}

int ClampItemsPerPage(long long value)
{
    // Clamped while still a long long, so 5000000000 becomes 10000 rather than a truncated int.
    return static_cast<int>(std::clamp<long long>(value, 1, kMaxItemsPerPage));
}

std::optional<int> PageStartRow(long long page, int itemsPerPage)
{
    if (page < 0 || itemsPerPage < 1)
        return std::nullopt;
    // Dividing avoids an overflowing product: with 10000 rows a page, page 214748 starts at
    // 2147480000 and page 214749 gives none.
    if (page > INT_MAX / itemsPerPage)
        return std::nullopt;
    return static_cast<int>(page * itemsPerPage);
}

std::vector<PrintedPage> LayoutSelectionPages(const std::vector<int>& selectedRows, const std::vector<int>& columnWidths,
                                              int printableWidth, int rowsPerPage, bool heading)
{
    std::vector<PrintedPage> pages;
    const int columns = static_cast<int>(columnWidths.size());
    // A page holding only the heading would never advance: it always has room for a row.
    const int rowsOnPage = std::max(1, rowsPerPage - (heading ? 1 : 0));
    if (selectedRows.empty() || columns == 0)
        return pages;
    // With a heading and 3 rows per page, 5 selected rows make 3 bands; widths 40, 40, 40 on a
    // printable 100 make the ranges [0,2) and [2,3), so 6 pages come out.
    for (std::size_t first = 0; first < selectedRows.size(); first += static_cast<std::size_t>(rowsOnPage)) {
        const std::size_t last = std::min(selectedRows.size(), first + static_cast<std::size_t>(rowsOnPage));
        for (int column = 0; column < columns;) {
            PrintedPage page;
            page.rows.assign(selectedRows.begin() + static_cast<std::ptrdiff_t>(first),
                             selectedRows.begin() + static_cast<std::ptrdiff_t>(last));
            page.firstColumn = column;
            int width = 0;
            // The first column is taken before any test, so one wider than the page is still
            // printed and the loop advances. The test is strict: two columns of 40 do not share a
            // width of 80.
            do {
                width += std::max(0, columnWidths[static_cast<std::size_t>(column)]);
                ++column;
            } while (column < columns && width + columnWidths[static_cast<std::size_t>(column)] < printableWidth);
            page.endColumn = column;
            pages.push_back(std::move(page));
        }
    }
    return pages;
}

ListMenuState ListMenuRules(const ListMenuInput& input)
{
    ListMenuState menu;
    const int n = input.selectedRows;
    // A page that cannot be edited greys all of Open With, even for a single row.
    if (input.canEdit && n <= 1)
        menu.textEditorsGreyed = input.isImage;
    else
        menu.openWithGreyed = true;
    if (input.allUnverified)
        menu.refreshText = n < 2 ? "&Verify Link" : "&Verify Links";
    else
        menu.refreshText = n < 2 ? "Refres&h State" : "Refres&h States";
    // For a single broken link only the source view is greyed; the browser entry stays available.
    if (n >= 2 || input.status == 0) {
        menu.viewSourceGreyed = true;
        menu.viewBrowserGreyed = n >= 2;
    } else {
        menu.activeContentEnabled = input.activeContent;
    }
    if (n >= 2)
        menu.propertiesGreyed = menu.copyPlural = true;
    menu.deployBlock = input.localSite;
    if (input.localSite) {
        menu.deployGreyed = !input.anyMarked;
        menu.markGreyedChecked = input.marked;
        menu.unmarkGreyedChecked = !input.marked;
    }
    menu.defectsGreyed = !input.canEnterDefects;
    menu.fixLinkShown = input.localSite;
    menu.fixLinkEnabled = input.localSite && n == 1 && (input.status == 0 || input.namesBrokenLink);
    return menu;
}
