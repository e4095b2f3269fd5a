// The column table in profile files: saved and loaded alike, odd files read by the profile
// rules, stored settings merged into a table, and matching lines removed.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ColumnInfoArray.h"
#include "RemoveMatchingLines.h"
#include "TestEnvironment.h"
#include "profile/PrivateProfile.h"

namespace {

struct Row {
    std::string title;
    int id;
    bool selected;
    bool required;
    bool hidden;
    int align;
    int position;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << "{" << row.title << ", id " << row.id << ", sel " << row.selected << ", req " << row.required << ", hide "
         << row.hidden << ", align " << row.align << ", pos " << row.position << "}";
}

std::vector<Row> Rows(const ColumnInfoArray& table)
{
    std::vector<Row> rows;
    for (const ColumnInfo& c : table.columns())
        rows.push_back({c.title, c.id, c.selected, c.required, c.hidden, c.align, c.position});
    return rows;
}

class ColumnInfoProfile : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
    std::string file = (environment.root() / "columns.ini").string();
};

}  // namespace

TEST_F(ColumnInfoProfile, SavingThenLoadingGivesTheSameColumnsInTheSameOrder)
{
    ColumnInfoArray table;
    table.add(ColumnInfo("Path", true, 0, true, false, 0, 0));
    table.add(ColumnInfo("Title", false, 4, false, false, 0, 2));
    table.add(ColumnInfo("Size", true, 7, false, false, 1, 1));
    table.add_custom_column(ColumnInfo("keywords", false, 0, false, true, 2, 0));
    ASSERT_TRUE(table.save_to_ini("VARLOScanner", file));
    EXPECT_EQ(testsupport::readFile(file), "[VARLOScanner]\nci_version=1\nSize=4\n0=1~Path~0~1~0~0~0\n"
                                           "1=0~Title~4~0~0~3~0\n2=1~Size~7~0~1~1~0\n3=0~keywords~39~0~2~2~1\n");

    ColumnInfoArray loaded;
    loaded.add(ColumnInfo("replaced", true, 12, false, false, 0, 0));
    ASSERT_TRUE(loaded.load_from_ini("varloscanner", file));
    EXPECT_EQ(Rows(loaded), Rows(table));
    EXPECT_EQ(loaded.id_at_position(2), 39);

    // Saving again rewrites the same keys; other sections stay.
    ASSERT_TRUE(platform::profile::WritePrivateProfileString("Other", "k", "v", file));
    table.remove_custom(39);
    ASSERT_TRUE(table.save_to_ini("VARLOScanner", file));
    ASSERT_TRUE(loaded.load_from_ini("VARLOScanner", file));
    EXPECT_EQ(Rows(loaded), Rows(table));
    EXPECT_EQ(platform::profile::GetPrivateProfileString("other", "K", "", file), "v");
}

TEST_F(ColumnInfoProfile, ASectionWithoutColumnsKeepsTheTable)
{
    ColumnInfoArray table;
    table.add(ColumnInfo("Path", true, 0, true, false, 0, 0));
    const std::vector<Row> before = Rows(table);
    EXPECT_FALSE(table.load_from_ini("Nobody", file));  // no file
    testsupport::writeFile(file, "[Zero]\nci_version=1\nSize=0\n0=1~Lost~4~0~0~0~0\n[Negative]\nSize=-3\n");
    EXPECT_FALSE(table.load_from_ini("Zero", file));
    EXPECT_FALSE(table.load_from_ini("Negative", file));
    EXPECT_FALSE(table.merge_from_ini("Zero", file));
    EXPECT_EQ(Rows(table), before);
}

TEST_F(ColumnInfoProfile, OddFilesAreReadByTheProfileRules)
{
    // Odd case, a duplicate section and key (the first wins), a missing entry, an entry
    // longer than 62 characters, a version-0 section whose entries lack the hidden flag, a
    // size far beyond the entries, and trailing values missing.
    testsupport::writeFile(file,
                           "[USER]\r\n"
                           "CI_VERSION=1\r\n"
                           "size=5\r\n"
                           "0=1~Path~0~1~0~0~0\r\n"
                           "0=0~Ignored~9~0~0~0~0\r\n"
                           "2=0~Hidden one~5~0~2~4~1\r\n"
                           "3=0~A title of exactly the length that runs past the limit~6~0~1~2~0\r\n"
                           "4=1~Short~8\r\n"
                           "[user]\r\n"
                           "0=1~Second section~1~0~0~0~0\r\n"
                           "[Old]\r\n"
                           "Size=2\r\n"
                           "0=1~First~11~0~0~0~1\r\n"
                           "1=1~Title~12~0~0~3\r\n"
                           "[Huge]\r\n"
                           "ci_version=1\r\n"
                           "Size=2000000000\r\n"
                           "1=1~Only~4~0~0~0~0\r\n");
    ColumnInfoArray table;
    ASSERT_TRUE(table.load_from_ini("user", file));
    EXPECT_EQ(Rows(table), (std::vector<Row> {
                               {"Path", 0, true, true, false, 0, 0},
                               {"Hidden one", 5, false, false, true, 2, 4},
                               // cut at 62 characters after the align: position and hidden read the align
                               {"A title of exactly the length that runs past the limit", 6, false, false, true, 1, 1},
                               // what the entry lacks is read from what is left of it
                               {"Short", 8, true, true, true, 8, 8},
                           }));

    // Version 0: the hidden flag is the previous entry's.
    ASSERT_TRUE(table.load_from_ini("OLD", file));
    EXPECT_EQ(Rows(table), (std::vector<Row> {{"First", 11, true, false, false, 0, 0},
                                              {"Title", 12, true, false, false, 0, 3}}));

    ASSERT_TRUE(table.load_from_ini("Huge", file));
    EXPECT_EQ(Rows(table), (std::vector<Row> {{"Only", 4, true, false, false, 0, 0}}));
}

TEST_F(ColumnInfoProfile, MergingAppliesStoredSettingsToColumnsOfTheSameTitle)
{
    testsupport::writeFile(file, "[Report]\nci_version=1\nSize=3\n0=1~Size~7~0~1~0~0\n1=1~Title~4~0~2~1~0\n"
                                 "2=1~Gone~8~0~0~2~0\n");
    ColumnInfoArray table;
    table.add(ColumnInfo("Path", true, 0, true, false, 0, 0));
    table.add(ColumnInfo("Title", false, 4, false, false, 0, 1));
    table.add(ColumnInfo("Size", false, 7, false, false, 0, 2));
    // Without writing back (a dialog that may be cancelled) the file stays as it is.
    ColumnInfoArray preview(table);
    const std::string before = testsupport::readFile(file);
    ASSERT_TRUE(preview.merge_from_ini("Report", file, false));
    EXPECT_EQ(testsupport::readFile(file), before);
    EXPECT_EQ(preview.id_at_position(0), 7);
    table.add(ColumnInfo("Author", true, 5, false, false, 0, 3));
    ASSERT_TRUE(table.merge_from_ini("report", file));
    // Matched columns take the stored settings; the others were unselected and take the
    // free positions after them.
    EXPECT_EQ(table.id_at_position(0), 7);
    EXPECT_EQ(table.id_at_position(1), 4);
    EXPECT_EQ(table.column_of_id(4).align, 2);
    EXPECT_FALSE(table.is_selected(0));
    EXPECT_FALSE(table.is_selected(5));
    EXPECT_EQ(table.selected_count(), 2u);
    EXPECT_EQ(table.id_of_title("Gone"), 79);
    // The merged table is written back.
    ColumnInfoArray stored;
    ASSERT_TRUE(stored.load_from_ini("Report", file));
    EXPECT_EQ(Rows(stored), Rows(table));
}

TEST_F(ColumnInfoProfile, RemovingMatchingLinesKeepsTheOthers)
{
    testsupport::writeFile(file, "[Custom]\r\nkeywords=1\r\n0=1~Path~0~1~0~0~0\r\n1=0~keywords~39~0~0~1~0\r\n"
                                 "2=0~keywords2~40~0~0~2~0\r\nkeywords\r\nlast=keywords");
    ASSERT_TRUE(RemoveMatchingLines("keywords", file));
    EXPECT_EQ(testsupport::readFile(file),
              "[Custom]\r\n0=1~Path~0~1~0~0~0\r\n2=0~keywords2~40~0~0~2~0\r\nlast=keywords\r\n");
    EXPECT_FALSE(RemoveMatchingLines("keywords", (environment.root() / "missing.ini").string()));
    EXPECT_FALSE(RemoveMatchingLines("", file));
}
