/*
 * Maps report type numbers to section names and applies each report's column rules to a table the
 * caller owns. The rules have two layers: the first resets the table and sets which columns are
 * required or hidden, the second selects the columns for display or for a data dump. When both are
 * asked for, the selection runs last. Steps within a layer build on each other, so their order
 * matters.
 */
#include "ReportCatalogue.h"

#include <array>
#include <initializer_list>

namespace reporter {

namespace {

// Looked up by type minus 1, so type 39 finds "HTML Broken links" at index 38. The HTML Reports
// dialog also uses these titles as section names for stored layouts, so a changed title no longer
// finds a layout saved under the old one.
constexpr std::array<const char*, 45> kBuiltInTitles = {
    "All Files and Links",      "All Files",
    "HTML pages",               "Flash Pages",
    "Image Files",              "Video Files",
    "Sound Files",              "CGI Scripts",
    "Java Applets",             "ActiveX Controls",
    "Adobe Acrobat Documents",  "Image Maps",
    "Cascading Style Sheets",   "Links to External Sites",
    "Mailto Links",             "Lotus Domino Documents",
    "Lotus Domino Databases",   "Lotus Domino Forms",
    "Lotus Domino Views",       "Lotus Domino Navigators",
    "Lotus Domino Searches",    "Lotus Domino Agents",
    "All Problems",             "Pages with Broken Links",
    "Links Not Found",          "Broken Links - Details",
    "Failed Vettics",           "Permanently Moved Pages",
    "Slow Downloading Pages",   "Orphan Files",
    "Vettics",                  "Pages with Active Content",
    "Pages Using Java",         "Pages Using JavaScript",
    "Pages Using ActiveX",      "Pages Using VB Script",
    "Pages Using Frames",       "Pages Using Forms",
    "HTML Broken links",        "HTML Pages with broken links",
    "HTML Slow pages",          "HTML Failed Vettics",
    "HTML Moved",               "HTML Orphans",
    "HTML Viruses",
};

void Hide(ColumnInfoArray& table, std::initializer_list<std::int32_t> ids)
{
    for (std::int32_t id : ids)
        table.hide(id);
}

// Both ends are included: 1 to 15 hides fifteen ids.
void HideRange(ColumnInfoArray& table, std::int32_t first, std::int32_t last)
{
    for (std::int32_t id = first; id <= last; ++id)
        table.hide(id);
}

void Unhide(ColumnInfoArray& table, std::initializer_list<std::int32_t> ids)
{
    for (std::int32_t id : ids)
        table.unhide(id);
}

void Require(ColumnInfoArray& table, std::initializer_list<std::int32_t> ids)
{
    for (std::int32_t id : ids)
        table.set_required(id, true);
}

void Select(ColumnInfoArray& table, std::initializer_list<std::int32_t> ids)
{
    for (std::int32_t id : ids)
        table.set_selected(id, true);
}

bool In(int type, std::initializer_list<int> types)
{
    for (int t : types)
        if (t == type)
            return true;
    return false;
}

// The columns of a listing of files: path, name, extension, title, author, date, size,
// link counts and the modem speed.
constexpr std::initializer_list<std::int32_t> kPageColumns = {0, 1, 2, 4, 5, 8, 10, 12, 13, 17};

}  // namespace

std::string ReportSectionName(int type)
{
    if (IsBuiltInReport(type))
        return kBuiltInTitles[static_cast<std::size_t>(type - 1)];
    // Custom sections are numbered by type minus 45, so type 47 would give "CustomSection2". A
    // type that is neither built in nor custom gets an empty name.
    if (IsCustomReport(type))
        return "CustomSection" + std::to_string(type - 45);
    return {};
}

void SetRequiredFieldsForReport(ColumnInfoArray& table, int type)
{
    // Clearing both states first makes the result independent of the report the table was last set
    // up for.
    table.clear_required();
    table.unhide_all();
    // The common starting point for all reports: these ids are hidden and column 0 is required,
    // then the branch for the type adds its own changes.
    Hide(table, {26, 28, 29, 30, 32, 33, 34, 35, 36, 38, 16, 27});
    Require(table, {0});
    if (type == 23) {
        Require(table, {24, 25});
        Unhide(table, {22, 23});
        HideRange(table, 1, 15);
        HideRange(table, 17, 21);
        Hide(table, {31, 37, 38});
    } else if (In(type, {25, 39})) {
        Require(table, {24, 25});
        Unhide(table, {1, 2, 4, 5});
        Hide(table, {3});
        HideRange(table, 6, 15);
        HideRange(table, 17, 23);
        Hide(table, {31, 37, 38});
    } else if (In(type, {24, 26, 29})) {
        Require(table, {24, 25});
    } else if (type == 27) {
        Require(table, {22, 23, 24, 25});
    } else if (In(type, {28, 43})) {
        // Together with column 0 from above, this leaves 0, 24 and 25 as the required set.
        Require(table, {24, 25});
        // Only the required columns stay visible.
        std::vector<std::int32_t> others;
        // The ids are gathered first so that the table is not changed while its column list is
        // being walked.
        for (const ColumnInfo& column : table.columns())
            if (!column.required)
                others.push_back(column.id);
        for (std::int32_t id : others)
            table.hide(id);
    } else if (In(type, {30, 40, 41, 44})) {
        Hide(table, {11, 14});
    } else if (type == 31) {
        Require(table, {22, 23});
        Hide(table, {24, 25});
    } else if (type == 42) {
        // Unlike type 31, this leaves columns 24 and 25 visible, and the default selection for
        // type 42 includes them.
        Require(table, {22, 23});
    } else {
        // Reached by types without a rule of their own, such as 1 to 22, 32 to 38 and the custom
        // reports.
        Hide(table, {24, 25});
    }
}

namespace {

// The columns selected for type t: the default columns of a report, or (dump set) the
// columns a data dump of it shows, which differ for Flash pages and the rule reports.
void SelectColumnsOf(ColumnInfoArray& table, int type, bool dump)
{
    // A type that matches no branch, such as 45, keeps whatever selection the table had on entry.
    if (In(type, {1, 2, 3, 32, 33, 34, 35, 36, 37, 38}) || (type == 4 && !dump))
        Select(table, kPageColumns);
    else if (type == 5)
        Select(table, {0, 1, 2, 7, 8, 20, 21});
    else if ((type >= 6 && type <= 13) || (type >= 16 && type <= 22))
        Select(table, {0, 1, 2, 7, 8});
    else if (In(type, {14, 15}))
        Select(table, {0});
    else if (In(type, {23, 24, 25, 26, 28, 29, 39, 40, 41, 43}))
        Select(table, {0, 24, 25});
    else if (In(type, {27, 31}))
        dump ? Select(table, {0, 22, 23}) : Select(table, {22, 23});
    else if (type == 42)
        dump ? Select(table, {0, 22, 23}) : Select(table, {0, 22, 23, 24, 25});
    else if (In(type, {30, 44}))
        Select(table, {0, 1, 5});
}

}  // namespace

void SetDefaultColumns(ColumnInfoArray& table, int type, bool withRequired)
{
    // The selection step only adds columns, so without this the previous report's columns would
    // stay selected.
    table.unselect_all();
    if (withRequired)
        SetRequiredFieldsForReport(table, type);
    SelectColumnsOf(table, type, false);
}

// Unlike SetDefaultColumns, this does not clear the selection itself, so the dump columns join
// those already selected.
void SetRelevantColumns(ColumnInfoArray& table, int type, bool withRequired)
{
    if (withRequired)
        SetRequiredFieldsForReport(table, type);
    SelectColumnsOf(table, type, true);
}

}  // namespace reporter
