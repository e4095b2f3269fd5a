// The column rules of the report types: defaults, required and hidden fields, the columns
// of a data dump and the section names of the catalogue.

#include "ReportCatalogue.h"
#include "ReporterTestSupport.h"

#include <gtest/gtest.h>

namespace {

using reportertest::BuiltInFieldTable;
using reportertest::SelectedIds;
using reportertest::VisibleIds;
using Ids = std::vector<std::int32_t>;

TEST(ReportCatalogue, DefaultColumnsOfEachKindOfReport)
{
    const struct {
        int type;
        Ids selected;
    } cases[] = {
        {3, {0, 1, 2, 4, 5, 8, 10, 12, 13, 17}},
        {35, {0, 1, 2, 4, 5, 8, 10, 12, 13, 17}},
        {5, {0, 1, 2, 7, 8, 20, 21}},
        {9, {0, 1, 2, 7, 8}},
        {14, {0}},
        {23, {0, 24, 25}},
        {27, {0, 22, 23, 24, 25}},  // required columns are always shown
        {30, {0, 1, 5}},
        {42, {0, 22, 23, 24, 25}},
        {45, {0}},
        {47, {0}},
    };
    for (const auto& c : cases) {
        ColumnInfoArray table = BuiltInFieldTable();
        reporter::SetDefaultColumns(table, c.type, true);
        EXPECT_EQ(SelectedIds(table), c.selected) << "type " << c.type;
        EXPECT_TRUE(table.is_required(0)) << "type " << c.type;
    }
}

TEST(ReportCatalogue, RequiredAndHiddenFieldsOfTheProblemReports)
{
    // All problems: the rule columns come back, the file columns go.
    ColumnInfoArray table = BuiltInFieldTable();
    reporter::SetRequiredFieldsForReport(table, 23);
    EXPECT_EQ(VisibleIds(table), (Ids{0, 22, 23, 24, 25}));
    EXPECT_TRUE(table.is_required(24));
    EXPECT_TRUE(table.is_required(25));

    // Permanently moved pages: only the required columns stay visible.
    table = BuiltInFieldTable();
    reporter::SetRequiredFieldsForReport(table, 28);
    EXPECT_EQ(VisibleIds(table), (Ids{0, 24, 25}));

    // A page listing hides the defect columns and the fixed hidden fields.
    table = BuiltInFieldTable();
    reporter::SetRequiredFieldsForReport(table, 3);
    for (std::int32_t id : {16, 24, 25, 26, 27, 28, 29, 30, 32, 33, 34, 35, 36, 38})
        EXPECT_TRUE(table.is_hidden(id)) << id;
    EXPECT_FALSE(table.is_hidden(37));
    EXPECT_FALSE(table.is_required(24));

    // Applying the rules again starts from a clean table: the hidden fields of 23 do not
    // stay hidden for 3.
    reporter::SetRequiredFieldsForReport(table, 23);
    reporter::SetRequiredFieldsForReport(table, 3);
    EXPECT_FALSE(table.is_hidden(1));
}

TEST(ReportCatalogue, RelevantColumnsAddToTheSelection)
{
    ColumnInfoArray table = BuiltInFieldTable();
    table.unselect_all();
    table.set_selected(37, true);
    reporter::SetRelevantColumns(table, 42, true);
    EXPECT_EQ(SelectedIds(table), (Ids{37, 0, 22, 23}));  // the earlier selection keeps its place

    table = BuiltInFieldTable();
    table.unselect_all();
    reporter::SetRelevantColumns(table, 4, true);
    EXPECT_EQ(SelectedIds(table), Ids{0});
}

TEST(ReportCatalogue, SectionNames)
{
    EXPECT_EQ(reporter::ReportSectionName(1), "All Files and Links");
    EXPECT_EQ(reporter::ReportSectionName(26), "Broken Links - Details");
    EXPECT_EQ(reporter::ReportSectionName(45), "HTML Viruses");
    EXPECT_EQ(reporter::ReportSectionName(46), "CustomSection1");
    EXPECT_EQ(reporter::ReportSectionName(85), "CustomSection40");
    EXPECT_EQ(reporter::ReportSectionName(0), "");
    EXPECT_EQ(reporter::ReportSectionName(86), "");
}

}  // namespace
